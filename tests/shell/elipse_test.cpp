// tela_elipse and tela_circ against SDL2_gfx's filledEllipseRGBA and
// filledCircleRGBA on the same renderer: the same pixels and the same
// renderer settings afterwards, over a table of edge cases and a random
// sweep (a fixed seed; GUI_SEMENTE sets another).
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <gtest/gtest.h>
#include <gui.h>

#include <cctype>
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

// Draws the same shapes by two routes and lets oraculo::compara judge the results. The local
// compara supplies two callbacks, one that draws shape i by the route asked for and one that
// describes it, and an empty string back means agreement. The table test passes one shape at a
// time; the sweep passes several in one frame and repeats them singly when the frame differs. The
// library calls get values already cut by corte and canal while the framework gets the raw ones,
// so its own conversions are tested as well.
constexpr tela::Cor FUNDO{40, 60, 80};
// Makes the default run repeatable. The generator's numbers are fixed by the C++ standard, but how
// the distribution maps them is not, so another standard library may draw other shapes from the
// same seed.
constexpr unsigned SEMENTE = 20261225;

// A circle when ry is negative: tela_circ(x, y, rx) against filledCircleRGBA.
struct Elipse {
    int x, y, rx, ry;
    // This flag alone selects the circle calls, and ry is then ignored. A negative ry without it
    // is an ordinary ellipse case. The default lets table entries with four values be ellipses.
    bool circulo = false;
};

// Prints the values before any cut to 16 bits, so a reported shape can be copied into the table as
// it stands.
std::string texto(const Elipse& e) {
    std::ostringstream s;
    if (e.circulo)
        s << "circle (" << e.x << ", " << e.y << ") radius " << e.rx;
    else
        s << "ellipse (" << e.x << ", " << e.y << ") radii " << e.rx << ", " << e.ry;
    return s.str();
}

using oraculo::canal;
using oraculo::corte;

// Empty when the framework painted and set what SDL2_gfx did.
std::string compara(const std::vector<Elipse>& es) {
    // The callbacks hold es by reference, so they are valid just for the duration of this call.
    return oraculo::compara(
        es.size(), FUNDO,
        [&](size_t i, const oraculo::Cor& c, bool por_sdl2_gfx) {
            const auto& e = es[i];
            // Both routes draw on this one renderer. The library calls below pass alpha 255, which
            // makes them opaque like the framework's shapes.
            SDL_Renderer* ren = tela::renderer();
            if (por_sdl2_gfx && e.circulo)
                filledCircleRGBA(ren, corte(e.x), corte(e.y), corte(e.rx), canal(c.r), canal(c.g),
                                 canal(c.b), 255);
            else if (por_sdl2_gfx)
                filledEllipseRGBA(ren, corte(e.x), corte(e.y), corte(e.rx), corte(e.ry),
                                  canal(c.r), canal(c.g), canal(c.b), 255);
            else if (e.circulo)
                tela_circ(e.x, e.y, e.rx, c.r, c.g, c.b);
            else
                tela_elipse(e.x, e.y, e.rx, e.ry, c.r, c.g, c.b);
        },
        [&](size_t i) { return texto(es[i]); });
}

class Elipses : public testing::Test {
protected:
    void SetUp() override {
        // Checked before anything is drawn, as the direct library calls need a valid renderer.
        ASSERT_NE(tela::renderer(), nullptr);
        tela::limpa(FUNDO);
        // The edge cases assume this width: centre 850 with radius 100 crosses the right edge just
        // because the window ends at 799.
        ASSERT_EQ(tela::le().w, 800);
    }
};

struct Caso {
    // Turned into the test's name, so it must stay unique after punctuation and spaces become
    // underscores.
    const char* nome;
    Elipse e;
};

// Multiples of this vanish in the cut to 16 bits; used alone as a radius, it becomes 0.
constexpr int M = 65536;

