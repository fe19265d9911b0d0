/*
 * main.cpp -- a game on gui, ready to be made your own.
 *
 * A ball glides to wherever the left button is pressed or dragged, and
 * releasing Escape ends the program. Keep the five callbacks, replace what
 * they do; the drawing calls are listed in gui.h.
 */
#include <gui.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int LARGURA = 640, ALTURA = 480;  // window, pixels
constexpr int BOLA_R = 20;                  // ball's radius, pixels
constexpr double BOLA_V = 400;              // ball's speed along each axis, pixels/s

double bola_x = LARGURA / 2, bola_y = ALTURA / 2;  // ball's centre, pixels
double alvo_x = bola_x, alvo_y = bola_y;           // where it is gliding to

// v moved towards alvo by at most passo.
double aproxima(double v, double alvo, double passo) {
    return v + std::max(-passo, std::min(passo, alvo - v));
}

}  // namespace

// Once, before the window opens: its title and size, and the game's first state.
void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "Meu jogo";
    *largura = LARGURA;
    *altura = ALTURA;
}

// Every key press (soltou 0) and release (soltou 1), by name: "Space", "A", "Escape"...
void gui_tecla(String tecla, int soltou) {
    if (soltou && std::strcmp(tecla, "Escape") == 0) gui_quit();
}

// A mouse button at (x, y): botao 0 left, 1 right; soltou 0 press or drag, else the click count.
void gui_mouse(int x, int y, int botao, int soltou) {
    if (botao == 0 && soltou == 0) {
        alvo_x = x;
        alvo_y = y;
    }
}

// Once per frame, after the input: move the game on by dt seconds.
void gui_tique(double dt) {
    bola_x = aproxima(bola_x, alvo_x, BOLA_V * dt);
    bola_y = aproxima(bola_y, alvo_y, BOLA_V * dt);
}

// Once per frame, on a window cleared to black: draw the whole picture.
void gui_desenhar() {
    tela_circ(static_cast<int>(bola_x), static_cast<int>(bola_y), BOLA_R, 1.0, 0.8, 0.2);
}
