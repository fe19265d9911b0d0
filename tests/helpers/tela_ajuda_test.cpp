// gui_ajuda.h's text helpers drawing through the real framework, read back
// pixel for pixel: centred text is the mirror image of itself about its
// centre column, and converted UTF-8 draws the Latin-1 glyphs.
#include <gtest/gtest.h>

#include <climits>
#include <gui.h>
#include <gui_ajuda.h>

#include <string>

#include "fonte_desenhos.h"
#include "tela.h"

namespace {

using tela::Cor;
using tela::Quadro;

constexpr Cor PRETO = {0, 0, 0};

// A glyph whose 8 x 13 design is its own mirror image, so that its 24-pixel
// cell is symmetric about the cell's middle.
bool simetrico(unsigned char c) {
    for (int r = 0; r < 13; r++) {
        const unsigned v = fonte_desenho[c][r];
        unsigned m = 0;
        for (int i = 0; i < 8; i++) m |= ((v >> i) & 1u) << (7 - i);
        if (m != v) return false;
    }
    return true;
}

Quadro desenha(int cx, int y, const char* txt) {
    tela::limpa(PRETO);
    ajuda_texto_centrado(cx, y, txt, 1.0, 1.0, 1.0);
    return tela::le();
}

// Palindromes of symmetric glyphs, odd and even in length, about even and
// odd columns, and across the window's left edge: each picture must be its
// own mirror about the line between columns cx - 1 and cx.
TEST(TextoCentrado, EspelhoDeSiMesmo) {
    std::string sim;
    for (int c = 33; c < 127; c++)
        if (simetrico(static_cast<unsigned char>(c))) sim += static_cast<char>(c);
    ASSERT_GE(sim.size(), 3u) << "the font has no symmetric glyphs to test with";
    const std::string a(1, sim[0]), b(1, sim[1]), c(1, sim[2]), t = sim.substr(0, 8);
    struct Caso {
        int cx, y;
        std::string txt;
    };
    const Caso casos[] = {
        {400, 100, a}, {401, 100, a}, {400, 200, a + b + a}, {333, 300, b + c + c + b},
        {400, 500, t + std::string(t.rbegin(), t.rend())}, {12, 50, a + b + a},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE("\"" + k.txt + "\" at " + std::to_string(k.cx));
        const Quadro q = desenha(k.cx, k.y, k.txt.c_str());
        ASSERT_FALSE(q.px.empty());
        const int meia = 12 * static_cast<int>(k.txt.size());
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        q.caixa(PRETO, &x0, &y0, &x1, &y1);
        ASSERT_GE(x0, 0) << "nothing drawn";
        EXPECT_GE(x0, k.cx - meia);
        EXPECT_LE(x1, k.cx + meia - 1);
        EXPECT_GE(y0, k.y);
        EXPECT_LE(y1, k.y + 38);
        int diferentes = 0;
        for (int y = 0; y < q.h; y++)
            for (int d = 0; d < meia; d++) {
                const int esq = k.cx - 1 - d, dir = k.cx + d;
                if (esq < 0) break;  // cut at the window's edge
                diferentes += q.em(esq, y) != q.em(dir, y);
            }
        EXPECT_EQ(diferentes, 0) << "pixels that differ from their mirror image";
    }
}

// At the ends of int the start is still cx - 12n, taken modulo 2^16 as the
// framework takes every coordinate: the picture of tela_texto at that x.
// INT_MIN is 0 modulo 2^16 and INT_MAX is -1.
TEST(TextoCentrado, NosExtremosDoInt) {
    struct Caso {
        int cx;
        const char* txt;
        int x;  // where tela_texto draws the same picture
    };
    const Caso casos[] = {
        {INT_MIN, "AB", -24}, {INT_MAX, "AB", -25}, {INT_MIN + 400, "GAME", 352}, {INT_MAX - 65535 + 400, "OK", 376},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::to_string(k.cx) + " \"" + k.txt + "\"");
        const Quadro q = desenha(k.cx, 100, k.txt);
        tela::limpa(PRETO);
        tela_texto(k.x, 100, k.txt, 1.0, 1.0, 1.0);
        const Quadro direto = tela::le();
        ASSERT_FALSE(direto.diferentes(PRETO).empty());
        EXPECT_TRUE(q.px == direto.px);
    }
}

TEST(TextoCentrado, NuloNaoDesenha) {
    const Quadro q = desenha(400, 300, nullptr);
    ASSERT_FALSE(q.px.empty());
    EXPECT_TRUE(q.diferentes(PRETO).empty());
}

// A UTF-8 text converted draws as the same text written in Latin-1; what has
// no Latin-1 code, and what is not UTF-8, draws as the question mark.
TEST(Utf8, DesenhaOsGlifosLatin1) {
    struct Caso {
        const char* utf8;
        const char* latin1;
    };
    const Caso casos[] = {
        {"A\xc3\xa7\xc3\xa3o \xc3\xa9 \xc2\xbf\xc3\xbf", "A\xe7\xe3o \xe9 \xbf\xff"},
        {"5 \xe2\x82\xac \xf0\x9f\x98\x80 \xc3", "5 ? ? ?"},
    };
    for (const auto& c : casos) {
        char buf[64];
        ajuda_utf8_para_latin1(buf, sizeof buf, c.utf8);
        tela::limpa(PRETO);
        tela_texto(10, 10, buf, 1.0, 1.0, 1.0);
        const Quadro convertido = tela::le();
        tela::limpa(PRETO);
        tela_texto(10, 10, c.latin1, 1.0, 1.0, 1.0);
        const Quadro direto = tela::le();
        ASSERT_FALSE(direto.diferentes(PRETO).empty());
        EXPECT_TRUE(convertido.px == direto.px) << c.latin1;
    }
}

}  // namespace
