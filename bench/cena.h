// Skyrazer's scene for the benchmarks: the game itself (game/main.cpp with
// its callbacks renamed) and the same picture drawn straight with SDL2_gfx.
#pragma once
#include <string>

struct SDL_Renderer;

namespace cena {

// The game's gui_init: title, size and the city, as at start-up.
void inicia();

// Plays the game a few seconds in, 60 ticks a second, releasing Space
// whenever no bomb is falling, so the frame has a score, hit buildings,
// roofs and a bomb in flight. Returns a one-line description of the state.
std::string prepara();

// The game's gui_desenhar, through the framework's drawing calls.
void desenha_jogo();

// The same picture with direct SDL2_gfx calls on r: the colours converted
// once beforehand, everything else worked out per frame as the game does.
void desenha_direto(SDL_Renderer* r);

}  // namespace cena
