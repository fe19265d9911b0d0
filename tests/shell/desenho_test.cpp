// Pixel coverage of the drawing calls, read back from the real frame.
#include <SDL.h>
#include <gtest/gtest.h>
#include <gui.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tela.h"

namespace {

// Draws shapes on the real renderer, reads the frame back and compares painted pixels with
// expectations. The usual path is clear to FUNDO, draw, read the frame, turn it into a map from
// row to painted spans, then either diff that map against an expected one or test its properties.
// Expected maps come from hand-written tables, from a second drawing that should match, or from a
// first drawing shifted by arithmetic. A diff is a string that is empty on equality, so a failing
// test prints the rows concerned. The last tests look at colour conversion, overpainting and the
// renderer settings a call leaves behind.
constexpr tela::Cor FUNDO{40, 60, 80};
// What components 1, 1, 1 convert to. The coverage tests draw with those, which is why cobre takes
// this colour as its default.
constexpr tela::Cor BRANCO{255, 255, 255};
// Limits used by bloco, desloca and diferenca. SetUp asserts that the frame has this size, since
// clipped expectations would be wrong for another one.
constexpr int LARGURA = 800;
constexpr int ALTURA = 600;

// Painted pixels of a frame, row by row, as maximal runs [primeira, ultima].
using Faixa = std::pair<int, int>;
using Faixas = std::map<int, std::vector<Faixa>>;

Faixas faixas_de(const tela::Quadro& q, tela::Cor fundo = FUNDO) {
    Faixas f;
    for (int y = 0; y < q.h; y++)
        for (int x = 0; x < q.w; x++) {
            // Painted means different from fundo, so a shape drawn in exactly that colour would
            // count as absent.
            if (q.em(x, y) == fundo) continue;
            // The row's entry is created here, after a painted pixel was found. Blank rows
            // therefore have no key, and begin() and rbegin() of the map are the top and bottom
            // painted rows.
            auto& linha = f[y];
            // Extends the last run when this pixel touches it, otherwise a new run starts: painted
            // columns 3, 4, 5 and 9 give {3, 5} and {9, 9}.
            if (!linha.empty() && linha.back().second == x - 1)
                linha.back().second = x;
            else
                linha.push_back({x, x});
        }
    return f;
}

// A solid block, clipped to the window.
Faixas bloco(int x0, int y0, int x1, int y1) {
    Faixas f;
    // Both corners are inclusive, so the upper limits are LARGURA - 1 and ALTURA - 1. A block from
    // 790 to 840 keeps columns 790..799.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, LARGURA - 1);
    y1 = std::min(y1, ALTURA - 1);
    // A block beside the window must give an empty map, not rows holding reversed spans. One above
    // or below needs no test, as the row loop then does not run.
    if (x0 > x1) return f;
    for (int y = y0; y <= y1; y++) f[y] = {{x0, x1}};
    return f;
}

std::string texto(const std::vector<Faixa>& v) {
    std::ostringstream s;
    for (auto [a, b] : v) s << " " << a << ".." << b;
    return v.empty() ? " (none)" : s.str();
}

// The first few rows where two coverages differ; empty when equal.
std::string diferenca(const Faixas& esperado, const Faixas& obtido) {
    std::ostringstream s;
    int n = 0;
    // Stops after six differing rows to keep the message short. Rows outside 0..ALTURA - 1 are not
    // compared.
    for (int y = 0; y < ALTURA && n < 6; y++) {
        // A missing row is read as an empty list, so a row without a key equals a row whose list
        // is empty. The count test also keeps at() from throwing.
        auto e = esperado.count(y) ? esperado.at(y) : std::vector<Faixa>{};
        auto o = obtido.count(y) ? obtido.at(y) : std::vector<Faixa>{};
        if (e == o) continue;
        s << "row " << y << ": expected" << texto(e) << ", got" << texto(o) << "\n";
        n++;
    }
    return s.str();
}

// Pixels that are neither the background nor the given colour.
int outras_cores(const tela::Quadro& q, tela::Cor cor) {
    // Catches blended edges and wrong colours, which faixas_de would count as ordinary painted
    // pixels. It scans the whole frame, not just the area of the shape.
    int n = 0;
    for (const auto& p : q.px)
        if (p != FUNDO && p != cor) n++;
    return n;
}

Faixas desloca(const Faixas& f, int dx, int dy) {
    Faixas r;
    for (const auto& [y, linha] : f) {
        // Rows pushed past the top or bottom are dropped, not wrapped, which is the behaviour the
        // border tests expect of the drawing calls.
        if (y + dy < 0 || y + dy >= ALTURA) continue;
        for (auto [a, b] : linha) {
            // Clips the moved span to the window. A span 340..460 moved by -395 becomes -55..65
            // and is kept as 0..65; one wholly outside ends with a > b and is skipped.
            a = std::max(a + dx, 0);
            b = std::min(b + dx, LARGURA - 1);
            if (a <= b) r[y + dy].push_back({a, b});
        }
        if (r.count(y + dy) && r[y + dy].empty()) r.erase(y + dy);
    }
    return r;
}

// Fixture for the drawing tests. Derived classes add a parameter type and share cobre.
class Desenho : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a frame of another size gives one
    // clear message instead of many wrong diffs.
    void SetUp() override {
        tela::limpa(FUNDO);
        auto q = tela::le();
        ASSERT_EQ(q.w, LARGURA);
        ASSERT_EQ(q.h, ALTURA);
    }
    // Clears, runs the drawing, reads the coverage back and checks that
    // every painted pixel has exactly the colour cor.
    Faixas cobre(const std::function<void()>& desenha, tela::Cor cor = BRANCO) {
        // Clearing on each call lets one test call cobre several times without an earlier shape
        // showing in the later coverage.
        tela::limpa(FUNDO);
        desenha();
        auto q = tela::le();
        // Non-fatal, so the coverage is still returned and compared. A fatal ASSERT could not be
        // used in a function that returns a value.
        EXPECT_EQ(outras_cores(q, cor), 0) << "pixels of a colour not drawn";
        return faixas_de(q);
    }
};

