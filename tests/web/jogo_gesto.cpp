// Declared with GESTO_INICIAL: lists in the page every input it gets, in
// order, as Module.entradas ("tecla Space 0", "mouse 100 50 0 0", ...),
// so the test sees whether the gesture that started the page reached it.
#include <emscripten.h>
#include <gui.h>

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "jogo_gesto";
    *largura = 320;
    *altura = 200;
    EM_ASM({ Module.entradas = []; });
}

void gui_tecla(String tecla, int soltou) {
    EM_ASM({ Module.entradas.push('tecla ' + UTF8ToString($0) + ' ' + $1); }, tecla, soltou);
}

void gui_mouse(int x, int y, int botao, int soltou) {
    EM_ASM({ Module.entradas.push('mouse ' + $0 + ' ' + $1 + ' ' + $2 + ' ' + $3); }, x, y, botao, soltou);
}

void gui_tique(double) {}

void gui_desenhar() {
    tela_ret(0, 0, 320, 200, 0, 0.3, 0.3);
}
