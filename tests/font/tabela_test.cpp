// The font table: the stored layout against the 8 x 13 designs, the glyph
// set, the vertical metrics and the designs that are fixed byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "fonte.h"

namespace {

// Checks two tables against each other and against literal expectations: the stored bytes in
// font24x39 and the designs in fonte_desenho. Small readers turn a glyph, column and row into one
// bit, and the row, column and code-set helpers build on the design reader. The layout tests tie
// the stored table to the designs pixel by pixel, which lets the later tests on blanks, metrics,
// box pieces and fixed designs read the design table alone.
constexpr int GLIFOS = 256;
constexpr int L = 24, A = 39;      // stored cell
constexpr int DL = 8, DA = 13;     // design cell

// Stored pixel (c, r) of glyph n, read by the layout gfxPrimitivesSetFont uses.
bool tinta(int n, int c, int r) {
    // A glyph takes 39 rows of 3 bytes, 117 in all, with the leftmost pixel in the highest bit.
    // For n = 65, c = 9, r = 6 the byte is 7605 + 18 + 1 = 7624 and the bit is 6.
    return (font24x39[117 * n + 3 * r + c / 8] >> (7 - c % 8)) & 1;
}

// Bit 7 is column 0, so 0x18 has ink in columns 3 and 4.
bool desenho(int n, int i, int j) {
    return (fonte_desenho[n][j] >> (7 - i)) & 1;
}

bool linha_com_tinta(int n, int j) { return fonte_desenho[n][j] != 0; }

// A column is spread over 13 bytes, one bit in each, so the rows are tested one by one until ink
// turns up.
bool coluna_com_tinta(int n, int i) {
    for (int j = 0; j < DA; j++)
        if (desenho(n, i, j)) return true;
    return false;
}

// First and last design rows with ink; -1 when the glyph is blank.
int topo(int n) {
    for (int j = 0; j < DA; j++)
        if (linha_com_tinta(n, j)) return j;
    return -1;
}
// Scans upwards from row 12, so a descender such as g gives 12; a blank glyph gives -1, as in
// topo.
int base(int n) {
    for (int j = DA - 1; j >= 0; j--)
        if (linha_com_tinta(n, j)) return j;
    return -1;
}

std::string nome(int n) {
    return "code " + std::to_string(n);
}

// Takes a plain function pointer, so a lambda passed here must capture nothing. Returning the
// whole set lets a test catch both missing and unexpected codes with one comparison.
std::set<int> codigos_onde(bool (*teste)(int)) {
    std::set<int> s;
    for (int n = 0; n < GLIFOS; n++)
        if (teste(n)) s.insert(n);
    return s;
}

TEST(FonteLayout, EveryStoredPixelIsItsDesignPixel) {
    // 256 glyphs of 117 bytes make 29952. A table of another size stops the build before the loops
    // below could index past its end.
    static_assert(sizeof font24x39 == 29952, "256 x 39 x 3 bytes");
    // Dividing by 3 maps a stored pixel to its design pixel: columns 9 to 11 and rows 6 to 8 all
    // come from design pixel (3, 2). The assertion ends the test at the first mismatch instead of
    // reporting up to 239616 of them.
    for (int n = 0; n < GLIFOS; n++)
        for (int r = 0; r < A; r++)
            for (int c = 0; c < L; c++)
                ASSERT_EQ(tinta(n, c, r), desenho(n, c / 3, r / 3))
                    << nome(n) << ", pixel column " << c << ", row " << r;
}

// Literal stored bytes, so the bit order does not rest on tinta() alone.
TEST(FonteLayout, StoredBytesOfKnownDesignRows) {
    struct Caso { int n, j; unsigned char d; std::array<unsigned char, 3> bytes; };
    // Each design bit is written three times: 0x18 is 00011000, which becomes 00000000 01111110
    // 00000000, or 00 7E 00.
    const Caso casos[] = {
        {65, 2, 0x18, {0x00, 0x7E, 0x00}},  // A's apex
        {16, 0, 0xFF, {0xFF, 0xFF, 0xFF}},  // scan line 1
        {2, 0, 0xAA, {0xE3, 0x8E, 0x38}},   // checkerboard
        {2, 1, 0x55, {0x1C, 0x71, 0xC7}},
    };
    for (const auto& k : casos) {
        // Checks the design first, so a changed design is not mistaken for a packing error in the
        // stored bytes.
        ASSERT_EQ(fonte_desenho[k.n][k.j], k.d) << nome(k.n);
        // Design row j fills stored rows 3j to 3j + 2, for example 6 to 8 for j = 2.
        for (int r = 3 * k.j; r < 3 * k.j + 3; r++)
            for (int b = 0; b < 3; b++)
                EXPECT_EQ(font24x39[117 * k.n + 3 * r + b], k.bytes[b])
                    << nome(k.n) << ", stored row " << r << ", byte " << b;
    }
}

TEST(FonteConjunto, ExactlyCode32And127To160AreBlank) {
    // Set equality works both ways: an inked code among these 35 fails, and so does a blank one
    // outside them.
    std::set<int> esperado = {32};
    for (int n = 127; n <= 160; n++) esperado.insert(n);
    EXPECT_EQ(codigos_onde([](int n) { return topo(n) < 0; }), esperado);
}

// Design rows of a group of glyphs: the first and last row with ink and,
// for accented letters, a blank row between the accent and the body.
struct Metrica {
    const char* grupo;
    // Read up to the terminating zero, so code 0 cannot be listed in a group.
    const char* codigos;  // Latin-1
    int topo, base;       // -1: not fixed
    int lacuna;           // blank row below the accent; -1: none
};

// A glyph whose extent differs from its group needs an entry of its own, as Q does for its tail on
// row 11. For accented lowercase, the accent starts on row 2, row 4 is blank and the body runs
// from row 5 to 10.
const Metrica metricas[] = {
    {"digits", "0123456789", 2, 10, -1},
    {"capitals", "ABCDEFGHIJKLMNOPRSTUVWXYZ", 2, 10, -1},
    {"Q and its tail", "Q", 2, 11, -1},
    {"x-height lowercase", "acemnorsuvwxz", 5, 10, -1},
    {"ascenders", "bdfhkl", 2, 10, -1},
    {"i and t", "it", 3, 10, -1},
    {"j", "j", 3, 12, -1},
    {"descenders", "gpqy", 5, 12, -1},
    {"underscore", "_", 11, 11, -1},
    {"punctuation reaching row 11", ".,:;", -1, 11, -1},
    {"grave accent", "`", 1, 2, -1},
    {"accented lowercase", "\xE0\xE1\xE2\xE3\xE4\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                           "\xF1\xF2\xF3\xF4\xF5\xF6\xF9\xFA\xFB\xFC", 2, 10, 4},
    {"accented y", "\xFD\xFF", 2, 12, 4},
    {"a ring", "\xE5", 1, 10, 4},
    {"accented capitals", "\xC0\xC1\xC2\xC3\xC4\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                          "\xD1\xD2\xD3\xD4\xD5\xD6\xD9\xDA\xDB\xDC\xDD", 1, 10, 3},
    {"A ring", "\xC5", 1, 10, -1},
};

TEST(FonteMetricas, RowsOfEachGroup) {
    for (const auto& m : metricas)
        for (const char* p = m.codigos; *p; p++) {
            // Where char is signed, 0xE9 would become -23 and index before the table without this
            // cast.
            const int n = static_cast<unsigned char>(*p);
            SCOPED_TRACE(std::string(m.grupo) + ", " + nome(n));
            if (m.topo >= 0) {
                EXPECT_EQ(topo(n), m.topo);
            }
            // Compared without a guard, unlike topo: a base of -1 would demand a blank glyph, so
            // an entry needs a real bottom row.
            EXPECT_EQ(base(n), m.base);
            if (m.lacuna >= 0) {
                EXPECT_FALSE(linha_com_tinta(n, m.lacuna));
                EXPECT_TRUE(linha_com_tinta(n, m.lacuna + 1)) << "body starts below the gap";
            }
        }
}

TEST(FonteMetricas, OnlyGraphicSymbolsTouchRowZero) {
    // Code 2 is the checkerboard and 16 the top scan line; the others are the box pieces with an
    // upward arm. Pieces 12, 13 and 24 have none and stay out.
    EXPECT_EQ(codigos_onde([](int n) { return linha_com_tinta(n, 0); }),
              (std::set<int>{2, 11, 14, 15, 16, 21, 22, 23, 25}));
}

TEST(FonteMetricas, OnlyGraphicSymbolsAndJTouchColumnSeven) {
    // One-way check: codes 1 to 31 may leave column 7 blank, but other glyphs besides J must. That
    // keeps three stored pixels free at the right of a letter's cell.
    for (int n : codigos_onde([](int k) { return coluna_com_tinta(k, 7); }))
        EXPECT_TRUE((n >= 1 && n <= 31) || n == 'J') << nome(n);
    EXPECT_TRUE(coluna_com_tinta('J', 7));
    for (char c : std::string("MTVWXY")) EXPECT_TRUE(coluna_com_tinta(c, 0)) << c;
}

// Box pieces are built from arms meeting at design column 3, row 6, and
// reaching the cell's edges; the scan lines are full rows.
TEST(FonteGraficos, LinePiecesJoinAtTheCellEdges) {
    // Distinct bits, so a piece's arms combine with | and are tested with &.
    enum { CIMA = 1, BAIXO = 2, ESQ = 4, DIR = 8 };
    const std::pair<int, int> pecas[] = {
        {11, CIMA | ESQ}, {12, BAIXO | ESQ}, {13, BAIXO | DIR}, {14, CIMA | DIR},
        {15, CIMA | BAIXO | ESQ | DIR}, {21, CIMA | BAIXO | DIR}, {22, CIMA | BAIXO | ESQ},
        {23, CIMA | ESQ | DIR}, {24, BAIXO | ESQ | DIR}, {25, CIMA | BAIXO},
    };
    for (auto [n, bracos] : pecas)
        for (int j = 0; j < DA; j++)
            for (int i = 0; i < DL; i++) {
                // Both arms include the meeting point (3, 6). Piece 11 has ink in column 3 on rows
                // 0 to 6 and in row 6 on columns 0 to 3. Comparing all 104 pixels also catches
                // stray ink.
                const bool v = i == 3 && (((bracos & CIMA) && j <= 6) || ((bracos & BAIXO) && j >= 6));
                const bool h = j == 6 && (((bracos & ESQ) && i <= 3) || ((bracos & DIR) && i >= 3));
                EXPECT_EQ(desenho(n, i, j), v || h) << nome(n) << " at (" << i << ", " << j << ")";
            }
    // Codes 16 to 20 have their full line on rows 0, 3, 6, 9 and 12, and the other rows must be
    // empty.
    for (int k = 0; k < 5; k++)
        for (int j = 0; j < DA; j++)
            EXPECT_EQ(fonte_desenho[16 + k][j], j == 3 * k ? 0xFF : 0x00) << nome(16 + k) << " row " << j;
}

TEST(FonteDesenhos, ListedDesignsByteForByte) {
    // n is an int so that codes above 127, such as 0xE9, stay positive as an index.
    struct Caso { int n; std::array<unsigned char, 13> d; };
    const Caso casos[] = {
        {'0', {0x00, 0x00, 0x18, 0x24, 0x42, 0x42, 0x42, 0x42, 0x42, 0x24, 0x18, 0x00, 0x00}},
        {'1', {0x00, 0x00, 0x10, 0x30, 0x50, 0x10, 0x10, 0x10, 0x10, 0x10, 0x7C, 0x00, 0x00}},
        {'2', {0x00, 0x00, 0x3C, 0x42, 0x42, 0x02, 0x04, 0x18, 0x20, 0x40, 0x7E, 0x00, 0x00}},
        {'3', {0x00, 0x00, 0x7E, 0x02, 0x04, 0x08, 0x1C, 0x02, 0x02, 0x42, 0x3C, 0x00, 0x00}},
        {'4', {0x00, 0x00, 0x04, 0x0C, 0x14, 0x24, 0x44, 0x44, 0x7E, 0x04, 0x04, 0x00, 0x00}},
        {'5', {0x00, 0x00, 0x7E, 0x40, 0x40, 0x5C, 0x62, 0x02, 0x02, 0x42, 0x3C, 0x00, 0x00}},
        {'6', {0x00, 0x00, 0x1C, 0x20, 0x40, 0x40, 0x5C, 0x62, 0x42, 0x42, 0x3C, 0x00, 0x00}},
        {'7', {0x00, 0x00, 0x7E, 0x02, 0x04, 0x08, 0x08, 0x10, 0x10, 0x20, 0x20, 0x00, 0x00}},
        {'8', {0x00, 0x00, 0x3C, 0x42, 0x42, 0x42, 0x3C, 0x42, 0x42, 0x42, 0x3C, 0x00, 0x00}},
        {'9', {0x00, 0x00, 0x3C, 0x42, 0x42, 0x46, 0x3A, 0x02, 0x02, 0x04, 0x38, 0x00, 0x00}},
        {'A', {0x00, 0x00, 0x18, 0x24, 0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00, 0x00}},
        {'E', {0x00, 0x00, 0x7E, 0x40, 0x40, 0x40, 0x78, 0x40, 0x40, 0x40, 0x7E, 0x00, 0x00}},
        {'G', {0x00, 0x00, 0x3C, 0x42, 0x40, 0x40, 0x40, 0x4E, 0x42, 0x46, 0x3A, 0x00, 0x00}},
        {'M', {0x00, 0x00, 0x82, 0x82, 0xC6, 0xAA, 0x92, 0x92, 0x82, 0x82, 0x82, 0x00, 0x00}},
        {'O', {0x00, 0x00, 0x3C, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x3C, 0x00, 0x00}},
        {'R', {0x00, 0x00, 0x7C, 0x42, 0x42, 0x42, 0x7C, 0x50, 0x48, 0x44, 0x42, 0x00, 0x00}},
        {'V', {0x00, 0x00, 0x82, 0x82, 0x44, 0x44, 0x44, 0x28, 0x28, 0x28, 0x10, 0x00, 0x00}},
        {'g', {0x00, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x44, 0x44, 0x38, 0x40, 0x3C, 0x42, 0x3C}},
        {0xE9, {0x00, 0x00, 0x08, 0x10, 0x00, 0x3C, 0x42, 0x7E, 0x40, 0x42, 0x3C, 0x00, 0x00}},
        {0, {0x00, 0x00, 0xAA, 0x00, 0x82, 0x00, 0x82, 0x00, 0x82, 0x00, 0xAA, 0x00, 0x00}},
        {1, {0x00, 0x00, 0x00, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00, 0x00, 0x00}},
        {2, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
        {10, {0x00, 0x00, 0x88, 0x88, 0x50, 0x50, 0x2E, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00}},
        {25, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
    };
    for (const auto& k : casos) {
        // Copied into an array so that the 13 rows are compared at once and a failure prints both
        // designs whole.
        std::array<unsigned char, 13> obtido;
        for (int j = 0; j < DA; j++) obtido[j] = fonte_desenho[k.n][j];
        EXPECT_EQ(obtido, k.d) << nome(k.n);
    }
}

}  // namespace
