// The texts Skyrazer shows, drawn alone by the framework in white on black,
// where the game draws them: the reference its screen is compared with.
// "6" stands at (750, 60), below the place of the score, for a double hit.
#include <gui.h>

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "textos de referencia";
    *largura = 800;
    *altura = 600;
}
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}

void gui_desenhar() {
    tela_texto(300, 250, "GAME OVER", 1, 1, 1);
    tela_texto(750, 10, "3", 1, 1, 1);
    tela_texto(750, 60, "6", 1, 1, 1);
}
