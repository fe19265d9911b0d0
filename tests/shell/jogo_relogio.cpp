// A game that owns the clock: it defines SDL_GetTicks itself, so the
// framework linked into it reads the tick counts listed in JOGO_TIQUES
// (comma-separated, decimal or 0x hex), one per call, instead of SDL's.
// It writes every dt it receives as "jogo dt <hex float>" and ends once
// the list is used up. Calls from the libraries get the real clock.
#include <SDL.h>
#include <dlfcn.h>
#include <gui.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "executavel.h"

namespace {

std::vector<Uint32> tiques;
size_t lidos = 0;

const bool preparado = [] {
    executavel::contem(nullptr);
    if (const char* s = std::getenv("JOGO_TIQUES"))
        for (char* fim = nullptr; *s; s = *fim ? fim + 1 : fim) {
            tiques.push_back(static_cast<Uint32>(std::strtoull(s, &fim, 0)));
            if (fim == s) break;
        }
    return true;
}();

}  // namespace

extern "C" Uint32 SDL_GetTicks(void) {
    if (!executavel::contem(__builtin_return_address(0))) {
        static auto real = reinterpret_cast<Uint32 (*)(void)>(dlsym(RTLD_NEXT, "SDL_GetTicks"));
        return real();
    }
    if (lidos < tiques.size()) return tiques[lidos++];
    std::fprintf(stderr, "jogo leitura a mais\n");
    return tiques.empty() ? 0 : tiques.back();
}

void gui_init(String* titulo, int* largura, int* altura) {
    (void)preparado;
    *titulo = "relogio";
    *largura = 200;
    *altura = 100;
}
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}

void gui_tique(double dt) {
    std::fprintf(stderr, "jogo dt %a\n", dt);
    if (lidos >= tiques.size()) gui_quit();
}

void gui_desenhar() {}