/* ---- Exact coverage ----------------------------------------------------- */

struct CasoExato {
    // Becomes the test's name once other characters are replaced by underscores, so two names must
    // still differ after that replacement.
    const char* nome;
    // Must draw in white, because cobre is called with its default colour.
    std::function<void()> desenha;
    // An empty map states that the call paints nothing.
    Faixas esperado;
};

Faixas linhas(std::initializer_list<std::pair<int, Faixa>> l) {
    Faixas f;
    // Appends, so a row listed twice gets two spans. They have to be given from left to right to
    // match the order in which faixas_de finds them.
    for (auto& [y, faixa] : l) f[y].push_back(faixa);
    return f;
}

// Expected coverage of the triangle (15, 0), (0, 30), (30, 30), whose sides move one column for
// every two rows.
Faixas telhado() {
    Faixas f;
    f[0] = {{15, 15}};
    f[1] = {{15, 15}};
    // Rows 2k and 2k + 1 share half-width k: for k = 2, rows 4 and 5 both cover 13..17. The loop
    // ends at row 29, and the base row is set apart because it reaches the full 0..30.
    for (int k = 1; k <= 14; k++) f[2 * k] = f[2 * k + 1] = {{15 - k, 15 + k}};
    f[30] = {{0, 30}};
    return f;
}

// One pixel per row where column equals row, both ends included: diagonal(0, 10) has 11 pixels.
Faixas diagonal(int de, int ate) {
    Faixas f;
    for (int k = de; k <= ate; k++) f[k] = {{k, k}};
    return f;
}

