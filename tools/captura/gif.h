// gif.h -- gui-captura's animated GIF, built picture by picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "imagem.h"

namespace gif {

// An animated GIF built frame by frame: each picture stores only the
// rectangle that changed, with its own palette (exact up to 256 colours,
// else 3-3-2 bits), LZW-coded.
struct Gif {
    using Imagem = imagem::Imagem;
    std::vector<uint8_t> dados;
    Imagem anterior;
    int atraso_cs = 10;  // hundredths of a second per picture

    // Bytes appended to dados.
    void anexa(const uint8_t* p, size_t n);
    void anexa(std::initializer_list<uint8_t> b);

    // v as two bytes, little-endian.
    void u16(int v);

    // The header of a w x h GIF that loops for ever, with no global palette.
    void inicio(int w, int h);

    // The picture's palette indices, LZW-coded in sub-blocks.
    void lzw(const std::vector<uint8_t>& idx, int bits_min);

    // Adds im as the next picture (the first one starts the GIF).
    void quadro(const Imagem& im);

    // Ends the GIF and writes it; false with the cause in *porque, and no
    // file left.
    bool grava(const std::string& caminho, std::string* porque);
};

}  // namespace gif
