// Fuzz target: key names and the translation of input events. The
// framework's source is compiled into this file (its main renamed) to reach
// nome_tecla and trata_evento; SDL_GetKeyName is replaced by one that
// returns a name of any length taken from the input, or SDL's own name.
//
// Input: events, each a type, a modifier state, a key code, mouse fields
// and, for keys, a name of up to 600 bytes.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define main gui_principal
#include "../framework/gui.cpp"
#undef main

#include <fuzzer/FuzzedDataProvider.h>

#include "confere.h"

namespace {

// The key name SDL_GetKeyName hands out; null means SDL's own.
const char* nome_falso = nullptr;

using GetKeyName = const char* (*)(SDL_Keycode);
GetKeyName nome_sdl = nullptr;

// The last callback the framework made.
struct Chamada {
    int qual = 0;  // 0 none, 1 gui_tecla, 2 gui_mouse, 3 gui_quit
    std::string tecla;
    int soltou = 0, x = 0, y = 0, botao = 0;
} ultima;

// The name built the long way: prefixes in a fixed order, then the key's
// name, cut to the 254 characters the buffer holds.
std::string esperado(int mod, const char* base) {
    std::string s;
    if (mod & (KMOD_LCTRL | KMOD_RCTRL)) s += "Ctrl-";
    if (mod & (KMOD_LALT | KMOD_RALT)) s += "Alt-";
    if (mod & (KMOD_LSHIFT | KMOD_RSHIFT)) s += "Shift-";
    s += base;
    return s.substr(0, 254);
}

}  // namespace

extern "C" const char* SDL_GetKeyName(SDL_Keycode code) {
    if (nome_falso != nullptr) return nome_falso;
    if (nome_sdl == nullptr) nome_sdl = reinterpret_cast<GetKeyName>(dlsym(RTLD_NEXT, "SDL_GetKeyName"));
    return nome_sdl(code);
}

/* ---- The game's callbacks, recording what reaches them ------------------- */

void gui_init(String*, int*, int*) {}
void gui_tecla(String tecla, int soltou) {
    CONFERE(ultima.qual == 0);
    ultima.qual = 1;
    ultima.tecla = tecla;
    ultima.soltou = soltou;
}
void gui_mouse(int x, int y, int botao, int soltou) {
    CONFERE(ultima.qual == 0);
    ultima.qual = 2;
    ultima.x = x;
    ultima.y = y;
    ultima.botao = botao;
    ultima.soltou = soltou;
}
void gui_tique(double) {}
void gui_desenhar() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
    FuzzedDataProvider fdp(dados, n);
    while (fdp.remaining_bytes() > 0) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        const int tipo = fdp.ConsumeIntegralInRange(0, 7);
        const int mod = fdp.ConsumeIntegral<uint16_t>();
        const SDL_Keycode code = fdp.ConsumeIntegral<int32_t>();
        const bool sdl = fdp.ConsumeBool();
        std::string base = fdp.ConsumeRandomLengthString(600);
        nome_falso = sdl ? nullptr : base.c_str();

        // nome_tecla alone: always the buffer, always terminated inside it.
        const String s = nome_tecla(mod, code);
        CONFERE(s == nome);
        CONFERE(std::memchr(nome, '\0', sizeof nome) != nullptr);
        const std::string nome_base = SDL_GetKeyName(code);
        CONFERE(std::string(s) == esperado(mod, nome_base.c_str()));

        // The same through an event of some type.
        static const Uint32 TIPOS[] = {SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEBUTTONDOWN,
                                       SDL_MOUSEBUTTONUP, SDL_MOUSEMOTION, SDL_MOUSEWHEEL,
                                       SDL_TEXTINPUT, SDL_WINDOWEVENT};
        e.type = TIPOS[tipo];
        if (tipo <= 1) {
            e.key.keysym.mod = static_cast<Uint16>(mod);
            e.key.keysym.sym = code;
        } else {
            e.button.button = fdp.ConsumeIntegral<Uint8>();
            e.button.clicks = fdp.ConsumeIntegral<Uint8>();
            e.button.x = fdp.ConsumeIntegral<Sint32>();
            e.button.y = fdp.ConsumeIntegral<Sint32>();
            if (tipo == 4) {
                e.motion.state = fdp.ConsumeIntegral<Uint32>();
                e.motion.x = e.button.x;
                e.motion.y = e.button.y;
            }
        }
        ultima = Chamada{};
        trata_evento(e);
        if (tipo <= 1) {
            CONFERE(ultima.qual == 1 && ultima.tecla == esperado(mod, nome_base.c_str()));
            CONFERE(ultima.soltou == (tipo == 1));
        } else if (tipo <= 3) {
            const int botao = e.button.button == SDL_BUTTON_LEFT    ? 0
                              : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                    : -1;
            CONFERE(ultima.qual == (botao < 0 ? 0 : 2));
            if (botao >= 0) {
                CONFERE(ultima.x == e.button.x && ultima.y == e.button.y && ultima.botao == botao);
                CONFERE(ultima.soltou == (tipo == 3 ? e.button.clicks : 0));
            }
        } else if (tipo == 4) {
            const Uint32 st = e.motion.state;
            const int botao = (st & SDL_BUTTON_LMASK) ? 0 : (st & SDL_BUTTON_RMASK) ? 1 : -1;
            CONFERE(ultima.qual == (botao < 0 ? 0 : 2));
            if (botao >= 0)
                CONFERE(ultima.x == e.motion.x && ultima.y == e.motion.y &&
                        ultima.botao == botao && ultima.soltou == 0);
        } else {
            CONFERE(ultima.qual == 0);  // wheel, text, window: dropped
        }
    }
    return 0;
}
