// tela_triang against SDL2_gfx's filledTrigonRGBA on the same renderer:
// the same pixels and the same renderer settings afterwards, over a table
// of edge cases and a random sweep (seed printed; GUI_SEMENTE repeats one).
// Calls of SDL_RenderGeometry are counted, so the cases are known to reach
// the polygon path where the rasteriser allows it.
#include <SDL.h>
#include <dlfcn.h>
#include <SDL2_gfxPrimitives.h>
#include <gtest/gtest.h>
#include <gui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oraculo.h"
#include "tela.h"

namespace {
int poligonos = 0;  // SDL_RenderGeometry calls so far
}

// Seen before libSDL2's own by the framework linked into this program.
extern "C" int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv,
                                  const int* ind, int ni) {
    using Real = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_RenderGeometry"));
    poligonos++;
    return real(r, t, v, nv, ind, ni);
}

namespace {

constexpr tela::Cor FUNDO{40, 60, 80};

// The GL renderer string, or "" on a renderer without GL.
std::string rasterizador() {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(tela::renderer(), &info);
    if (SDL_GL_GetCurrentContext() == nullptr || (std::string(info.name) != "opengl" &&
                                                  std::string(info.name) != "opengles2"))
        return "";
    using LeTexto = const unsigned char* (*)(unsigned int);
    const auto le = reinterpret_cast<LeTexto>(SDL_GL_GetProcAddress("glGetString"));
    const auto* s = le != nullptr ? le(0x1F01) : nullptr;
    return s != nullptr ? reinterpret_cast<const char*>(s) : "";
}

bool llvmpipe() {
    return rasterizador().rfind("llvmpipe", 0) == 0;
}

struct Triangulo {
    int x1, y1, x2, y2, x3, y3;
};

std::string texto(const Triangulo& t) {
    std::ostringstream s;
    s << "(" << t.x1 << ", " << t.y1 << "), (" << t.x2 << ", " << t.y2 << "), (" << t.x3
      << ", " << t.y3 << ")";
    return s.str();
}

using oraculo::canal;
using oraculo::corte;

// Empty when tela_triang painted and set what filledTrigonRGBA did.
std::string compara(const std::vector<Triangulo>& ts) {
    return oraculo::compara(
        ts.size(), FUNDO,
        [&](size_t i, const oraculo::Cor& c, bool por_sdl2_gfx) {
            const auto& t = ts[i];
            if (por_sdl2_gfx)
                filledTrigonRGBA(tela::renderer(), corte(t.x1), corte(t.y1), corte(t.x2),
                                 corte(t.y2), corte(t.x3), corte(t.y3), canal(c.r), canal(c.g),
                                 canal(c.b), 255);
            else
                tela_triang(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, c.r, c.g, c.b);
        },
        [&](size_t i) { return texto(ts[i]); });
}

class Triangulos : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(tela::renderer(), nullptr);
        tela::limpa(FUNDO);
        ASSERT_EQ(tela::le().w, 800);
    }
};

struct Caso {
    const char* nome;
    Triangulo t;
};

constexpr int M = 65536;

