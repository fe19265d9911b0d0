// Reading back what the framework painted, from inside gui_desenhar.
#pragma once
#include <cstdint>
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
};

SDL_Renderer* renderer();          // the framework's renderer, found via the window
Quadro le();                       // read back the current frame
void limpa(Cor c);                 // clear the current frame to c (opaque)

}  // namespace tela
