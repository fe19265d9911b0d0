// The recorder of the tests. Preloaded into a program (LD_PRELOAD; see
// espiao.h), it records every call the program itself makes to the SDL,
// SDL_mixer and SDL2_gfx entry points below, with arguments and results,
// and passes it on to the real library. Calls the libraries make among
// themselves are not recorded. One line per call, "espiao NAME ARGS",
// followed by " -> RESULT" where there is one; pointers as %p ("(nil)" for
// null); a call that failed is followed by "espiao erro <SDL_GetError()>".
//
//   ESPIAO_REGISTRO=path     the lines go to this file (appended), not to
//                            standard error
//   ESPIAO_FALHA=Name        the start-up call Name fails without running:
//                            SDL_Init, Mix_OpenAudio, SDL_GetDisplayBounds,
//                            SDL_CreateWindow or SDL_CreateRenderer
//   ESPIAO_TELA=x,y,w,h      SDL_GetDisplayBounds reports these bounds
//   ESPIAO_MANTEM_BIBLIOTECAS=1  dlclose does nothing: libraries that SDL
//                            loads and unloads stay mapped, so a leak checker
//                            at exit still sees the memory they hold and can
//                            name their frames
//
// Programs the recorded one starts (a sanitizer's symbolizer, say) run
// without it.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "executavel.h"

