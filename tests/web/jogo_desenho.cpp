// A still picture made of every drawing call and all 256 glyphs, with no
// rand, so the browser's pixels can be held against the desktop's. It draws
// the same frame every time. On the desktop, at the third frame it reads
// the frame back into the PPM file named by JOGO_DESENHO_PPM and ends; in
// the browser it counts its frames in Module.quadros, the seconds it was
// given in Module.tempo and the longest tick in Module.dtMax, and the
// page's canvas is read.
#include <SDL.h>
#include <gui.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

constexpr int LARGURA = 800, ALTURA = 600;
constexpr int CELULA_L = 24, CELULA_A = 39;  // glyph cell, pixels
constexpr int COLUNAS = 32;                  // glyphs per row
constexpr int QUADRO_LIDO = 3;               // the frame read back

int quadros = 0;

// The picture: glyphs 0 .. 255 in eight rows, a text, then every shape
// with colours that exercise the 0 .. 1 to 0 .. 255 conversion.
void desenha() {
    for (int c = 0; c < 256; c++) {
        const double t = c / 255.0;
        tela_letra(8 + (c % COLUNAS) * CELULA_L, 4 + (c / COLUNAS) * CELULA_A,
                   static_cast<char>(c), 1 - t, 0.5 + t / 2, t);
    }
    tela_texto(8, 320, "Skyrazer 0123456789 {gui} ~!?", 0.9, 0.9, 0.3);
    tela_ret(10, 370, 100, 60, 0.2, 0.4, 1);
    tela_ret(130, 370, 1, 1, 1, 1, 1);
    tela_ret(140, 370, 0, 50, 0.5, 0.25, 0.125);
    tela_ret(790, 380, 40, 30, 1, 0, 0.5);      // past the right edge
    tela_ret(-10, 440, 40, 20, 0.3, 0.9, 0.3);  // past the left edge
    tela_elipse(250, 420, 60, 30, 1, 0.5, 0);
    tela_elipse(360, 420, 20, 45, 0.1, 0.7, 0.7);
    tela_elipse(420, 400, 0, 0, 1, 1, 1);
    tela_circ(500, 420, 35, 0.6, 0.2, 0.8);
    tela_circ(560, 400, 3, 1, 1, 0);
    tela_triang(600, 380, 700, 470, 580, 460, 0.95, 0.6, 0.1);
    tela_triang(710, 470, 790, 380, 760, 470, 0.2, 0.8, 0.4);
    tela_triang(20, 590, 300, 490, 320, 595, 0.45, 0.45, 0.9);
    tela_triang(400, 500, 400, 500, 400, 500, 1, 1, 1);  // a single point
    tela_triang(420, 500, 520, 500, 470, 500, 1, 0.3, 0.3);  // flat
    tela_letra(560, 520, 'A', 1, 1, 1);
    tela_texto(600, 520, "Ola", 0, 1, 1);
    tela_texto(780, 560, "ZZ", 1, 1, 1);  // cut by the right edge
}

#ifndef __EMSCRIPTEN__
// The current frame as binary PPM.
void grava(const char* caminho) {
    SDL_Renderer* ren = SDL_GetRenderer(SDL_GetWindowFromID(1));
    std::vector<unsigned char> px(static_cast<size_t>(LARGURA) * ALTURA * 3);
    if (ren == nullptr ||
        SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_RGB24, px.data(), LARGURA * 3) != 0) {
        std::fprintf(stderr, "jogo_desenho: reading the frame back failed: %s\n", SDL_GetError());
        std::exit(1);
    }
    FILE* f = std::fopen(caminho, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "jogo_desenho: cannot write %s\n", caminho);
        std::exit(1);
    }
    std::fprintf(f, "P6\n%d %d\n255\n", LARGURA, ALTURA);
    std::fwrite(px.data(), 1, px.size(), f);
    std::fclose(f);
}
#endif

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "jogo_desenho";
    *largura = LARGURA;
    *altura = ALTURA;
}

void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double dt) {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        Module.tempo = (Module.tempo || 0) + $0;
        Module.dtMax = Math.max(Module.dtMax || 0, $0);
    }, dt);
#else
    (void)dt;
#endif
}

void gui_desenhar() {
    desenha();
    quadros++;
#ifdef __EMSCRIPTEN__
    EM_ASM({ Module.quadros = $0; }, quadros);
#else
    if (quadros == QUADRO_LIDO) {
        const char* ppm = std::getenv("JOGO_DESENHO_PPM");
        if (ppm != nullptr) grava(ppm);
        gui_quit();
    }
#endif
}
