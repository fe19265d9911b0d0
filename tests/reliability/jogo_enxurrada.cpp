// A game that floods the event queue: in its first frame it pushes key and
// mouse events until SDL refuses one (the queue is full), then checks that
// the next frame's drain hands every accepted event to the callbacks, in
// the order pushed. Prints "pushed N received M stray K": M counts the
// callbacks that matched the next event pushed, K those that did not.
#include <SDL.h>
#include <gui.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Event i of the flood: even i a key (down or up) with a key code of its
// own, so its name is unique; odd i a left-button press at x = i.
SDL_Keycode codigo(int i) { return 0x100 + i / 2; }

int empurrados = 0;  // events SDL accepted
int recebidos = 0;   // callbacks that matched the next event expected
int fora = 0;        // callbacks that did not
int quadros = 0;

void confere(bool ok) {
    if (ok)
        recebidos++;
    else
        fora++;
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "flood";
    *largura = 320;
    *altura = 200;
}

void gui_tecla(String tecla, int soltou) {
    const int i = recebidos + fora;
    if (quadros < 1 || i >= empurrados || i % 2 != 0) {
        fora++;
        return;
    }
    const std::string esperado = SDL_GetKeyName(codigo(i));
    confere(esperado == tecla && soltou == (i / 2) % 2);
}

void gui_mouse(int x, int y, int botao, int soltou) {
    const int i = recebidos + fora;
    if (quadros < 1 || i >= empurrados || i % 2 != 1) {
        fora++;
        return;
    }
    confere(x == i && y == 7 && botao == 0 && soltou == 0);
}

// The second frame's tick follows the drain of everything pushed.
void gui_tique(double) {
    if (quadros == 1) {
        std::printf("pushed %d received %d stray %d\n", empurrados, recebidos, fora);
        gui_quit();
    }
}

void gui_desenhar() {
    if (quadros++ != 0) return;
    for (int i = 0;; i++) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        if (i % 2 == 0) {
            e.type = (i / 2) % 2 ? SDL_KEYUP : SDL_KEYDOWN;
            e.key.keysym.sym = codigo(i);
        } else {
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = i;
            e.button.y = 7;
        }
        if (SDL_PushEvent(&e) != 1) break;
        empurrados++;
    }
}
