// imagem.h -- gui-captura's pictures: PNG read and write, and the
// comparison of shots with their references, with a difference image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace imagem {

struct Imagem {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // w * h * 4
    const uint8_t* px(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    uint8_t* px(int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Reads a PNG as RGBA. Its header is read first: a picture that is not
// w_esperado x h_esperado (when they are above 0) is not decoded, and
// *porque says its size. False with the cause in *porque.
bool le_png(const std::string& caminho, Imagem* im, std::string* porque, int w_esperado = 0, int h_esperado = 0);

// The size a PNG's header gives; false with the cause in *porque.
bool tamanho_png(const std::string& caminho, int* w, int* h, std::string* porque);

// Writes im as an RGB PNG; false with the cause in *porque, and no file left.
bool escreve_png(const std::string& caminho, const Imagem& im, std::string* porque);

// What compara needs to know.
struct Comparacao {
    std::string saida, esperado;  // the shots' folder, the references' folder
    std::string mascara;          // a mask for every shot, or ""
    int tolerancia = 0;           // largest difference per channel still equal
};

// Compares each shot saida/NAME.png with esperado/NAME.png; writes
// NAME.diff.png where they differ (red: differs, blue: masked). Reports a
// line per shot, and a reference no shot made. True when all match.
bool compara(const Comparacao& c, const std::vector<std::string>& nomes);

}  // namespace imagem
