// Text drawn by the framework, read back and compared pixel for pixel with
// the glyphs' 8 x 13 designs magnified three times.
#include <gtest/gtest.h>
#include <gui.h>

#include <functional>
#include <string>
#include <vector>

#include "fonte_desenhos.h"
#include "tela.h"

namespace {

constexpr int L = 24, A = 39;  // cell in pixels

using tela::Cor;
using tela::Quadro;

constexpr Cor LARANJA = {255, 127, 0};  // (1.0, 0.5, 0.0)
constexpr Cor BRANCO = {255, 255, 255};

// One glyph expected on screen: cell's top-left corner, code, ink colour.
struct Celula {
    int x, y;
    int cod;
    Cor cor;
};

// Glyphs of a text as tela_texto should place them: 24 pixels per byte.
std::vector<Celula> celulas(int x, int y, const std::string& txt, Cor cor) {
    std::vector<Celula> v;
    for (size_t k = 0; k < txt.size(); k++)
        v.push_back({x + L * static_cast<int>(k), y, static_cast<unsigned char>(txt[k]), cor});
    return v;
}

// The frame fundo with the cells' ink painted over it, cut at its edges.
Quadro compoe(Quadro q, const std::vector<Celula>& cels) {
    for (const auto& c : cels)
        for (int r = 0; r < A; r++)
            for (int p = 0; p < L; p++) {
                const int x = c.x + p, y = c.y + r;
                if (x < 0 || y < 0 || x >= q.w || y >= q.h) continue;
                if ((fonte_desenho[c.cod][r / 3] >> (7 - p / 3)) & 1)
                    q.px[static_cast<size_t>(y) * q.w + x] = c.cor;
            }
    return q;
}

testing::AssertionResult iguais(const Quadro& obtido, const Quadro& esperado) {
    if (obtido.w != esperado.w || obtido.h != esperado.h || obtido.px.empty())
        return testing::AssertionFailure() << "frame not read back";
    int n = 0;
    std::string primeiros;
    for (int y = 0; y < obtido.h; y++)
        for (int x = 0; x < obtido.w; x++)
            if (obtido.em(x, y) != esperado.em(x, y) && n++ < 5)
                primeiros += " (" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                             tela::to_string(obtido.em(x, y)) + " instead of " +
                             tela::to_string(esperado.em(x, y)) + ";";
    if (n == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << n << " pixels differ, first:" << primeiros;
}

// Two-coloured background, its band crossing the text rows, so untouched
// background shows as either colour.
void pinta_fundo() {
    tela::limpa({40, 60, 80});
    tela_ret(0, 262, 799, 12, 0.2, 0.8, 0.4);
    tela_ret(0, 110, 799, 12, 0.2, 0.8, 0.4);
}

struct Caso {
    const char* nome;
    std::function<void()> desenha;
    std::vector<Celula> esperadas;
};

std::vector<Celula> mais(std::vector<Celula> a, const std::vector<Celula>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Celula> todos_os_codigos() {
    std::vector<Celula> v;
    for (int n = 0; n < 256; n++) v.push_back({16 + L * (n % 32), 10 + A * (n / 32), n, LARANJA});
    return v;
}

// Texts longer than the 16-bit pen reaches: their cells past x = 32767
// would wrap to the left and land over the start (W over A, W over B).
const std::string LONGO = std::string(2726, 'A') + std::string(40, 'W');
const std::string DE_LONGE = std::string(2731, 'B') + std::string(1400, 'W');

const Caso casos[] = {
    {"GameOver", [] { tela_texto(300, 250, "GAME OVER", 1, 1, 1); },
     celulas(300, 250, "GAME OVER", BRANCO)},
    {"ConvertedColour", [] { tela_texto(100, 100, "Ok, 42!", 1.0, 0.5, 0.0); },
     celulas(100, 100, "Ok, 42!", LARANJA)},
    {"Code0DottedOutline", [] { tela_letra(50, 400, 0, 1.0, 0.5, 0.0); },
     {{50, 400, 0, LARANJA}}},
    {"Latin1E9", [] { tela_texto(50, 100, "caf\xE9", 1.0, 0.5, 0.0); },
     celulas(50, 100, "caf\xE9", LARANJA)},
    {"Utf8IsTwoLatin1Glyphs", [] { tela_texto(50, 100, "\xC3\xA9", 1.0, 0.5, 0.0); },
     {{50, 100, 0xC3, LARANJA}, {74, 100, 0xA9, LARANJA}}},
    {"LineFeedIsGlyph10OnTheSameLine", [] { tela_texto(50, 100, "A\nB", 1.0, 0.5, 0.0); },
     {{50, 100, 'A', LARANJA}, {74, 100, 10, LARANJA}, {98, 100, 'B', LARANJA}}},
    {"TabAndCarriageReturnAreGlyphs", [] { tela_texto(50, 100, "\t\r", 1.0, 0.5, 0.0); },
     {{50, 100, 9, LARANJA}, {74, 100, 13, LARANJA}}},
    {"BlankCodesAdvance", [] { tela_texto(50, 250, "A \x7F\x80\x9F\xA0" "B", 1.0, 0.5, 0.0); },
     {{50, 250, 'A', LARANJA}, {50 + 6 * L, 250, 'B', LARANJA}}},
    {"CutAtTheRightEdge", [] { tela_texto(760, 250, "WXYZ", 1.0, 0.5, 0.0); },
     celulas(760, 250, "WXYZ", LARANJA)},
    {"CutAtTheLeftAndBottomEdges", [] { tela_texto(-12, 580, "MM", 1.0, 0.5, 0.0); },
     celulas(-12, 580, "MM", LARANJA)},
    {"LongTextNeverWrapsOverItsStart", [] { tela_texto(100, 250, LONGO.c_str(), 1.0, 0.5, 0.0); },
     celulas(100, 250, LONGO, LARANJA)},
    {"LongTextFromTheFarLeft", [] { tela_texto(-32768, 100, DE_LONGE.c_str(), 1.0, 0.5, 0.0); },
     celulas(-32768, 100, DE_LONGE, LARANJA)},
    {"EmptyStringDrawsNothing", [] { tela_texto(100, 100, "", 1.0, 0.5, 0.0); }, {}},
    {"NullTextDrawsNothing", [] { tela_texto(100, 100, nullptr, 1.0, 0.5, 0.0); }, {}},
    {"SignedCharSelectsHighGlyph", [] { tela_letra(50, 250, static_cast<char>(0xE9), 1.0, 0.5, 0.0); },
     {{50, 250, 0xE9, LARANJA}}},
    {"TwoColoursOfOneChar",
     [] {
         tela_letra(100, 100, 'A', 1.0, 0.0, 0.0);
         tela_letra(130, 100, 'A', 0.0, 1.0, 0.0);
         tela_texto(160, 100, "AA", 0.0, 0.0, 1.0);
     },
     mais({{100, 100, 'A', {255, 0, 0}}, {130, 100, 'A', {0, 255, 0}}},
          celulas(160, 100, "AA", {0, 0, 255}))},
    {"EveryCodeThroughTelaLetra",
     [] {
         for (int n = 0; n < 256; n++)
             tela_letra(16 + L * (n % 32), 10 + A * (n / 32), static_cast<char>(n), 1.0, 0.5, 0.0);
     },
     todos_os_codigos()},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class TextoNaTela : public testing::TestWithParam<Caso> {};

TEST_P(TextoNaTela, MatchesTheDesigns) {
    pinta_fundo();
    const Quadro fundo = tela::le();
    GetParam().desenha();
    EXPECT_TRUE(iguais(tela::le(), compoe(fundo, GetParam().esperadas)));
}

INSTANTIATE_TEST_SUITE_P(Fonte, TextoNaTela, testing::ValuesIn(casos),
                         [](const testing::TestParamInfo<Caso>& i) { return i.param.nome; });

// The "GAME OVER" layout measured on screen, apart from the design data.
TEST(GameOver, InkRowsAndTheSpaceCell) {
    tela::limpa({0, 0, 0});
    tela_texto(300, 250, "GAME OVER", 1, 1, 1);
    const Quadro q = tela::le();
    int x0, y0, x1, y1;
    q.caixa({0, 0, 0}, &x0, &y0, &x1, &y1);
    EXPECT_EQ(y0, 256);
    EXPECT_EQ(y1, 282);
    EXPECT_GE(x0, 300);
    EXPECT_LE(x1, 515);
    for (auto [x, y] : q.diferentes({0, 0, 0})) {
        ASSERT_EQ(q.em(x, y), BRANCO) << "(" << x << ", " << y << ")";
        ASSERT_FALSE(x >= 396 && x <= 419) << "ink in the space cell at (" << x << ", " << y << ")";
    }
    // Each letter has ink in its own cell: the pen advanced 24 per byte.
    for (int k : {0, 1, 2, 3, 5, 6, 7, 8}) {
        bool tem = false;
        for (int x = 300 + L * k; x < 324 + L * k && !tem; x++)
            for (int y = 250; y < 289 && !tem; y++) tem = q.em(x, y) == BRANCO;
        EXPECT_TRUE(tem) << "cell " << k;
    }
}

}  // namespace
