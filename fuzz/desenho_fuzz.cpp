// Fuzz target: the six drawing calls with extreme arguments (coordinates
// and sizes at the int limits and around the 16-bit cut, NaN, infinities
// and huge colours) on a real offscreen renderer. The framework's source is
// compiled into this file (its main renamed) so the target can create the
// renderer itself and check the colour conversion against its definition.
//
// Input: calls, each a shape, its ints and colours from tables of edge
// values or raw, and for text the bytes to draw.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#define main gui_principal
#include "../framework/gui.cpp"
#undef main

#include <fuzzer/FuzzedDataProvider.h>

#include "confere.h"

namespace {

constexpr int INTS[] = {INT_MIN, INT_MIN + 1, -65537, -65536, -32769, -32768, -32767, -800,
                        -1, 0, 1, 2, 30, 399, 799, 800, 32766, 32767, 32768, 65535,
                        65536, INT_MAX - 1, INT_MAX};

const double CORES[] = {std::numeric_limits<double>::quiet_NaN(),
                        -std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        DBL_MAX, -DBL_MAX, DBL_MIN, -0.0, 0.0, 0.5, 0.999, 1.0, 1.5, -0.5,
                        2147483647.0 / 255, 2147483648.0 / 255, -2147483648.0 / 255,
                        -2147483649.0 / 255, 1e300, -1e-300};

int um_int(FuzzedDataProvider& fdp) {
    if (fdp.ConsumeBool()) return INTS[fdp.ConsumeIntegralInRange<size_t>(0, std::size(INTS) - 1)];
    return fdp.ConsumeIntegral<int>();
}

double uma_cor(FuzzedDataProvider& fdp) {
    if (fdp.ConsumeBool()) return CORES[fdp.ConsumeIntegralInRange<size_t>(0, std::size(CORES) - 1)];
    // Any bit pattern: NaNs with payloads, infinities, subnormals.
    const uint64_t bits = fdp.ConsumeIntegral<uint64_t>();
    double c = 0;
    std::memcpy(&c, &bits, sizeof c);
    return c;
}

// The channel by its definition: 255 * c (in double) truncated to a 32-bit
// signed integer, low 8 bits kept; 0 when that is NaN or does not fit.
Uint8 canal_esperado(double c) {
    const double p = std::trunc(c * 255.0);
    if (std::isnan(p) || p < -2147483648.0 || p > 2147483647.0) return 0;
    const long long v = static_cast<long long>(p);
    return static_cast<Uint8>(static_cast<unsigned long long>(v) & 0xFFu);
}

}  // namespace

/* ---- The game's callbacks: unused, the target drives the calls itself ---- */

void gui_init(String*, int*, int*) {}
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}
void gui_desenhar() {}

// One 800 x 600 window with the framework's renderer and font, for the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        std::exit(1);
    }
    SDL_Window* win = SDL_CreateWindow("fuzz", 0, 0, 800, 600, SDL_WINDOW_SHOWN);
    ren = win ? SDL_CreateRenderer(win, RENDER_DRIVER, RENDER_FLAGS) : nullptr;
    if (ren == nullptr) {
        std::fprintf(stderr, "renderer: %s\n", SDL_GetError());
        std::exit(1);
    }
    gfxPrimitivesSetFont(font24x39, FONTE_L, FONTE_A);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
    FuzzedDataProvider fdp(dados, n);
    for (int k = 0; k < 16 && fdp.remaining_bytes() > 0; k++) {
        const int forma = fdp.ConsumeIntegralInRange(0, 5);
        int v[6];
        for (int& x : v) x = um_int(fdp);
        const double r = uma_cor(fdp), g = uma_cor(fdp), b = uma_cor(fdp);
        CONFERE(canal(r) == canal_esperado(r));
        CONFERE(canal(g) == canal_esperado(g));
        CONFERE(canal(b) == canal_esperado(b));
        CONFERE(corta(static_cast<Uint32>(v[0])) == static_cast<Sint16>(v[0] & 0xFFFF));
        switch (forma) {
        case 0: tela_ret(v[0], v[1], v[2], v[3], r, g, b); break;
        case 1: tela_elipse(v[0], v[1], v[2], v[3], r, g, b); break;
        case 2: tela_circ(v[0], v[1], v[2], r, g, b); break;
        case 3: tela_triang(v[0], v[1], v[2], v[3], v[4], v[5], r, g, b); break;
        case 4: {
            const std::string txt = fdp.ConsumeRandomLengthString(80);
            tela_texto(v[0], v[1], txt.c_str(), r, g, b);
            break;
        }
        default: tela_letra(v[0], v[1], static_cast<char>(v[2]), r, g, b); break;
        }
    }
    // Carry out the batched commands, and start the next input on a clear frame.
    SDL_RenderPresent(ren);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    return 0;
}