// Sizes are added to the start corner, so width 30 from column 10 ends at 40 and covers 31
// columns. The wrap cases follow from keeping the low 16 bits as a signed value after the sum:
// 30000 + 10000 = 40000 becomes -25536, and the span between -25536 and 30000 crosses the whole
// window. INT_MAX + 1 wraps to INT_MIN, whose low 16 bits are 0, while INT_MAX itself cuts to -1;
// that span of -1..0 leaves just column 0.
const CasoExato CASOS_EXATOS[] = {
    // Rectangles: both corners included, negative sizes extend left / up.
    {"ret 31x21", [] { tela_ret(10, 20, 30, 20, 1, 1, 1); }, bloco(10, 20, 40, 40)},
    {"ret negative sizes", [] { tela_ret(50, 50, -10, -5, 1, 1, 1); }, bloco(40, 45, 50, 50)},
    {"ret negative width only", [] { tela_ret(300, 200, -20, 4, 1, 1, 1); }, bloco(280, 200, 300, 204)},
    {"ret size 0 is a pixel", [] { tela_ret(100, 100, 0, 0, 1, 1, 1); }, bloco(100, 100, 100, 100)},
    {"ret height 0 is a row", [] { tela_ret(100, 100, 5, 0, 1, 1, 1); }, bloco(100, 100, 105, 100)},
    {"ret width 0 is a column", [] { tela_ret(100, 100, 0, -7, 1, 1, 1); }, bloco(100, 93, 100, 100)},
    {"ret negative width, height 0", [] { tela_ret(100, 100, -5, 0, 1, 1, 1); }, bloco(95, 100, 100, 100)},
    {"ret clipped at top left", [] { tela_ret(-10, -10, 20, 20, 1, 1, 1); }, bloco(0, 0, 10, 10)},
    {"ret clipped at bottom right, no wrap", [] { tela_ret(790, 590, 50, 50, 1, 1, 1); },
     bloco(790, 590, 799, 599)},
    {"ret wholly left of the window", [] { tela_ret(-20, 300, 10, 10, 1, 1, 1); }, {}},
    {"ret wholly right of the window", [] { tela_ret(805, 300, 10, 10, 1, 1, 1); }, {}},
    {"ret wholly below the window", [] { tela_ret(100, 600, 10, 10, 1, 1, 1); }, {}},
    {"ret x 32767 + 1 spans every column", [] { tela_ret(32767, 10, 1, 3, 1, 1, 1); },
     bloco(0, 10, 799, 13)},
    {"ret y 32767 + 1 spans every row", [] { tela_ret(10, 32767, 3, 1, 1, 1, 1); },
     bloco(10, 0, 13, 599)},
    {"ret coordinates keep their low 16 bits", [] { tela_ret(65536 + 10, 20 - 65536, 30, 20, 1, 1, 1); },
     bloco(10, 20, 40, 40)},
    {"ret sum cut after the addition", [] { tela_ret(30000, 10, 10000, 0, 1, 1, 1); },
     bloco(0, 10, 799, 10)},
    {"ret sum past INT_MAX wraps", [] { tela_ret(INT_MAX, 10, 1, 0, 1, 1, 1); }, bloco(0, 10, 0, 10)},

    // Ellipses: negative radii paint nothing, zero radii give lines.
    {"elipse rx negative", [] { tela_elipse(100, 100, -1, 5, 1, 1, 1); }, {}},
    {"elipse ry negative", [] { tela_elipse(100, 100, 5, -1, 1, 1, 1); }, {}},
    {"elipse both negative", [] { tela_elipse(100, 100, -2, -2, 1, 1, 1); }, {}},
    {"elipse radius cut to 16 bits is negative", [] { tela_elipse(100, 100, 65535, 5, 1, 1, 1); }, {}},
    {"circ negative", [] { tela_circ(100, 100, -3, 1, 1, 1); }, {}},
    {"elipse rx 0 is a column", [] { tela_elipse(100, 100, 0, 6, 1, 1, 1); }, bloco(100, 94, 100, 106)},
    {"elipse ry 0 is a row of 9", [] { tela_elipse(100, 100, 4, 0, 1, 1, 1); }, bloco(96, 100, 104, 100)},
    {"elipse both 0 is a pixel", [] { tela_elipse(100, 100, 0, 0, 1, 1, 1); }, bloco(100, 100, 100, 100)},
    {"circ 0 is a pixel", [] { tela_circ(123, 45, 0, 1, 1, 1); }, bloco(123, 45, 123, 45)},
    {"circ (10, 10, 3)", [] { tela_circ(10, 10, 3, 1, 1, 1); },
     linhas({{7, {10, 10}}, {8, {8, 12}}, {9, {7, 13}}, {10, {7, 13}}, {11, {7, 13}},
             {12, {8, 12}}, {13, {10, 10}}})},

    // Triangles.
    {"triang on one row", [] { tela_triang(10, 50, 100, 50, 60, 50, 1, 1, 1); }, {}},
    {"triang three equal points", [] { tela_triang(70, 70, 70, 70, 70, 70, 1, 1, 1); }, {}},
    {"triang diagonal of 11", [] { tela_triang(0, 0, 5, 5, 10, 10, 1, 1, 1); }, diagonal(0, 10)},
    {"triang diagonal, vertices shuffled", [] { tela_triang(10, 10, 0, 0, 5, 5, 1, 1, 1); },
     diagonal(0, 10)},
    {"triang vertical", [] { tela_triang(50, 10, 50, 30, 50, 20, 1, 1, 1); }, bloco(50, 10, 50, 30)},
    {"triang roof", [] { tela_triang(15, 0, 0, 30, 30, 30, 1, 1, 1); }, telhado()},
};

// Joins the clearing fixture with one table entry per test, read through GetParam().
class Exato : public Desenho, public testing::WithParamInterface<CasoExato> {};

TEST_P(Exato, Cobertura) {
    const auto& c = GetParam();
    // The table's coverage goes first because diferenca labels its arguments "expected" and "got"
    // by position.
    EXPECT_EQ(diferenca(c.esperado, cobre(c.desenha)), "");
}

