// oraculo.cpp -- a framework call against the SDL2_gfx call it must match.
#include "oraculo.h"

#include <cstdint>
#include <sstream>

namespace oraculo {

// The last colour has channels outside 0..1, which canal wraps rather than clamps, so both ways of
// drawing must agree on that as well.
const std::vector<Cor> CORES = {{0.2, 0.4, 0.6}, {1, 1, 1}, {0.9, 0.1, 0.3}, {0.0, 0.8, 0.2},
                                {0.5, 0.5, 0.0}, {0.3, 0.0, 0.9}, {1.5, -0.5, 0.999}};

// Wraps modulo 65536 instead of saturating: 65546 becomes 10 and 40000 becomes -25536.
Sint16 corte(int v) {
    return static_cast<Sint16>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

// Truncates toward zero, then keeps the low 8 bits: 0.999 gives 254, 1.5 gives 382 and so 126, and
// -0.5 gives -127 and so 129.
Uint8 canal(double c) {
    return static_cast<Uint8>(static_cast<uint32_t>(static_cast<int32_t>(c * 255.0)) & 0xFFu);
}

namespace {

// The renderer's draw colour and blend mode, as text.
std::string ajustes(SDL_Renderer* ren) {
    Uint8 r, g, b, a;
    SDL_BlendMode modo;
    SDL_GetRenderDrawColor(ren, &r, &g, &b, &a);
    SDL_GetRenderDrawBlendMode(ren, &modo);
    std::ostringstream s;
    s << int(r) << "," << int(g) << "," << int(b) << "," << int(a) << " mode " << modo;
    return s.str();
}

// The first rows where two frames differ, with the columns that differ.
std::string diferenca(const tela::Quadro& esperado, const tela::Quadro& obtido) {
    std::ostringstream s;
    // Counts the differing rows reported; five are enough to place a fault without flooding the
    // message.
    int linhas = 0;
    for (int y = 0; y < esperado.h && linhas < 5; y++) {
        int primeira = -1, ultima = -1, n = 0;
        for (int x = 0; x < esperado.w; x++)
            if (esperado.em(x, y) != obtido.em(x, y)) {
                if (primeira < 0) primeira = x;
                ultima = x;
                n++;
            }
        if (n == 0) continue;
        s << "row " << y << ": " << n << " pixels differ in columns " << primeira << ".."
          << ultima << " (at " << primeira << " expected "
          << tela::to_string(esperado.em(primeira, y)) << ", got "
          << tela::to_string(obtido.em(primeira, y)) << ")\n";
        linhas++;
    }
    return s.str();
}

// The pixels are kept once, after the last shape, but the settings after each one, so a changed
// setting can be traced to its shape.
struct Resultado {
    tela::Quadro quadro;
    std::vector<std::string> ajustes;  // after each shape
};

Resultado desenha_todas(std::size_t n, tela::Cor fundo,
                        const std::function<void(std::size_t, const Cor&, bool)>& desenha,
                        bool por_sdl2_gfx) {
    SDL_Renderer* ren = tela::renderer();
    Resultado r;
    tela::limpa(fundo);
    for (std::size_t i = 0; i < n; i++) {
        // Set again before each shape, so one that leaves its own colour or mode behind shows up
        // in its own entry and not in the next.
        SDL_SetRenderDrawColor(ren, 1, 2, 3, 4);
        SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_BLEND);
        desenha(i, CORES[i % CORES.size()], por_sdl2_gfx);
        r.ajustes.push_back(ajustes(ren));
    }
    r.quadro = tela::le();
    return r;
}

}  // namespace

std::string compara(std::size_t n, tela::Cor fundo,
                    const std::function<void(std::size_t, const Cor&, bool)>& desenha,
                    const std::function<std::string(std::size_t)>& texto) {
    // Both passes share one renderer, so they run in turn, and each clears it to fundo first.
    const auto e = desenha_todas(n, fundo, desenha, true);
    const auto o = desenha_todas(n, fundo, desenha, false);
    // Checked before diferenca, which takes its bounds from the expected frame and reads both
    // frames within them.
    if (e.quadro.w == 0 || o.quadro.w == 0) return "the frame could not be read back";
    std::string d = diferenca(e.quadro, o.quadro);
    for (std::size_t i = 0; i < n; i++)
        if (e.ajustes[i] != o.ajustes[i])
            d += "settings after " + texto(i) + ": expected " + e.ajustes[i] + ", got " +
                 o.ajustes[i] + "\n";
    return d;
}

}  // namespace oraculo