const Caso CASOS[] = {
    {"roof", {15, 0, 0, 30, 30, 30}},
    {"roof upside down", {15, 130, 0, 100, 30, 100}},
    // Sides that meet a row or so past the tip: nearly a pixel centre there.
    {"roof with sides of slope 1/3", {68, 142, 55, 181, 81, 181}},
    {"small roof", {123, 137, 122, 140, 123, 140}},
    {"roof upside down with sides of slope 1/4", {590, 61, 598, 61, 594, 77}},
    {"small roof upside down", {754, 79, 755, 79, 755, 82}},
    {"one row", {10, 50, 100, 50, 60, 50}},
    {"three equal points", {70, 70, 70, 70, 70, 70}},
    {"two equal points", {70, 70, 70, 70, 200, 90}},
    {"collinear diagonal", {0, 0, 5, 5, 10, 10}},
    {"collinear shuffled", {10, 10, 0, 0, 5, 5}},
    {"collinear vertical", {50, 10, 50, 30, 50, 20}},
    {"collinear shallow", {100, 100, 400, 103, 700, 106}},
    {"collinear steep", {100, 100, 110, 120, 120, 140}},
    {"thin sliver", {300, 10, 301, 590, 302, 10}},
    {"needle across", {0, 300, 799, 301, 0, 302}},
    {"window's half", {0, 0, 799, 0, 0, 599}},
    {"window's other half", {799, 0, 799, 599, 0, 599}},
    {"flat top", {100, 100, 500, 100, 300, 400}},
    {"flat bottom", {300, 100, 100, 400, 500, 400}},
    {"bottom vertex alone", {100, 100, 500, 150, 300, 400}},
    {"past the left edge", {-100, 200, 150, 250, 50, 400}},
    {"past the right edge", {700, 200, 950, 250, 750, 400}},
    {"past the top edge", {300, -200, 500, 150, 350, 100}},
    {"past the bottom edge", {300, 500, 500, 750, 350, 900}},
    {"past every edge", {-1000, -1000, 2000, 300, 400, 1500}},
    {"wholly left", {-300, 100, -10, 200, -100, 300}},
    {"wholly below", {100, 700, 300, 800, 200, 900}},
    {"16-bit extremes", {-32768, -32768, 32767, 0, 0, 32767}},
    {"16-bit extremes, other corners", {32767, -32768, -32768, 32767, 0, 0}},
    {"rows from -32768 to 32767", {-32768, -32768, 32767, 32767, -32768, 32767}},
    {"65536 * dy past the int range", {400, -32768, 0, 599, 799, 599}},
    {"dx * slope past the int range", {-32768, 0, 32767, 599, 0, 300}},
    {"x 32768 wraps to -32768", {32768, 100, 400, 300, 200, 500}},
    {"y 32768 wraps to -32768", {400, 32768, 100, 300, 700, 500}},
    {"coordinates keep their low 16 bits", {100 + M, 100 - M, 300 + 3 * M, 150, 150, 400 + M}},
    {"coordinates past INT_MAX", {2147483647, 100, -2147483647 - 1, 300, 400, 2147483647}},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << texto(c.t); }

class Caso16 : public Triangulos, public testing::WithParamInterface<Caso> {};

TEST_P(Caso16, IgualAoSdlGfx) {
    const auto& c = GetParam();
    EXPECT_EQ(compara({c.t}), "") << texto(c.t);
}