INSTANTIATE_TEST_SUITE_P(Formas, Exato, testing::ValuesIn(CASOS_EXATOS),
                         [](const auto& caso) {
                             // GoogleTest takes letters, digits and underscores in a parameter's
                             // name, so "ret 31x21" is turned into "ret_31x21".
                             std::string n = caso.param.nome;
                             // The cast below matters because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (auto& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(Desenho, CirculoTem33Pixels) {
    // Spans are inclusive, hence b - a + 1. From row 7 down to row 13 the widths are 1, 5, 7, 7,
    // 7, 5 and 1, which add up to 33.
    int n = 0;
    for (const auto& [y, linha] : cobre([] { tela_circ(10, 10, 3, 1, 1, 1); }))
        for (auto [a, b] : linha) n += b - a + 1;
    EXPECT_EQ(n, 33);
}

/* ---- Ellipse shape ------------------------------------------------------ */

struct Elipse {
    // Centre and semi-axes. The values must keep the ellipse inside the window, as the shape test
    // looks for the rows from y - ry to y + ry and a clipped row would not be centred.
    int x, y, rx, ry;
};

// Two tests share this suite, so each ellipse in the list is checked for its own shape and also
// lends its rx to the circle comparison.
class FormaElipse : public Desenho, public testing::WithParamInterface<Elipse> {};

// One solid span per row from y - ry to y + ry, centred on x, never wider
// away from the centre row, the same above and below. SDL2_gfx may end the
// centre row a pixel or two short of x +- rx and gives wide ellipses a flat
// top of several pixels, so neither is pinned here beyond that.
TEST_P(FormaElipse, UmaFaixaCentradaPorLinha) {
    const auto e = GetParam();
    const auto f = cobre([&] { tela_elipse(e.x, e.y, e.rx, e.ry, 1, 1, 1); });
    // Must come before begin() and rbegin() are dereferenced, which is undefined on an empty map.
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.begin()->first, e.y - e.ry);
    EXPECT_EQ(f.rbegin()->first, e.y + e.ry);
    // Half-width of each row, keyed by the distance from the centre row: negative above it,
    // positive below.
    std::map<int, int> meia;
    for (int y = e.y - e.ry; y <= e.y + e.ry; y++) {
        // Stops the test before at() would throw on a missing row.
        ASSERT_TRUE(f.count(y)) << "row " << y << " empty";
        const auto& linha = f.at(y);
        // A hole in a row would split it into two spans, so one span means the row is solid.
        ASSERT_EQ(linha.size(), 1u) << "row " << y << ":" << texto(linha);
        auto [a, b] = linha[0];
        // Both ends are equally far from x when their sum is 2 * x. For centre 100, the span
        // 99..101 sums to 200.
        EXPECT_EQ(a + b, 2 * e.x) << "row " << y << " not centred:" << texto(linha);
        // Taking the left end is enough, because the check above ties the right end to it.
        meia[y - e.y] = e.x - a;
    }
    // With the next check this allows rx - 2 to rx on the centre row: for rx = 30, half-widths 28,
    // 29 and 30 pass.
    EXPECT_LE(meia[0], e.rx);
    EXPECT_GE(meia[0], e.rx - 2);
    for (int d = 1; d <= e.ry; d++) {
        // Starts at distance 1, since the centre row has no partner.
        EXPECT_EQ(meia[d], meia[-d]) << "rows y-" << d << " and y+" << d;
        // Comparing the lower half with its previous row is sufficient: the upper half was just
        // required to equal it. Equal widths are accepted, as neighbouring rows may have the same
        // span.
        EXPECT_LE(meia[d], meia[d - 1]) << "row y+" << d << " wider than y+" << d - 1;
    }
}

// A circle is the ellipse with equal semi-axes.
TEST_P(FormaElipse, CirculoIgualElipse) {
    // Just rx is used here, as the radius. For the entry with radii 399 and 3 the circle is taller
    // than the window, and the two drawings are clipped alike.
    const auto e = GetParam();
    auto c = cobre([&] { tela_circ(e.x, e.y, e.rx, 1, 1, 1); });
    auto el = cobre([&] { tela_elipse(e.x, e.y, e.rx, e.rx, 1, 1, 1); });
    EXPECT_EQ(diferenca(el, c), "");
}

