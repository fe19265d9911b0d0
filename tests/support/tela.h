// Pictures: a frame as RGB pixels, read back from the framework's renderer
// (from inside gui_desenhar) or from a PNG file, and the bounding box of
// the pixels a predicate picks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Renderer;

namespace tela {

struct Cor {
    uint8_t r, g, b;
    bool operator==(const Cor& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Cor& o) const { return !(*this == o); }
};
std::string to_string(const Cor& c);

// The whole render target at one moment, row-major.
struct Quadro {
    int w = 0, h = 0;
    std::vector<Cor> px;
    Cor em(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    // Pixels whose colour differs from fundo, as (x, y) pairs in row order.
    std::vector<std::pair<int, int>> diferentes(Cor fundo) const;
    // Bounding box of the pixels differing from fundo; all -1 when none.
    void caixa(Cor fundo, int* x0, int* y0, int* x1, int* y1) const;
    bool operator==(const Quadro& o) const { return w == o.w && h == o.h && px == o.px; }
    bool operator!=(const Quadro& o) const { return !(*this == o); }
};

// A bounding box, corners included; all -1 when empty.
struct Caixa {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    bool vazia() const { return x0 < 0; }
    int largura() const { return vazia() ? 0 : x1 - x0 + 1; }
    int altura() const { return vazia() ? 0 : y1 - y0 + 1; }
};

// Bounding box of the pixels of q in rows y0 to y1 (the last row when y1
// is -1) for which e holds.
Caixa caixa(const Quadro& q, const std::function<bool(Cor)>& e, int y0 = 0, int y1 = -1);
// The same for the pixels of exactly the colour c.
Caixa caixa_de(const Quadro& q, Cor c, int y0 = 0, int y1 = -1);

// A PNG file as opaque RGB (alpha dropped); empty (w == 0) when it cannot
// be read, with the reason in *porque when given.
Quadro le_png(const std::string& caminho, std::string* porque = nullptr);
// Writes q as an opaque RGB PNG file; false when it cannot.
bool grava_png(const std::string& caminho, const Quadro& q);

SDL_Renderer* renderer();          // the framework's renderer, found via the window
Quadro le();                       // read back the current frame
void limpa(Cor c);                 // clear the current frame to c (opaque)

}  // namespace tela
