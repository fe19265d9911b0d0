#include "tela.h"

#include <SDL.h>

#include <cstdio>

namespace tela {

std::string to_string(const Cor& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(%d, %d, %d)", c.r, c.g, c.b);
    return buf;
}

std::vector<std::pair<int, int>> Quadro::diferentes(Cor fundo) const {
    std::vector<std::pair<int, int>> v;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (em(x, y) != fundo) v.emplace_back(x, y);
    return v;
}

void Quadro::caixa(Cor fundo, int* x0, int* y0, int* x1, int* y1) const {
    *x0 = *y0 = *x1 = *y1 = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (em(x, y) == fundo) continue;
            if (*x0 < 0 || x < *x0) *x0 = x;
            if (*y0 < 0) *y0 = y;
            if (x > *x1) *x1 = x;
            *y1 = y;
        }
}

SDL_Renderer* renderer() {
    for (Uint32 id = 1; id < 64; id++)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            if (SDL_Renderer* r = SDL_GetRenderer(w)) return r;
    return nullptr;
}

Quadro le() {
    Quadro q;
    SDL_Renderer* r = renderer();
    if (r == nullptr || SDL_GetRendererOutputSize(r, &q.w, &q.h) != 0) return q;
    std::vector<Uint32> raw(static_cast<size_t>(q.w) * q.h);
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, raw.data(), q.w * 4) != 0) {
        q.w = q.h = 0;
        return q;
    }
    q.px.reserve(raw.size());
    for (Uint32 p : raw)
        q.px.push_back({static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                        static_cast<uint8_t>(p)});
    return q;
}

void limpa(Cor c) {
    SDL_Renderer* r = renderer();
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
    SDL_RenderClear(r);
}

}  // namespace tela
