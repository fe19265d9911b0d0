// The game is compiled into this file with its five callbacks renamed, so
// the benchmark program can supply its own and still drive the game's,
// and so the direct drawing below reads the game's private state.
#include "../game/jogo_embutido.h"

#include "cena.h"

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>

#include <cstdint>

namespace {

// Building colours as 8-bit channels, converted once by the framework's rule.
Uint8 cor_r[NPREDIOS], cor_g[NPREDIOS], cor_b[NPREDIOS];

// Scales a 0..1 channel to 0..255, truncating towards zero: 0.5 gives 127.5, stored as 127.
Uint8 canal8(double c) {
    const double p = c * 255.0;
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0;
    // values outside it would make the int32 cast undefined.
    if (!(p > -2147483649.0 && p < 2147483648.0)) return 0;
    // Out-of-range channels wrap instead of clamping: 2.0 gives 510, whose low byte is 254.
    return static_cast<Uint8>(static_cast<std::uint32_t>(static_cast<std::int32_t>(p)) & 0xFFu);
}

}  // namespace

namespace cena {

void inicia() {
    // The game insists on filling these in; they are dropped here, since the benchmark sets its
    // own title and size.
    String titulo = nullptr;
    int largura = 0, altura = 0;
    skyrazer_init(&titulo, &largura, &altura);
}

std::string prepara() {
    constexpr double DT = 1.0 / 60;
    constexpr int TIQUES = 6 * 60;
    for (int i = 0; i < TIQUES && !game_over; i++) {
        if (!tem_bomba) {
            skyrazer_tecla("Space", 0);
            skyrazer_tecla("Space", 1);
        }
        skyrazer_tique(DT);
    }
    // Runs after the last tick, so the cached colours belong to the final city; desenha_direto
    // reads them and needs this done first.
    int telhas = 0;
    for (int i = 0; i < NPREDIOS; i++) {
        telhas += predio_telha[i] != 0;
        cor_r[i] = canal8(predio_r[i]);
        cor_g[i] = canal8(predio_g[i]);
        cor_b[i] = canal8(predio_b[i]);
    }
    char txt[160];
    std::snprintf(txt, sizeof txt,
                  "6 s into a game: score %d, %d of %d buildings with a roof, bomb %s, "
                  "helicopter at (%d, %d)%s",
                  score, telhas, NPREDIOS, tem_bomba ? "falling" : "none",
                  static_cast<int>(heli_x), static_cast<int>(heli_y),
                  game_over ? ", game over" : "");
    return txt;
}

void desenha_jogo() {
    skyrazer_desenhar();
}

// Paints over whatever r holds, so the caller clears first. Later shapes cover earlier ones, which
// makes the drawing order part of the picture.
void desenha_direto(SDL_Renderer* r) {
    if (tem_bomba) {
        const int x = static_cast<int>(bomba_x), y = static_cast<int>(bomba_y);
        // boxRGBA takes two opposite corners, not a width and height.
        boxRGBA(r, x, y, x + BOMBA_L, y + BOMBA_A, 255, 255, 255, 255);
    }
    const int hx = static_cast<int>(heli_x), hy = static_cast<int>(heli_y);
    boxRGBA(r, hx, hy, hx + HELI_L, hy + HELI_A, 255, 0, 0, 255);
    if (game_over) stringRGBA(r, GAME_OVER_X, GAME_OVER_Y, "GAME OVER", 255, 255, 255, 255);
    if (score != 0) {
        char txt[16];
        // An int needs at most 11 characters plus the terminator, so 16 is enough.
        std::snprintf(txt, sizeof txt, "%d", score);
        stringRGBA(r, SCORE_X, SCORE_Y, txt, 255, 255, 255, 255);
    }
    for (int i = 0; i < NPREDIOS; i++) {
        const int x = predio_x[i];
        // y grows downwards, so the top is found by going up from the window's bottom edge.
        const int topo = ALTURA - BLOCO_A * predio_alt[i];
        // The roof fills the topmost block, apex at its middle, and the body starts one block
        // lower.
        if (predio_telha[i]) {
            filledTrigonRGBA(r, x + BLOCO_L / 2, topo, x, topo + BLOCO_A, x + BLOCO_L,
                             topo + BLOCO_A, cor_r[i], cor_g[i], cor_b[i], 255);
            boxRGBA(r, x, topo + BLOCO_A, x + BLOCO_L, ALTURA, cor_r[i], cor_g[i], cor_b[i], 255);
        } else {
            boxRGBA(r, x, topo, x + BLOCO_L, ALTURA, cor_r[i], cor_g[i], cor_b[i], 255);
        }
    }
}

}  // namespace cena
