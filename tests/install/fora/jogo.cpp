// Draws one frame, says so and ends.
#include <gui.h>

#include <cstdio>

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "fora";
    *largura = 320;
    *altura = 200;
}
// Empty, but the framework leaves these callbacks undefined, so linking needs them.
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}
// The tests compare the output exactly, so a second frame's line would fail them.
void gui_desenhar() {
    tela_ret(10, 10, 20, 20, 1, 0, 0);
    std::puts("um quadro");
    gui_quit();
}