// Wide, tall and equal radii, from 1 up to a span over nearly the full width: centre 400 with rx
// 399 covers at most columns 1..799.
INSTANTIATE_TEST_SUITE_P(Varias, FormaElipse,
                         testing::Values(Elipse{100, 100, 1, 1}, Elipse{200, 150, 30, 12},
                                         Elipse{400, 300, 7, 25}, Elipse{300, 300, 50, 50},
                                         Elipse{60, 60, 2, 9}, Elipse{400, 300, 250, 180},
                                         Elipse{400, 300, 399, 3}));

/* ---- Triangle shape ----------------------------------------------------- */

struct Triangulo {
    // The vertices come in no fixed order, so the test derives top, bottom, left and right from
    // them.
    int x1, y1, x2, y2, x3, y3;
};

// Runs the shape test once per triangle in the list, each on a frame of its own.
class FormaTriangulo : public Desenho, public testing::WithParamInterface<Triangulo> {};

// Rows from the top to the bottom vertex, one solid span each, within the
// vertices' columns, all three vertices painted.
TEST_P(FormaTriangulo, UmaFaixaPorLinhaComOsVertices) {
    const auto t = GetParam();
    const auto f = cobre([&] { tela_triang(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, 1, 1, 1); });
    // Painted rows are compared with the vertices themselves, so a triangle in the list must lie
    // wholly inside the window.
    const int topo = std::min({t.y1, t.y2, t.y3}), base = std::max({t.y1, t.y2, t.y3});
    const int esq = std::min({t.x1, t.x2, t.x3}), dir = std::max({t.x1, t.x2, t.x3});
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.begin()->first, topo);
    EXPECT_EQ(f.rbegin()->first, base);
    for (int y = topo; y <= base; y++) {
        // Guards at() and also shows that no row between top and bottom was skipped.
        ASSERT_TRUE(f.count(y)) << "row " << y << " empty";
        const auto& linha = f.at(y);
        ASSERT_EQ(linha.size(), 1u) << "row " << y << ":" << texto(linha);
        EXPECT_GE(linha[0].first, esq) << "row " << y;
        EXPECT_LE(linha[0].second, dir) << "row " << y;
    }
    // The first element spells out std::pair so that the list has an element type; the other
    // braces convert to it.
    for (auto [vx, vy] : {std::pair{t.x1, t.y1}, {t.x2, t.y2}, {t.x3, t.y3}}) {
        ASSERT_TRUE(f.count(vy));
        // Taking the first span is enough, as the loop above has established that the row has a
        // single one.
        auto [a, b] = f.at(vy)[0];
        EXPECT_TRUE(a <= vx && vx <= b) << "vertex (" << vx << ", " << vy << ") not painted";
    }
}

// The fourth entry is collinear, (205, 300) being the middle of the other two points. The fifth
// has a flat base on row 400, and the last is 21 columns wide but three rows high, so its spans
// change greatly from row to row.
INSTANTIATE_TEST_SUITE_P(Varios, FormaTriangulo,
                         testing::Values(Triangulo{100, 100, 300, 150, 150, 400},
                                         Triangulo{500, 50, 450, 300, 700, 200},
                                         Triangulo{10, 10, 790, 20, 300, 590},
                                         Triangulo{200, 100, 210, 500, 205, 300},
                                         Triangulo{600, 400, 400, 400, 500, 300},
                                         Triangulo{50, 500, 60, 501, 40, 502}));

// Collinear vertices on a slanted line: a trail from end to end, one solid
// span per row of at most two pixels (two where the line falls between
// columns), on the line.
TEST_F(Desenho, TrianguloColinearEUmaTrilha) {
    const auto f = cobre([] { tela_triang(100, 100, 110, 120, 120, 140, 1, 1, 1); });
    // Rows 100 to 140 inclusive make 41. With the first row fixed below and one at the far end
    // read later, a gap in the trail would show as a smaller count.
    ASSERT_EQ(f.size(), 41u);
    EXPECT_EQ(f.begin()->first, 100);
    for (const auto& [y, linha] : f) {
        ASSERT_EQ(linha.size(), 1u) << "row " << y;
        auto [a, b] = linha[0];
        EXPECT_LE(b - a, 1) << "row " << y << ":" << texto(linha);
        const int x2 = y + 100;  // twice the line's column, 100 + (y - 100) / 2
        // Working with doubled columns avoids halves. On row 101 x2 is 201, so columns 100 and 101
        // (200 and 202) both pass; on row 102 it is 202 and column 101 alone passes.
        EXPECT_LE(std::abs(2 * a - x2), 1) << "row " << y << ":" << texto(linha);
        EXPECT_LE(std::abs(2 * b - x2), 1) << "row " << y << ":" << texto(linha);
    }
    // The end points lie on whole columns, so these two rows must be single pixels.
    EXPECT_EQ(f.at(100)[0], Faixa(100, 100));
    EXPECT_EQ(f.at(140)[0], Faixa(120, 120));
}

