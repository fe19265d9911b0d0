// Key names too long for the 255-byte name buffer. SDL's own names are short,
// so this executable defines SDL_GetKeyName itself: the framework's call
// binds to this definition at link time, which answers long names for a few
// key codes and passes every other code on to libSDL2's function.
// Every expected name is complete and at most 254 bytes: the recorded text
// is read up to its terminator, so a missing one shows as a longer text (or,
// under AddressSanitizer, as a read past the buffer, like any write past it).
#include <dlfcn.h>

#include <cstring>

#include "fila.h"

namespace {

struct Longo {
    SDL_Keycode code;
    std::string nome;
};

// A name of n bytes whose every position is visible in a comparison.
std::string nome_de(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += static_cast<char>('a' + i % 26);
    return s;
}

// Unnamed scancodes, so that no real key is shadowed.
const std::vector<Longo>& longos() {
    static const std::vector<Longo> t = {
        {SDLK_SCANCODE_MASK | 400, nome_de(300)},
        {SDLK_SCANCODE_MASK | 401, nome_de(239)},
        {SDLK_SCANCODE_MASK | 402, nome_de(240)},
        {SDLK_SCANCODE_MASK | 403, nome_de(254)},
        {SDLK_SCANCODE_MASK | 404, nome_de(255)},
    };
    return t;
}

SDL_Keycode codigo(size_t tamanho) {
    for (const Longo& l : longos())
        if (l.nome.size() == tamanho) return l.code;
    ADD_FAILURE() << "no long name of " << tamanho << " bytes";
    return SDLK_UNKNOWN;
}

std::vector<Caso> tabela() {
    const Uint16 TODOS = KMOD_LCTRL | KMOD_RALT | KMOD_LSHIFT;  // "Ctrl-Alt-Shift-", 15 bytes
    const struct {
        const char* nome;
        Uint16 mod;
        const char* prefixo;
        size_t tamanho;  // of the name SDL_GetKeyName gives
        size_t cabe;     // bytes of it that fit after the prefix
    } linhas[] = {
        {"Nome300SemPrefixo", KMOD_NONE, "", 300, 254},
        {"Nome300ComOsTres", TODOS, "Ctrl-Alt-Shift-", 300, 239},
        {"Nome239ComOsTresCabeInteiro", TODOS, "Ctrl-Alt-Shift-", 239, 239},
        {"Nome240ComOsTresPerdeOUltimo", TODOS, "Ctrl-Alt-Shift-", 240, 239},
        {"Nome254SemPrefixoCabeInteiro", KMOD_NONE, "", 254, 254},
        {"Nome255SemPrefixoPerdeOUltimo", KMOD_NONE, "", 255, 254},
        {"Nome300ComCtrl", KMOD_RCTRL, "Ctrl-", 300, 249},
    };
    std::vector<Caso> casos;
    for (const auto& l : linhas) {
        const SDL_Keycode k = codigo(l.tamanho);
        const std::string esperado = l.prefixo + nome_de(l.cabe);
        casos.push_back({l.nome, {ev_tecla(SDL_KEYDOWN, k, l.mod), ev_tecla(SDL_KEYUP, k, l.mod)},
                         {tecla(esperado, 0), tecla(esperado, 1)}});
    }
    // After a cut-off name the buffer starts over.
    casos.push_back({"CurtoDepoisDoLongo",
                     {ev_tecla(SDL_KEYDOWN, codigo(300), TODOS), ev_tecla(SDL_KEYDOWN, SDLK_SPACE)},
                     {tecla("Ctrl-Alt-Shift-" + nome_de(239), 0), tecla("Space", 0)}});
    return casos;
}

}  // namespace

extern "C" const char* SDL_GetKeyName(SDL_Keycode key) {
    for (const Longo& l : longos())
        if (l.code == key) return l.nome.c_str();
    using Funcao = const char* (*)(SDL_Keycode);
    static const Funcao sdl = [] {
        Funcao f = nullptr;
        void* p = dlsym(RTLD_NEXT, "SDL_GetKeyName");
        std::memcpy(&f, &p, sizeof f);
        return f;
    }();
    return sdl(key);
}

const std::vector<Caso>& casos_nome_longo() {
    static const std::vector<Caso> t = tabela();
    return t;
}

INSTANTIATE_TEST_SUITE_P(NomeLongo, Entrega, testing::ValuesIn(casos_nome_longo()), nome_do_caso);