INSTANTIATE_TEST_SUITE_P(Bordas, Caso16, testing::ValuesIn(CASOS), [](const auto& caso) {
    std::string n = caso.param.nome;
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Random triangles of every kind, a few drawn over each other per frame;
// when a frame differs each of its triangles is compared alone to name it.
TEST_F(Triangulos, VarreduraAleatoria) {
    std::random_device rd;
    const char* s = std::getenv("GUI_SEMENTE");
    const unsigned semente = s != nullptr ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : rd();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(tela::renderer(), &info);
    std::printf("random sweep on the %s renderer (%s), seed %u (GUI_SEMENTE=%u repeats it)\n",
                info.name, rasterizador().c_str(), semente, semente);
    const int poligonos_antes = poligonos;
    std::mt19937 g(semente);
    auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
    auto sorteia = [&]() -> Triangulo {
        switch (entre(0, 7)) {
        case 0: {  // window-sized
            return {entre(-50, 850), entre(-50, 650), entre(-50, 850), entre(-50, 650),
                    entre(-50, 850), entre(-50, 650)};
        }
        case 1: {  // thin: two vertices a pixel or two apart
            const int x = entre(0, 799), y = entre(0, 599);
            return {x, y, x + entre(-2, 2), y + entre(-2, 2), entre(-100, 900), entre(-100, 700)};
        }
        case 2: {  // flat: two or three vertices on one row
            const int y = entre(0, 599);
            return {entre(0, 799), y, entre(0, 799), y, entre(0, 799),
                    entre(0, 1) ? y : entre(-100, 700)};
        }
        case 3: {  // collinear
            const int x = entre(0, 799), y = entre(0, 599), dx = entre(-20, 20), dy = entre(-20, 20);
            const int a = entre(-30, 30), b = entre(-30, 30);
            return {x, y, x + a * dx, y + a * dy, x + b * dx, y + b * dy};
        }
        case 4: {  // off-window
            return {entre(-3000, 3800), entre(-3000, 3600), entre(-3000, 3800),
                    entre(-3000, 3600), entre(-3000, 3800), entre(-3000, 3600)};
        }
        case 5: {  // anywhere in the 16-bit range, one vertex often in the window
            const int x = entre(0, 1) ? entre(0, 799) : entre(-32768, 32767);
            const int y = entre(0, 1) ? entre(0, 599) : entre(-32768, 32767);
            return {x, y, entre(-32768, 32767), entre(-32768, 32767), entre(-32768, 32767),
                    entre(-32768, 32767)};
        }
        case 6: {  // past 16 bits: the same cut to 16 bits
            auto longe = [&](int v) { return v + entre(-3, 3) * 65536; };
            return {longe(entre(-100, 900)), longe(entre(-100, 700)), longe(entre(-32768, 32767)),
                    longe(entre(-100, 700)), longe(entre(-100, 900)), longe(entre(-32768, 32767))};
        }
        default: {  // roofs: sides of slope p / q with q up to 4, flat base or top
            const int q = entre(1, 4), t = entre(1, 40 / q), a = q * t;
            const int x = entre(-40, 840), y = entre(-40, 640);
            const int u = entre(0, 2 * q) * t, v = entre(0, 2 * q) * t;
            if (entre(0, 1)) return {x, y, x - u, y + a, x + v, y + a};
            return {x - u, y, x + v, y, x, y + a};
        }
        }
    };
    constexpr int QUADROS = 150, POR_QUADRO = 8;
    int falhas = 0;
    for (int q = 0; q < QUADROS && falhas < 5; q++) {
        std::vector<Triangulo> ts;
        for (int i = 0; i < POR_QUADRO; i++) ts.push_back(sorteia());
        if (compara(ts).empty()) continue;
        bool achou = false;
        for (const auto& t : ts) {
            const std::string d = compara({t});
            if (d.empty()) continue;
            ADD_FAILURE() << "seed " << semente << ": " << texto(t) << "\n" << d;
            achou = true;
            falhas++;
        }
        if (!achou) {
            std::string lista;
            for (const auto& t : ts) lista += " " + texto(t);
            ADD_FAILURE() << "seed " << semente << ": only together:" << lista << "\n" << compara(ts);
            falhas++;
        }
    }
    std::printf("%d of %d triangles went as polygons\n", poligonos - poligonos_antes,
                QUADROS * POR_QUADRO);
}

// On a rasteriser a polygon is exact on, the game's roof and shapes like
// it go as one polygon (so the comparisons above cover that path), and a
// shape whose rows it cannot cover with a margin does not.
TEST_F(Triangulos, PoligonoSoOndeProvado) {
    const bool exato = llvmpipe();
    const struct {
        const char* nome;
        Triangulo t;
        bool poligono;
    } casos[] = {
        {"roof", {15, 0, 0, 30, 30, 30}, exato},
        {"roof in the window", {415, 300, 400, 330, 430, 330}, exato},
        {"right-angled", {100, 100, 100, 200, 150, 200}, exato},
        {"collinear", {0, 0, 5, 5, 10, 10}, false},
        {"one row", {10, 50, 100, 50, 60, 50}, false},
        {"thin sliver", {300, 10, 301, 590, 302, 10}, false},
        {"past 4096", {-5000, 100, 400, 300, 200, 500}, false},
    };
    for (const auto& c : casos) {
        const int antes = poligonos;
        tela_triang(c.t.x1, c.t.y1, c.t.x2, c.t.y2, c.t.x3, c.t.y3, 1, 1, 1);
        EXPECT_EQ(poligonos - antes, c.poligono ? 1 : 0)
            << c.nome << " on " << (exato ? "llvmpipe" : "'" + rasterizador() + "'");
        EXPECT_EQ(compara({c.t}), "") << c.nome;
    }
}

}  // namespace
