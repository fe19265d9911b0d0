// Shapes drawn twice, by a framework call and by the SDL2_gfx call it must
// match, on the framework's renderer: the frames compared pixel for pixel
// and the renderer's draw colour and blend mode after each shape.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tela.h"

namespace oraculo {

struct Cor {
    double r, g, b;
};

// The colours the shapes take in turn, out-of-range channels among them.
extern const std::vector<Cor> CORES;

// The framework's conversions of its arguments, as SDL2_gfx gets them: an
// int cut to its low 16 bits, a channel to 8 bits.
Sint16 corte(int v);
Uint8 canal(double c);

// Draws shapes 0 to n-1 over fundo with desenha(i, cor, por_sdl2_gfx), once
// each way, each over a renderer left at a colour and blend mode of its
// own. Empty when both frames and the settings after every shape agree;
// else the first rows that differ and, named by texto(i), each shape after
// which the settings differ.
std::string compara(std::size_t n, tela::Cor fundo,
                    const std::function<void(std::size_t, const Cor&, bool)>& desenha,
                    const std::function<std::string(std::size_t)>& texto);

}  // namespace oraculo