// The wrap cases can be worked out by hand. 32000 + 1500 = 33500 exceeds 32767, the largest signed
// 16-bit value; a radius of 32768 cuts to -32768; 65536 + 30 cuts to 30. In the INT_MAX case x
// becomes -1, and the lowest int as ry becomes 0, leaving a row.
const Caso CASOS[] = {
    {"small", {400, 300, 40, 20}},
    {"tall", {400, 300, 20, 200}},
    {"one pixel", {100, 100, 0, 0}},
    {"vertical line", {100, 100, 0, 50}},
    {"horizontal line", {100, 100, 50, 0}},
    {"radii 1", {200, 200, 1, 1}},
    {"radius 1 across", {200, 200, 1, 30}},
    {"radius 1 down", {200, 200, 30, 1}},
    {"radii 2 and 3", {300, 100, 2, 3}},
    {"negative rx", {300, 300, -5, 40}},
    {"negative ry", {300, 300, 40, -5}},
    {"both negative", {300, 300, -1, -1}},
    {"negative with a zero", {300, 300, 0, -3}},
    {"radii 255 and 256", {400, 300, 255, 256}},
    {"radii 511 and 512", {400, 300, 511, 100}},
    {"radius 512 down", {400, 300, 100, 512}},
    {"window-filling", {400, 300, 600, 500}},
    {"thin and very wide", {400, 300, 5000, 3}},
    {"thin and very tall", {400, 300, 3, 5000}},
    {"past the left edge", {-50, 300, 100, 60}},
    {"past the right edge", {850, 300, 100, 60}},
    {"past the top edge", {400, -20, 100, 60}},
    {"past the bottom edge", {400, 620, 100, 60}},
    {"past every edge", {400, 300, 2000, 1500}},
    {"wholly left", {-300, 300, 100, 60}},
    {"largest radii", {400, 300, 32767, 32767}},
    {"largest rx", {400, 300, 32767, 200}},
    {"largest ry", {400, 300, 200, 32767}},
    // Hundreds of runs of columns in the window: the rectangles go in batches.
    {"lower right edge of a large circle", {-300, -450, 1000, 1000}},
    {"lower left edge of a large circle", {1100, -450, 1000, 1000}},
    {"line past 16 bits", {30000, 300, 5000, 0}},
    {"column past 16 bits", {400, 30000, 0, 5000}},
    {"x plus rx wraps", {32000, 300, 1500, 200}},
    {"y plus ry wraps", {400, 32000, 200, 1500}},
    {"x minus rx wraps", {-32000, 300, 1500, 200}},
    {"radius 32768 wraps negative", {400, 300, 32768, 20}},
    {"radius 65536 wraps to 0", {400, 300, 65536 + 30, M}},
    {"coordinates keep their low 16 bits", {400 + M, 300 - 3 * M, 50 + M, 40 - M}},
    {"coordinates past INT_MAX", {2147483647, 300, 60, -2147483647 - 1}},
    {"circle", {400, 300, 100, 0, true}},
    {"circle radius 0", {400, 300, 0, 0, true}},
    {"circle radius 1", {400, 300, 1, 0, true}},
    {"circle negative", {400, 300, -7, 0, true}},
    {"circle radius 300", {400, 300, 300, 0, true}},
    {"circle past the corner", {790, 590, 60, 0, true}},
    {"circle past 16 bits", {32700, 300, 400, 0, true}},
};

// GoogleTest finds this through the namespace of Caso, so both must stay together; otherwise it
// would print the raw bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << texto(c.e); }

// One test per table entry, on top of the renderer checks in Elipses.
class Caso16 : public Elipses, public testing::WithParamInterface<Caso> {};

TEST_P(Caso16, IgualAoSdlGfx) {
    const auto& c = GetParam();
    // A list of one shape, so a difference belongs to the entry named in the test.
    EXPECT_EQ(compara({c.e}), "") << texto(c.e);
}

