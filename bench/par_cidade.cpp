// The desktop peer: Skyrazer's own game code (game/main.cpp) over plain
// SDL2 and nothing else, the way a program written straight on SDL's
// renderer would draw the same picture: a box is one SDL_RenderFillRect, a
// roof one SDL_RenderGeometry triangle, a text one SDL_RenderCopy per glyph
// from glyph textures made once from the same font. Its own loop does what
// the framework's does each frame (events, tick, clear, draw, present, 1 ms
// sleep), with the same window and renderer flags; it starts only video,
// events and the timer and opens no audio. Built with PAR_SOM=1 it starts
// every subsystem and opens the audio device as the framework does, so
// that what those fixed choices cost can be set apart. Run with
// bench/marcas.cpp preloaded, it plays the same frames as the game.
#include <SDL.h>
#include <gui.h>
#if PAR_SOM
#include <SDL_mixer.h>
#endif

#include <cstdio>

#include "../framework/fonte.h"

namespace {

constexpr int GLIFO_L = 24;
constexpr int GLIFO_A = 39;

SDL_Renderer* ren = nullptr;
SDL_Texture* glifos[FONTE_GLIFOS] = {};
int fim = 0;

Uint8 canal(double c) {
    const double p = c * 255.0;
    if (!(p > -2147483649.0 && p < 2147483648.0)) return 0;
    return static_cast<Uint8>(static_cast<Uint32>(static_cast<Sint32>(p)) & 0xFFu);
}

// White ink on transparent pixels, tinted per call with the colour mod.
SDL_Texture* glifo(unsigned char c) {
    if (glifos[c] != nullptr) return glifos[c];
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, GLIFO_L, GLIFO_A, 32, SDL_PIXELFORMAT_RGBA8888);
    if (s == nullptr) return nullptr;
    const unsigned char* bits = font24x39 + c * FONTE_BYTES_GLIFO;
    for (int y = 0; y < GLIFO_A; y++) {
        Uint32* linha = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < GLIFO_L; x++)
            linha[x] = (bits[y * FONTE_BYTES_LINHA + x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0u;
    }
    glifos[c] = SDL_CreateTextureFromSurface(ren, s);
    SDL_FreeSurface(s);
    if (glifos[c] != nullptr) SDL_SetTextureBlendMode(glifos[c], SDL_BLENDMODE_BLEND);
    return glifos[c];
}

}  // namespace

void tela_ret(int x, int y, int larg, int alt, double r, double g, double b) {
    SDL_Rect q = {larg < 0 ? x + larg : x, alt < 0 ? y + alt : y, SDL_abs(larg) + 1, SDL_abs(alt) + 1};
    SDL_SetRenderDrawColor(ren, canal(r), canal(g), canal(b), 255);
    SDL_RenderFillRect(ren, &q);
}

void tela_triang(int x1, int y1, int x2, int y2, int x3, int y3, double r, double g, double b) {
    const SDL_Color c = {canal(r), canal(g), canal(b), 255};
    const SDL_Vertex v[3] = {{{x1 + 0.5f, y1 + 0.5f}, c, {0, 0}},
                             {{x2 + 0.5f, y2 + 0.5f}, c, {0, 0}},
                             {{x3 + 0.5f, y3 + 0.5f}, c, {0, 0}}};
    SDL_RenderGeometry(ren, nullptr, v, 3, nullptr, 0);
}

void tela_texto(int x, int y, String txt, double r, double g, double b) {
    for (; *txt != '\0'; txt++, x += GLIFO_L) {
        SDL_Texture* t = glifo(static_cast<unsigned char>(*txt));
        if (t == nullptr) continue;
        SDL_SetTextureColorMod(t, canal(r), canal(g), canal(b));
        const SDL_Rect d = {x, y, GLIFO_L, GLIFO_A};
        SDL_RenderCopy(ren, t, nullptr, &d);
    }
}

void gui_quit() {
    fim = 1;
}

int main(int, char**) {
#if PAR_SOM
    constexpr Uint32 SUBSISTEMAS = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO |
                                   SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC |
                                   SDL_INIT_GAMECONTROLLER;
#else
    constexpr Uint32 SUBSISTEMAS = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
#endif
    if (SDL_Init(SUBSISTEMAS) != 0) {
        std::printf("SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
#if PAR_SOM
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) < 0) {
        std::printf("Mix_OpenAudio: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
#endif
    String titulo = nullptr;
    int largura = 0, altura = 0;
    gui_init(&titulo, &largura, &altura);
    SDL_Window* win = SDL_CreateWindow(titulo, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       largura, altura, SDL_WINDOW_SHOWN);
    if (win != nullptr)
        ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (ren == nullptr) {
        std::printf("window or renderer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    Uint32 t1 = SDL_GetTicks();
    while (!fim) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                fim = 1;
            else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
                gui_tecla(SDL_GetKeyName(e.key.keysym.sym), e.type == SDL_KEYUP);
        }
        const Uint32 t2 = SDL_GetTicks();
        gui_tique(static_cast<Sint32>(t2 - t1) / 1000.0);
        t1 = t2;
        SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
        SDL_RenderClear(ren);
        gui_desenhar();
        SDL_RenderPresent(ren);
        SDL_Delay(1);
    }
#if PAR_SOM
    Mix_Quit();
#endif
    SDL_Quit();
    return 0;
}