namespace {

// Where the lines go: the file named by ESPIAO_REGISTRO, or standard error.
int destino = 2;

__attribute__((constructor)) void inicia() {
    executavel::contem(nullptr);
    if (const char* caminho = getenv("ESPIAO_REGISTRO"))
        destino = open(caminho, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    unsetenv("LD_PRELOAD");
}

void anota(const char* fmt, ...) {
    if (destino < 0) return;
    char linha[2048] = "espiao ";
    va_list ap;
    va_start(ap, fmt);
    const size_t n = strlen(linha);
    vsnprintf(linha + n, sizeof linha - n - 1, fmt, ap);
    va_end(ap);
    strcat(linha, "\n");
    // One write per line keeps lines whole next to the program's own output.
    ssize_t r = write(destino, linha, strlen(linha));
    (void)r;
}

void anota_erro() { anota("erro %s", SDL_GetError()); }

bool forjada(const char* nome) {
    const char* f = getenv("ESPIAO_FALHA");
    if (f == nullptr || strcmp(f, nome) != 0) return false;
    SDL_SetError("falha simulada de %s", nome);
    return true;
}

template <typename F>
F proximo(const char* nome) {
    void* p = dlsym(RTLD_NEXT, nome);
    if (p == nullptr) {
        fprintf(stderr, "espiao: %s not found\n", nome);
        abort();
    }
    return reinterpret_cast<F>(p);
}

}  // namespace

#define REAL(nome) static auto real = proximo<decltype(&nome)>(#nome)
#define DO_PROGRAMA executavel::contem(__builtin_return_address(0))

extern "C" {

int SDL_Init(Uint32 flags) {
    REAL(SDL_Init);
    const bool p = DO_PROGRAMA;
    const int r = forjada("SDL_Init") ? -1 : real(flags);
    if (p) {
        anota("SDL_Init 0x%x -> %d", flags, r);
        if (r != 0) anota_erro();
    }
    return r;
}

int Mix_OpenAudio(int freq, Uint16 formato, int canais, int bloco) {
    REAL(Mix_OpenAudio);
    const bool p = DO_PROGRAMA;
    const int r = forjada("Mix_OpenAudio") ? -1 : real(freq, formato, canais, bloco);
    if (p) {
        anota("Mix_OpenAudio %d 0x%x %d %d -> %d", freq, formato, canais, bloco, r);
        if (r < 0) anota_erro();
    }
    return r;
}

int SDL_GetDisplayBounds(int tela, SDL_Rect* rect) {
    REAL(SDL_GetDisplayBounds);
    const bool p = DO_PROGRAMA;
    int r = forjada("SDL_GetDisplayBounds") ? -1 : real(tela, rect);
    if (r == 0)
        if (const char* t = getenv("ESPIAO_TELA"))
            sscanf(t, "%d,%d,%d,%d", &rect->x, &rect->y, &rect->w, &rect->h);
    if (p) {
        if (r == 0)
            anota("SDL_GetDisplayBounds %d -> %d %d,%d,%d,%d", tela, r, rect->x, rect->y,
                  rect->w, rect->h);
        else
            anota("SDL_GetDisplayBounds %d -> %d", tela, r);
        if (r != 0) anota_erro();
    }
    return r;
}

SDL_Window* SDL_CreateWindow(const char* titulo, int x, int y, int w, int h, Uint32 flags) {
    REAL(SDL_CreateWindow);
    const bool p = DO_PROGRAMA;
    SDL_Window* r = forjada("SDL_CreateWindow") ? nullptr : real(titulo, x, y, w, h, flags);
    if (p) {
        anota("SDL_CreateWindow \"%s\" %d %d %d %d 0x%x -> %p", titulo ? titulo : "(null)", x, y,
              w, h, flags, static_cast<void*>(r));
        if (r == nullptr) anota_erro();
    }
    return r;
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* janela, int indice, Uint32 flags) {
    REAL(SDL_CreateRenderer);
    const bool p = DO_PROGRAMA;
    SDL_Renderer* r = forjada("SDL_CreateRenderer") ? nullptr : real(janela, indice, flags);
    if (p) {
        anota("SDL_CreateRenderer %p %d 0x%x -> %p", static_cast<void*>(janela), indice, flags,
              static_cast<void*>(r));
        if (r == nullptr) anota_erro();
    }
    return r;
}

void gfxPrimitivesSetFont(const void* fonte, Uint32 cw, Uint32 ch) {
    REAL(gfxPrimitivesSetFont);
    if (DO_PROGRAMA)
        anota("gfxPrimitivesSetFont %s %u %u", fonte == nullptr ? "null" : "dados", cw, ch);
    real(fonte, cw, ch);
}

Uint32 SDL_GetTicks(void) {
    REAL(SDL_GetTicks);
    const bool p = DO_PROGRAMA;
    const Uint32 r = real();
    if (p) anota("SDL_GetTicks -> %u", r);
    return r;
}

int SDL_PollEvent(SDL_Event* e) {
    REAL(SDL_PollEvent);
    const bool p = DO_PROGRAMA;
    const int r = real(e);
    if (p) anota("SDL_PollEvent -> %d 0x%x", r, r ? e->type : 0u);
    return r;
}

int SDL_SetRenderDrawColor(SDL_Renderer* ren, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    REAL(SDL_SetRenderDrawColor);
    if (DO_PROGRAMA) anota("SDL_SetRenderDrawColor %p %u %u %u %u", static_cast<void*>(ren), r, g, b, a);
    return real(ren, r, g, b, a);
}

int SDL_RenderClear(SDL_Renderer* ren) {
    REAL(SDL_RenderClear);
    if (DO_PROGRAMA) anota("SDL_RenderClear %p", static_cast<void*>(ren));
    return real(ren);
}

void SDL_RenderPresent(SDL_Renderer* ren) {
    REAL(SDL_RenderPresent);
    if (DO_PROGRAMA) anota("SDL_RenderPresent %p", static_cast<void*>(ren));
    real(ren);
}

void SDL_Delay(Uint32 ms) {
    REAL(SDL_Delay);
    if (DO_PROGRAMA) anota("SDL_Delay %u", ms);
    real(ms);
}

SDL_RWops* SDL_RWFromFile(const char* arquivo, const char* modo) {
    REAL(SDL_RWFromFile);
    const bool p = DO_PROGRAMA;
    SDL_RWops* r = real(arquivo, modo);
    if (p) anota("SDL_RWFromFile %s \"%s\" -> %p", modo ? modo : "", arquivo ? arquivo : "", static_cast<void*>(r));
    return r;
}

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
    REAL(Mix_LoadWAV_RW);
    const bool p = DO_PROGRAMA;
    Mix_Chunk* r = real(src, freesrc);
    if (p) {
        anota("Mix_LoadWAV_RW %p %d -> %p", static_cast<void*>(src), freesrc, static_cast<void*>(r));
        if (r == nullptr) anota_erro();
    }
    return r;
}

int Mix_PlayChannelTimed(int canal, Mix_Chunk* som, int voltas, int ms) {
    REAL(Mix_PlayChannelTimed);
    const bool p = DO_PROGRAMA;
    const int r = real(canal, som, voltas, ms);
    if (p) anota("Mix_PlayChannelTimed %d %p %d %d -> %d", canal, static_cast<void*>(som), voltas, ms, r);
    return r;
}

void Mix_FreeChunk(Mix_Chunk* c) {
    REAL(Mix_FreeChunk);
    if (DO_PROGRAMA) anota("Mix_FreeChunk %p", static_cast<void*>(c));
    real(c);
}

void Mix_CloseAudio(void) {
    REAL(Mix_CloseAudio);
    if (DO_PROGRAMA) anota("Mix_CloseAudio");
    real();
}

void Mix_Quit(void) {
    REAL(Mix_Quit);
    if (DO_PROGRAMA) anota("Mix_Quit");
    real();
}

void SDL_QuitSubSystem(Uint32 flags) {
    REAL(SDL_QuitSubSystem);
    if (DO_PROGRAMA) anota("SDL_QuitSubSystem 0x%x", flags);
    real(flags);
}

void SDL_DestroyRenderer(SDL_Renderer* ren) {
    REAL(SDL_DestroyRenderer);
    if (DO_PROGRAMA) anota("SDL_DestroyRenderer %p", static_cast<void*>(ren));
    real(ren);
}

void SDL_DestroyWindow(SDL_Window* janela) {
    REAL(SDL_DestroyWindow);
    if (DO_PROGRAMA) anota("SDL_DestroyWindow %p", static_cast<void*>(janela));
    real(janela);
}

void SDL_Quit(void) {
    REAL(SDL_Quit);
    if (DO_PROGRAMA) anota("SDL_Quit");
    real();
}

int dlclose(void* biblioteca) {
    REAL(dlclose);
    static const bool mantem = getenv("ESPIAO_MANTEM_BIBLIOTECAS") != nullptr;
    return mantem ? 0 : real(biblioteca);
}

}  // extern "C"
