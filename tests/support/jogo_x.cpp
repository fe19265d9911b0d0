// A game that prints every key and mouse call it gets, for a driver that
// sends it real X input. Releasing Escape ends it; so does a time limit.
// Releasing F11 creates the file JOGO_X_PRONTO names: the driver knows then
// that keys reach the game.
#include <gui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double LIMITE_S = 300;  // seconds of run after which the game gives up
double tempo = 0;

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "entrada real";
    *largura = 640;
    *altura = 480;
}

void gui_tecla(String t, int soltou) {
    std::printf("tecla \"%s\" %d\n", t, soltou);
    std::fflush(stdout);
    if (soltou && std::strcmp(t, "Escape") == 0) gui_quit();
    const char* pronto = std::getenv("JOGO_X_PRONTO");
    if (soltou && std::strcmp(t, "F11") == 0 && pronto != nullptr)
        if (std::FILE* f = std::fopen(pronto, "w")) std::fclose(f);
}

void gui_mouse(int x, int y, int botao, int soltou) {
    std::printf("mouse %d %d %d %d\n", x, y, botao, soltou);
    std::fflush(stdout);
}

void gui_tique(double dt) {
    tempo += dt;
    if (tempo > LIMITE_S) {
        std::printf("no Escape within %.0f s\n", LIMITE_S);
        gui_quit();
    }
}

void gui_desenhar() {}
