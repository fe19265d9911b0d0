// A game that, in its first frame, queues a close request with key and mouse
// events on both sides of it, and prints every callback it gets.
#include <SDL.h>
#include <gui.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int QUADROS_MAX = 100;  // frames after which the run has failed to end
int quadros = 0;

SDL_Event evento(Uint32 tipo) {
    SDL_Event e = {};
    e.type = tipo;
    return e;
}

SDL_Event tecla(Uint32 tipo, SDL_Keycode k, Uint8 repeat = 0) {
    SDL_Event e = evento(tipo);
    e.key.state = tipo == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = k;
    return e;
}

SDL_Event botao(Uint32 tipo, int x, int y) {
    SDL_Event e = evento(tipo);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = tipo == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "fim";
    *largura = 320;
    *altura = 240;
}

void gui_tecla(String t, int soltou) { std::printf("tecla \"%s\" %d\n", t, soltou); }
void gui_mouse(int x, int y, int botao, int soltou) {
    std::printf("mouse %d %d %d %d\n", x, y, botao, soltou);
}
void gui_tique(double) { std::printf("tique\n"); }

void gui_desenhar() {
    std::printf("desenhar\n");
    if (++quadros == 1) {
        SDL_Event fila[] = {tecla(SDL_KEYDOWN, SDLK_SPACE), botao(SDL_MOUSEBUTTONDOWN, 7, 8),
                            evento(SDL_QUIT),            tecla(SDL_KEYUP, SDLK_SPACE),
                            botao(SDL_MOUSEBUTTONUP, 7, 8), evento(SDL_QUIT),
                            tecla(SDL_KEYDOWN, SDLK_a, 1)};
        for (SDL_Event& e : fila)
            if (SDL_PushEvent(&e) != 1) std::printf("SDL_PushEvent refused an event\n");
    }
    if (quadros == QUADROS_MAX) {
        std::printf("still running after %d frames\n", quadros);
        std::exit(1);
    }
}
