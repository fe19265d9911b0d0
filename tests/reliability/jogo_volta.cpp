// Skyrazer with the millisecond counter about to wrap. This program
// defines SDL_GetTicks itself, so the framework's readings (and only its:
// SDL calls its own copy internally) start 300 ms before 0xFFFFFFFF and
// pass through the wrap. The real game runs inside, its callbacks renamed;
// after 1.5 s of game time the program prints what it saw:
//   ticks N min A max B sum S first F last L heli X Y over G
// with the dts in seconds and the first and last counter readings.
#include <SDL.h>

#include "../../game/jogo_embutido.h"

#include <cstdio>

namespace {

constexpr Uint32 INICIO = 0xFFFFFFFFu - 300;

Uint64 base = 0;  // the real count at the first reading
Uint32 primeira = 0, ultima = 0;
int tiques = 0;
double menor = 1e9, maior = -1e9, soma = 0;

}  // namespace

extern "C" Uint32 SDL_GetTicks(void) {
    if (base == 0) {
        base = SDL_GetTicks64();
        primeira = INICIO;
    }
    ultima = INICIO + static_cast<Uint32>(SDL_GetTicks64() - base);
    return ultima;
}

void gui_init(String* titulo, int* largura, int* altura) { skyrazer_init(titulo, largura, altura); }
void gui_tecla(String tecla, int soltou) { skyrazer_tecla(tecla, soltou); }
void gui_mouse(int x, int y, int botao, int soltou) { skyrazer_mouse(x, y, botao, soltou); }

void gui_tique(double dt) {
    tiques++;
    if (dt < menor) menor = dt;
    if (dt > maior) maior = dt;
    soma += dt;
    skyrazer_tique(dt);
    if (soma >= 1.5) {
        std::printf("ticks %d min %.3f max %.3f sum %.3f first %u last %u heli %.1f %.1f over %d\n",
                    tiques, menor, maior, soma, primeira, ultima, heli_x, heli_y, game_over);
        gui_quit();
    }
}

void gui_desenhar() { skyrazer_desenhar(); }