/* ---- Clipping at the window's edges ------------------------------------- */

struct Recorte {
    // Used unchanged as the test's name, hence the underscores instead of spaces.
    const char* nome;
    std::function<void(int dx, int dy)> desenha;  // the shape moved by (dx, dy)
    // The shift must leave part of the shape visible, since the test asserts that something was
    // painted.
    int dx, dy;
};

// Each case is drawn twice by its test, once in place and once moved.
class Borda : public Desenho, public testing::WithParamInterface<Recorte> {};

// Moved partly outside, a shape shows exactly its inside part: nothing
// reappears at the opposite edge.
TEST_P(Borda, SoAParteDeDentro) {
    const auto& c = GetParam();
    // The unshifted shape has to fit in the window, because desloca can move just what was painted
    // here.
    const auto inteira = cobre([&] { c.desenha(0, 0); });
    const auto movida = cobre([&] { c.desenha(c.dx, c.dy); });
    // Without this, a shape that vanished would match an expectation that was empty too.
    ASSERT_FALSE(movida.empty());
    // The expectation is computed from the first drawing, so the test needs no knowledge of the
    // exact outline, such as how the centre row ends.
    EXPECT_EQ(diferenca(desloca(inteira, c.dx, c.dy), movida), "");
}

// The shifts bring each shape across an edge or a corner. "elipse_right" moves the centre to
// column 780, where a radius of 60 reaches to 840; "triang_left" puts the vertices in columns
// -100, 100 and -50.
const Recorte RECORTES[] = {
    {"elipse_left", [](int dx, int dy) { tela_elipse(400 + dx, 300 + dy, 60, 30, 1, 1, 1); }, -395, 0},
    {"elipse_right", [](int dx, int dy) { tela_elipse(400 + dx, 300 + dy, 60, 30, 1, 1, 1); }, 380, 0},
    {"elipse_top_left", [](int dx, int dy) { tela_elipse(400 + dx, 300 + dy, 60, 30, 1, 1, 1); }, -410, -310},
    {"elipse_bottom", [](int dx, int dy) { tela_elipse(400 + dx, 300 + dy, 60, 30, 1, 1, 1); }, 0, 290},
    {"triang_left", [](int dx, int dy) { tela_triang(300 + dx, 200 + dy, 500 + dx, 250 + dy, 350 + dx, 400 + dy, 1, 1, 1); }, -400, 0},
    {"triang_right_bottom", [](int dx, int dy) { tela_triang(300 + dx, 200 + dy, 500 + dx, 250 + dy, 350 + dx, 400 + dy, 1, 1, 1); }, 400, 300},
    {"triang_top", [](int dx, int dy) { tela_triang(300 + dx, 200 + dy, 500 + dx, 250 + dy, 350 + dx, 400 + dy, 1, 1, 1); }, 0, -300},
};

