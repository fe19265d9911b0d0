/*
 * main.cpp -- a game on gui, ready to be made your own.
 *
 * A ball glides to wherever the left button is pressed or dragged, and
 * ticks (dados/toque.wav) when it gets there; the arrow keys, held, move
 * that spot; releasing Escape ends the program. Every file in dados/ is the
 * game's data: the build puts it beside the program, under its own name.
 * Keep the five callbacks, replace what they do; the drawing calls are
 * listed in gui.h, the helpers used here (held keys, centred text, fixed
 * physics steps; sound names and the program's folder) in gui_ajuda.h.
 */
#include <gui.h>
#include <gui_ajuda.h>

#include <algorithm>

namespace {

constexpr int LARGURA = 640, ALTURA = 480;  // window, pixels
constexpr int BOLA_R = 20;                  // ball's radius, pixels
constexpr double BOLA_V = 400;              // ball's speed along each axis, pixels/s
constexpr double ALVO_V = 300;              // the spot's speed under the arrow keys, pixels/s
constexpr int DICA_Y = 10;                  // top of the hint text, pixels
// The hint, in Latin-1 like every text drawn: "\xed" is the i-acute of "saida".
constexpr const char* DICA = "Use as setas. Esc: sa\xed" "da";

AjudaTeclas teclas;                           // the keyboard, fed by gui_tecla
AjudaSons sons;                               // the sounds' names, folder included
char pasta[1024];                             // the program's folder, where its data is
bool parada = true;                           // the ball is on its spot
AjudaPassoFixo fisica = {1.0 / 120, 8, 0};    // 120 steps per second, at most 8 a frame

double bola_x = LARGURA / 2, bola_y = ALTURA / 2;  // ball's centre, pixels
double alvo_x = bola_x, alvo_y = bola_y;           // where it is gliding to

// v moved towards alvo by at most passo.
double aproxima(double v, double alvo, double passo) {
    return v + std::max(-passo, std::min(passo, alvo - v));
}

// One fixed step of s seconds.
void move(double s) {
    alvo_x += ALVO_V * s * (ajuda_teclas_segura(&teclas, "Right") - ajuda_teclas_segura(&teclas, "Left"));
    alvo_y += ALVO_V * s * (ajuda_teclas_segura(&teclas, "Down") - ajuda_teclas_segura(&teclas, "Up"));
    alvo_x = std::max(0.0, std::min<double>(LARGURA - 1, alvo_x));
    alvo_y = std::max(0.0, std::min<double>(ALTURA - 1, alvo_y));
    bola_x = aproxima(bola_x, alvo_x, BOLA_V * s);
    bola_y = aproxima(bola_y, alvo_y, BOLA_V * s);
}

}  // namespace

// Once, before the window opens: its title and size, and the game's first state.
void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "Meu jogo";
    *largura = LARGURA;
    *altura = ALTURA;
    ajuda_pasta_do_executavel(pasta, sizeof pasta);
}

// Every key press (soltou 0) and release (soltou 1), by name: "Space", "A", "Escape"...
// The name carries "Ctrl-", "Alt-", "Shift-" for the modifiers held; AjudaTeclas strips them.
void gui_tecla(String tecla, int soltou) {
    ajuda_teclas_evento(&teclas, tecla, soltou);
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
    for (int n = ajuda_passo_fixo(&fisica, dt); n > 0; n--) move(fisica.passo);
    const bool chegou = bola_x == alvo_x && bola_y == alvo_y;
    if (chegou && !parada) ajuda_sons_tocar(&sons, pasta, "toque.wav");
    parada = chegou;
    if (ajuda_teclas_soltou(&teclas, "Escape")) gui_quit();
    ajuda_teclas_fim_do_quadro(&teclas);
}

// Once per frame, on a window cleared to black: draw the whole picture.
void gui_desenhar() {
    ajuda_texto_centrado(LARGURA / 2, DICA_Y, DICA, 0.5, 0.5, 0.5);
    tela_circ(static_cast<int>(bola_x), static_cast<int>(bola_y), BOLA_R, 1.0, 0.8, 0.2);
}
