// Frames: read back from the framework's renderer, and their boxes.
#include "tela.h"

#include <SDL.h>

#include <cstdio>

namespace tela {

std::string to_string(const Cor& c) {
    // The longest text, "(255, 255, 255)", is 15 characters, so it fits.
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
    // Without tela:: the name would find this member, which hides the free function.
    const Caixa k = tela::caixa(*this, [&](Cor c) { return c != fundo; });
    *x0 = k.x0;
    *y0 = k.y0;
    *x1 = k.x1;
    *y1 = k.y1;
}

Caixa caixa(const Quadro& q, const std::function<bool(Cor)>& e, int y0, int y1) {
    Caixa k;
    // On an empty picture this gives -1, so the loop never runs and the box stays all -1.
    if (y1 < 0 || y1 >= q.h) y1 = q.h - 1;
    for (int y = y0 < 0 ? 0 : y0; y <= y1; y++)
        for (int x = 0; x < q.w; x++) {
            if (!e(q.em(x, y))) continue;
            if (k.x0 < 0 || x < k.x0) k.x0 = x;
            // Rows come in ascending order, so the first hit fixes y0 and the latest is y1;
            // columns need a true minimum and maximum. Hits at (5, 2) and (3, 4) give 3, 2, 5, 4.
            if (k.y0 < 0) k.y0 = y;
            if (x > k.x1) k.x1 = x;
            k.y1 = y;
        }
    return k;
}

Caixa caixa_de(const Quadro& q, Cor c, int y0, int y1) {
    return caixa(q, [&](Cor p) { return p == c; }, y0, y1);
}

SDL_Renderer* renderer() {
    // SDL numbers windows from 1; the first one with a renderer wins.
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
        // The size was already filled in; zeroing it keeps w and h in step with the empty px.
        q.w = q.h = 0;
        return q;
    }
    q.px.reserve(raw.size());
    // Shifts act on the packed value, so byte order doesn't matter: 0xFF102030 becomes (16, 32,
    // 48).
    for (Uint32 p : raw)
        q.px.push_back({static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                        static_cast<uint8_t>(p)});
    return q;
}

// Leaves c as the renderer's draw colour.
void limpa(Cor c) {
    SDL_Renderer* r = renderer();
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
    SDL_RenderClear(r);
}

}  // namespace tela