INSTANTIATE_TEST_SUITE_P(Formas, Borda, testing::ValuesIn(RECORTES),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// Every coordinate and radius is handed on as its low 16 bits.
TEST_F(Desenho, CoordenadasCortadasEm16Bits) {
    // 2 to the 16th: adding or subtracting multiples of it leaves the low 16 bits as they were.
    // 150 - 65536 is -65386, which cuts back to 150.
    constexpr int M = 65536;
    struct Par {
        const char* nome;
        // a draws with plain values and b with the same values moved by multiples of M, so their
        // coverages must be equal.
        std::function<void()> a, b;
    } pares[] = {
        {"elipse", [] { tela_elipse(200, 150, 30, 12, 1, 1, 1); },
         [] { tela_elipse(200 + M, 150 - M, 30 + M, 12 + 2 * M, 1, 1, 1); }},
        {"circ", [] { tela_circ(200, 150, 30, 1, 1, 1); }, [] { tela_circ(200 - M, 150 + M, 30 + M, 1, 1, 1); }},
        {"triang", [] { tela_triang(100, 100, 300, 150, 150, 400, 1, 1, 1); },
         [] { tela_triang(100 + M, 100 - M, 300 + 3 * M, 150, 150, 400 + M, 1, 1, 1); }},
    };
    for (const auto& p : pares) {
        auto a = cobre(p.a);
        // Two empty coverages would be equal and prove nothing.
        ASSERT_FALSE(a.empty()) << p.nome;
        EXPECT_EQ(diferenca(a, cobre(p.b)), "") << p.nome;
    }
}

/* ---- Colour ------------------------------------------------------------- */

struct CasoCor {
    // Component as passed to a drawing call.
    double c;
    // Channel value expected in the frame.
    uint8_t canal;
};

// The table also holds its negation, which differs in the sign bit and must convert the same way.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

const CasoCor CORES[] = {
    {0.0, 0},
    {1.0, 255},
    {0.5, 127},
    {0.999, 254},
    {1.5, 126},
    {-0.5, 129},
    {2.0, 254},
    {-1.0, 1},
    {NaN, 0},
    {-NaN, 0},
    {INF, 0},
    {-INF, 0},
    {1e10, 0},
    {-1e10, 0},
    {-1e300, 0},
    {8421504.0, 128},     // 2147483520: inside int32, low byte 0x80
    {8421504.5, 255},     // 2147483647.5 truncates to INT32_MAX
    {8421505.0, 0},       // 2147483775: past INT32_MAX
    {-8421504.0, 128},    // -2147483520 = 0x80000080
    {-8421504.5, 1},      // -2147483647.5 truncates to -2147483647
    {-8421505.0, 0},      // -2147483775: past INT32_MIN
};

// Adds nothing to the fixture but gives the colour tests their own suite name. It is distinct from
// tela::Cor, the colour type.
class Cor : public Desenho {};

// Each component in each of the three positions, so a swapped or shared
// conversion shows too.
TEST_F(Cor, ConversaoDeCadaCanal) {
    // cobre does not fit here because it accepts a single colour, while this frame holds the whole
    // table at once.
    tela::limpa(FUNDO);
    const int n = static_cast<int>(std::size(CORES));
    for (int i = 0; i < n; i++) {
        const double c = CORES[i].c;
        // Size 3 paints 4 x 4 pixels, so case 0 takes columns 10..13 and case 1 starts at 20, with
        // no overlap. The other two components are 0 and 1, which makes an exchanged channel
        // visible.
        tela_ret(10 + 10 * i, 10, 3, 3, c, 0.0, 1.0);
        tela_ret(10 + 10 * i, 30, 3, 3, 1.0, c, 0.0);
        tela_ret(10 + 10 * i, 50, 3, 3, 0.0, 1.0, c);
    }
    auto q = tela::le();
    for (int i = 0; i < n; i++) {
        const uint8_t e = CORES[i].canal;
        // One pixel in from the square's corner, matching the rows 11, 31 and 51 read below.
        const int x = 11 + 10 * i;
        // Compared as strings so that a failure prints the full colour, not one channel.
        EXPECT_EQ(tela::to_string(q.em(x, 11)), tela::to_string({e, 0, 255})) << "red " << CORES[i].c;
        EXPECT_EQ(tela::to_string(q.em(x, 31)), tela::to_string({255, e, 0})) << "green " << CORES[i].c;
        EXPECT_EQ(tela::to_string(q.em(x, 51)), tela::to_string({0, 255, e})) << "blue " << CORES[i].c;
    }
}

TEST_F(Cor, LaranjaDoJogo) {
    tela::limpa(FUNDO);
    tela_ret(5, 5, 2, 2, 1.0, 0.5, 0.0);
    // 0.5 * 255 is 127.5 and is truncated, so green is 127 rather than 128. Pixel (6, 6) is the
    // middle of the square 5..7.
    EXPECT_EQ(tela::to_string(tela::le().em(6, 6)), "(255, 127, 0)");
}

// Every shape replaces what lies under it; later calls paint over earlier.
TEST_F(Cor, PinturaOpaca) {
    // Each shape here stays within columns 100..180 and rows 100..160, inside the base rectangle,
    // so a border of the lower colour remains around it.
    struct Forma {
        const char* nome;
        std::function<void(double, double, double)> desenha;
    } formas[] = {
        {"ret", [](double r, double g, double b) { tela_ret(100, 100, 80, 60, r, g, b); }},
        {"elipse", [](double r, double g, double b) { tela_elipse(140, 130, 40, 30, r, g, b); }},
        {"circ", [](double r, double g, double b) { tela_circ(140, 130, 30, r, g, b); }},
        {"triang", [](double r, double g, double b) { tela_triang(100, 100, 180, 120, 120, 160, r, g, b); }},
    };
    const tela::Cor baixo{200, 10, 90};
    // The result of 0.2, 0.4 and 0.6, the components each shape is first drawn with.
    const tela::Cor cima{51, 102, 153};
    for (const auto& f : formas) {
        tela::limpa(FUNDO);
        // Covers columns 90..190 and rows 90..170, exactly the area scanned below. The added 1e-9
        // keeps rounding in the division from leaving a product just under the whole number, which
        // truncation would turn into 199 instead of 200.
        tela_ret(90, 90, 100, 80, 200 / 255.0 + 1e-9, 10 / 255.0 + 1e-9, 90 / 255.0 + 1e-9);
        f.desenha(0.2, 0.4, 0.6);
        auto q = tela::le();
        // Sorts the area into shape, base and neither; a blended pixel would fall in the last
        // group.
        int n_cima = 0, n_outras = 0;
        for (int y = 90; y <= 170; y++)
            for (int x = 90; x <= 190; x++) {
                auto p = q.em(x, y);
                if (p == cima)
                    n_cima++;
                else if (p != baixo)
                    n_outras++;
            }
        // Shows that the shape was painted at all; the check for mixed colours would pass without
        // it.
        EXPECT_GT(n_cima, 100) << f.nome;
        EXPECT_EQ(n_outras, 0) << f.nome << ": mixed colours under the shape";
        // A white shape over the same spot replaces exactly the first one.
        f.desenha(1, 1, 1);
        // The earlier frame q stays as the record of which pixels the first drawing covered.
        auto q2 = tela::le();
        int trocados = 0;
        for (int y = 90; y <= 170; y++)
            for (int x = 90; x <= 190; x++) {
                // White where the first shape was, the base colour elsewhere: a pixel missed or
                // newly covered by the second drawing is a mismatch.
                const auto esperado = q.em(x, y) == cima ? BRANCO : baixo;
                // The counter rises on mismatches alone, because && stops before it otherwise.
                // Just the first one is reported for each shape.
                if (q2.em(x, y) != esperado && trocados++ == 0)
                    ADD_FAILURE() << f.nome << ": pixel (" << x << ", " << y << ") is "
                                  << tela::to_string(q2.em(x, y)) << ", expected "
                                  << tela::to_string(esperado);
            }
    }
}

/* ---- Renderer settings -------------------------------------------------- */

// Each shape leaves the renderer at its colour with blending off; an
// ellipse with a negative radius leaves it alone.
TEST_F(Desenho, AjustesDoRenderer) {
    struct Caso {
        const char* nome;
        std::function<void()> desenha;
        // Whether the call should alter the settings. The triangle on one row is marked true: it
        // paints nothing but still sets colour and blending.
        bool muda;
    } casos[] = {
        {"ret", [] { tela_ret(10, 10, 5, 5, 0.2, 0.4, 0.6); }, true},
        {"elipse", [] { tela_elipse(50, 50, 5, 3, 0.2, 0.4, 0.6); }, true},
        {"circ", [] { tela_circ(50, 50, 5, 0.2, 0.4, 0.6); }, true},
        {"triang", [] { tela_triang(10, 10, 30, 20, 15, 40, 0.2, 0.4, 0.6); }, true},
        {"triang on one row", [] { tela_triang(10, 10, 30, 10, 15, 10, 0.2, 0.4, 0.6); }, true},
        {"elipse negative", [] { tela_elipse(50, 50, -5, 3, 0.2, 0.4, 0.6); }, false},
    };
    SDL_Renderer* ren = tela::renderer();
    ASSERT_NE(ren, nullptr);
    for (const auto& c : casos) {
        // Marker values that differ from what the shapes set, in all four components and in the
        // blend mode, so that both a change and its absence can be seen.
        SDL_SetRenderDrawColor(ren, 1, 2, 3, 4);
        SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_BLEND);
        c.desenha();
        Uint8 r, g, b, a;
        SDL_BlendMode modo;
        SDL_GetRenderDrawColor(ren, &r, &g, &b, &a);
        SDL_GetRenderDrawBlendMode(ren, &modo);
        // std::to_string turns the Uint8 values into digits, where streaming them would print
        // characters.
        const std::string cor = std::to_string(r) + "," + std::to_string(g) + "," +
                                std::to_string(b) + "," + std::to_string(a);
        if (c.muda) {
            // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153; the alpha left behind is 255.
            EXPECT_EQ(cor, "51,102,153,255") << c.nome;
            EXPECT_EQ(modo, SDL_BLENDMODE_NONE) << c.nome;
        } else {
            EXPECT_EQ(cor, "1,2,3,4") << c.nome;
            EXPECT_EQ(modo, SDL_BLENDMODE_BLEND) << c.nome;
        }
    }
    // The last case leaves blending on by design, so it is switched off again before other tests
    // use the renderer.
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
}

}  // namespace