INSTANTIATE_TEST_SUITE_P(Bordas, Caso16, testing::ValuesIn(CASOS), [](const auto& caso) {
    std::string n = caso.param.nome;
    // The cast keeps isalnum defined for characters with negative values.
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Random shapes of every size, a few drawn over each other per frame; when
// a frame differs each of its shapes is compared alone to name it.
TEST_F(Elipses, VarreduraAleatoria) {
    const char* s = std::getenv("GUI_SEMENTE");
    // Text that is not a number makes strtoul return 0, which is then used as the seed.
    const unsigned semente = s != nullptr ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : SEMENTE;
    std::printf("random sweep, seed %u (GUI_SEMENTE sets another)\n", semente);
    std::mt19937 g(semente);
    // Both ends are included.
    auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
    auto sorteia = [&]() -> Elipse {
        // One shape in four is a circle. The choice is kept in a variable because assigning a
        // braced list to e below resets e.circulo to false.
        const bool circulo = entre(0, 3) == 0;
        Elipse e;
        // Six kinds of shape with equal chances. Values in braces are evaluated from left to
        // right, so the numbers are drawn in a fixed order.
        switch (entre(0, 5)) {
        case 0:  // small, in the window
            e = {entre(0, 799), entre(0, 599), entre(0, 40), entre(0, 40)};
            break;
        case 1:  // about the window's size, around it
            e = {entre(-200, 1000), entre(-200, 800), entre(0, 700), entre(0, 700)};
            break;
        case 2:  // near the overscan steps at 256 and 512
            e = {entre(0, 799), entre(0, 599), entre(240, 530), entre(0, 530)};
            break;
        case 3:  // thin: one radius a few pixels
            e = {entre(0, 799), entre(0, 599), entre(0, 4), entre(0, 900)};
            // Swaps half the time, so thin shapes occur both tall and wide.
            if (entre(0, 1)) std::swap(e.rx, e.ry);
            break;
        case 4:  // anywhere in the 16-bit range, the centre often in the window
            // Each coordinate is chosen separately: half the time inside the window, otherwise
            // from the full range, which may still land inside.
            e = {entre(0, 1) ? entre(0, 799) : entre(-32768, 32767),
                 entre(0, 1) ? entre(0, 599) : entre(-32768, 32767), entre(-100, 32767),
                 entre(-100, 32767)};
            break;
        default: {  // past 16 bits: the same cut to 16 bits
            // Adds -3 to 3 times 65536 to a value that fits in 16 bits. 400 - 131072 = -130672
            // still cuts to 400.
            auto longe = [&](int v) { return v + entre(-3, 3) * 65536; };
            e = {longe(entre(-100, 900)), longe(entre(-100, 700)), longe(entre(-10, 400)),
                 longe(entre(-10, 400))};
        }
        }
        // Set last, after the assignments that cleared it.
        e.circulo = circulo;
        return e;
    };
    // 360 shapes in all when nothing fails.
    constexpr int QUADROS = 60, POR_QUADRO = 6;
    int falhas = 0;
    // The limit is tested between frames, so one bad frame can take the count past five.
    for (int q = 0; q < QUADROS && falhas < 5; q++) {
        std::vector<Elipse> es;
        for (int i = 0; i < POR_QUADRO; i++) es.push_back(sorteia());
        // A matching frame costs one comparison for its six shapes.
        if (compara(es).empty()) continue;
        bool achou = false;
        for (const auto& e : es) {
            const std::string d = compara({e});
            if (d.empty()) continue;
            ADD_FAILURE() << "seed " << semente << ": " << texto(e) << "\n" << d;
            achou = true;
            falhas++;
        }
        // Each shape matches alone but the frame does not, so the difference depends on the
        // drawing order or on state carried between calls. The whole list is reported.
        if (!achou) {
            std::string lista;
            for (const auto& e : es) lista += " " + texto(e);
            ADD_FAILURE() << "seed " << semente << ": only together:" << lista << "\n" << compara(es);
            falhas++;
        }
    }
}

}  // namespace
