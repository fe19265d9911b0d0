/*
 * fonte.h -- font24x39, the framework's bitmap font, for gfxPrimitivesSetFont.
 *
 * 256 glyphs in code order, 117 bytes each: 39 rows of 3 bytes, the most
 * significant bit of a row's first byte its leftmost pixel, a set bit ink.
 * Every glyph is its 8 x 13 design in fonte_desenhos.h magnified three times
 * both ways: design pixel (i, j) becomes pixels 3i..3i+2 of rows 3j..3j+2.
 * The bytes are worked out from the designs at compile time.
 *
 * Included by gui.cpp alone; everything here has internal linkage.
 */
#ifndef FONTE_H
#define FONTE_H

#include "fonte_desenhos.h"

// Stored cell: 24 pixels in 3 bytes per row, 39 rows; 117 bytes per glyph.
static constexpr int FONTE_BYTES_LINHA = 3;
static constexpr int FONTE_LINHAS = 39;
static constexpr int FONTE_BYTES_GLIFO = FONTE_BYTES_LINHA * FONTE_LINHAS;
static constexpr int FONTE_GLIFOS = 256;

// Stored byte b (0 to 2) of a row of design byte d: pixel column c comes
// from design column c / 3, so each design bit is repeated three times.
static constexpr unsigned char fonte_amplia(unsigned char d, int b) {
    unsigned v = 0;
    for (int c = 8 * b; c < 8 * b + 8; c++)
        v = (v << 1) | ((d >> (7 - c / 3)) & 1u);
    return static_cast<unsigned char>(v);
}

// The initialiser lists every byte: a stored row, a design row's three
// stored rows, a glyph's thirteen design rows, sixteen glyphs at a time.
#define FONTE_LINHA(n, j) \
    fonte_amplia(fonte_desenho[n][j], 0), fonte_amplia(fonte_desenho[n][j], 1), \
    fonte_amplia(fonte_desenho[n][j], 2)
#define FONTE_TRES(n, j) FONTE_LINHA(n, j), FONTE_LINHA(n, j), FONTE_LINHA(n, j)
#define FONTE_GLIFO(n)                                                          \
    FONTE_TRES(n, 0), FONTE_TRES(n, 1), FONTE_TRES(n, 2), FONTE_TRES(n, 3),     \
    FONTE_TRES(n, 4), FONTE_TRES(n, 5), FONTE_TRES(n, 6), FONTE_TRES(n, 7),     \
    FONTE_TRES(n, 8), FONTE_TRES(n, 9), FONTE_TRES(n, 10), FONTE_TRES(n, 11),   \
    FONTE_TRES(n, 12)
#define FONTE_4(n) FONTE_GLIFO(n), FONTE_GLIFO(n + 1), FONTE_GLIFO(n + 2), FONTE_GLIFO(n + 3)
#define FONTE_16(n) FONTE_4(n), FONTE_4(n + 4), FONTE_4(n + 8), FONTE_4(n + 12)

static constexpr unsigned char font24x39[] = {
    FONTE_16(0),   FONTE_16(16),  FONTE_16(32),  FONTE_16(48),
    FONTE_16(64),  FONTE_16(80),  FONTE_16(96),  FONTE_16(112),
    FONTE_16(128), FONTE_16(144), FONTE_16(160), FONTE_16(176),
    FONTE_16(192), FONTE_16(208), FONTE_16(224), FONTE_16(240),
};

#undef FONTE_16
#undef FONTE_4
#undef FONTE_GLIFO
#undef FONTE_TRES
#undef FONTE_LINHA

static_assert(sizeof font24x39 == FONTE_GLIFOS * FONTE_BYTES_GLIFO, "256 glyphs of 117 bytes");

#endif
