// Preloaded into a program to make one SDL call fail, chosen by FALHA_SDL:
// "tela" fails SDL_GetDisplayBounds, "janela" fails SDL_CreateWindow. Any
// other value, or none, passes every call on to SDL.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

bool falha(const char* qual) {
    const char* v = std::getenv("FALHA_SDL");
    return v != nullptr && std::strcmp(v, qual) == 0;
}

template <typename F>
F original(const char* nome) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

}  // namespace

extern "C" int SDL_GetDisplayBounds(int indice, SDL_Rect* r) {
    if (falha("tela")) return SDL_SetError("no display bounds (injected)");
    return original<int (*)(int, SDL_Rect*)>("SDL_GetDisplayBounds")(indice, r);
}

extern "C" SDL_Window* SDL_CreateWindow(const char* titulo, int x, int y, int w, int h,
                                        Uint32 flags) {
    if (falha("janela")) {
        SDL_SetError("no window (injected)");
        return nullptr;
    }
    return original<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>(
        "SDL_CreateWindow")(titulo, x, y, w, h, flags);
}
