// rand and srand for the test programs, overriding the C library's at link
// time: the game's draws come from a fixed value, a script, or the library's
// own generator reached behind this one.
#include <dlfcn.h>

#include <cstdlib>

#include "jogo_gravado.h"

namespace {

enum class Modo { fixo, roteiro, libc };

Modo modo = Modo::fixo;
int valor = 0;
std::vector<int> fila;
size_t proximo = 0;
long tirados = 0;
long semeados = 0;

int (*rand_libc())() {
    static auto f = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
    return f;
}

void (*srand_libc())(unsigned) {
    static auto f = reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_NEXT, "srand"));
    return f;
}

}  // namespace

namespace gravado::sorteio {

void fixo(int v) {
    modo = Modo::fixo;
    valor = v;
    tirados = 0;
}

void roteiro(const std::vector<int>& vs) {
    modo = Modo::roteiro;
    fila = vs;
    proximo = 0;
    tirados = 0;
}

void libc(unsigned semente) {
    srand_libc()(semente);
    modo = Modo::libc;
    tirados = 0;
}

void libc_sem_semente() {
    modo = Modo::libc;
    tirados = 0;
}

long draws() { return tirados; }
long srands() { return semeados; }

}  // namespace gravado::sorteio

extern "C" int rand() noexcept {
    tirados++;
    switch (modo) {
    case Modo::fixo:
        return valor;
    case Modo::roteiro:
        return proximo < fila.size() ? fila[proximo++] : 0;
    case Modo::libc:
        return rand_libc()();
    }
    return 0;
}

extern "C" void srand(unsigned semente) noexcept {
    semeados++;
    srand_libc()(semente);
}
