// Preloaded into the game (LD_PRELOAD): timestamps the start-up steps,
// counts the presented frames, can press Space now and then, and after a
// set number of frames writes what it measured and asks the game to quit
// (an SDL_QUIT event, so the game ends normally).
//
// Environment:
//   MARCAS_SAIDA    file the figures go to, "key value" lines (required)
//   MARCAS_MODO     "arranque": the start-up steps, quit after the first frame;
//                   otherwise frames AQUECE+1 .. AQUECE+QUADROS are measured
//   MARCAS_AQUECE   frames left out at the start (120)
//   MARCAS_QUADROS  frames measured (1000)
//   MARCAS_ESPACO   press and release Space every this many frames (0, never)
//   MARCAS_XVFB     pid of the X server, whose CPU time is measured alongside
//   LANCA_T0        CLOCK_MONOTONIC ns at exec (set by lanca)
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long agora() {
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long env_num(const char* nome, long padrao) {
    const char* v = std::getenv(nome);
    return v != nullptr && *v != '\0' ? std::atol(v) : padrao;
}

template <class F>
F proxima(const char* nome) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

// Start-up: entry and exit of each wrapped call, in ns.
enum Passo { INIT, AUDIO, TELA, JANELA, RENDER, FONTE, NPASSOS };
const char* const PASSO_NOME[NPASSOS] = {"SDL_Init", "Mix_OpenAudio", "SDL_GetDisplayBounds",
                                         "SDL_CreateWindow", "SDL_CreateRenderer",
                                         "gfxPrimitivesSetFont"};
long long entrou[NPASSOS], saiu[NPASSOS];
long long primeiro_quadro = 0;

long quadros = 0;  // frames presented so far

// Process CPU, main-thread CPU, X server CPU (ns) and wall time at a mark.
struct Amostra {
    long long cpu, cpu_principal, cpu_x, parede;
};
Amostra inicio;

long long ns_de(const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_usec * 1000LL;
}

// utime + stime of a process from /proc/PID/stat, read without stdio so
// that nothing here allocates in the middle of a measurement.
long long cpu_de(long pid) {
    if (pid <= 0) return -1;
    char caminho[64];
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/stat", pid);
    const int fd = open(caminho, O_RDONLY);
    if (fd < 0) return -1;
    char buf[1024];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');  // the fields after the command name
    if (p == nullptr) return -1;
    unsigned long long ut = 0, st = 0;
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st) != 2)
        return -1;
    return static_cast<long long>(ut + st) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

Amostra amostra() {
    rusage p = {}, t = {};
    getrusage(RUSAGE_SELF, &p);
    getrusage(RUSAGE_THREAD, &t);
    return {ns_de(p.ru_utime) + ns_de(p.ru_stime), ns_de(t.ru_utime) + ns_de(t.ru_stime),
            cpu_de(env_num("MARCAS_XVFB", 0)), agora()};
}

long vm_kb(const char* campo) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char linha[256];
    long kb = -1;
    const size_t n = std::strlen(campo);
    while (std::fgets(linha, sizeof linha, f) != nullptr)
        if (std::strncmp(linha, campo, n) == 0) kb = std::atol(linha + n);
    std::fclose(f);
    return kb;
}

FILE* abre_saida() {
    const char* s = std::getenv("MARCAS_SAIDA");
    return s != nullptr ? std::fopen(s, "w") : nullptr;
}

void pede_fim() {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void aperta_espaco() {
    SDL_Event e = {};
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    e.key.keysym.sym = SDLK_SPACE;
    e.key.windowID = 1;
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void escreve_arranque() {
    FILE* f = abre_saida();
    if (f == nullptr) return;
    std::fprintf(f, "exec %lld\n", std::atoll(std::getenv("LANCA_T0") ? std::getenv("LANCA_T0") : "0"));
    for (int i = 0; i < NPASSOS; i++)
        std::fprintf(f, "%s %lld %lld\n", PASSO_NOME[i], entrou[i], saiu[i]);
    std::fprintf(f, "primeiro_quadro %lld\n", primeiro_quadro);
    std::fclose(f);
}

void escreve_quadros(const Amostra& fim, long n) {
    FILE* f = abre_saida();
    if (f == nullptr) return;
    std::fprintf(f, "quadros %ld\n", n);
    std::fprintf(f, "parede_ns %lld\n", fim.parede - inicio.parede);
    std::fprintf(f, "cpu_ns %lld\n", fim.cpu - inicio.cpu);
    std::fprintf(f, "cpu_principal_ns %lld\n", fim.cpu_principal - inicio.cpu_principal);
    if (fim.cpu_x >= 0 && inicio.cpu_x >= 0)
        std::fprintf(f, "cpu_x_ns %lld\n", fim.cpu_x - inicio.cpu_x);
    std::fprintf(f, "vmhwm_kb %ld\n", vm_kb("VmHWM:"));
    std::fprintf(f, "vmrss_kb %ld\n", vm_kb("VmRSS:"));
    std::fclose(f);
}

}  // namespace

#define ENVOLVE(passo, tipo, chamada)  \
    entrou[passo] = agora();           \
    tipo r_ = chamada;                 \
    saiu[passo] = agora();             \
    return r_

extern "C" {

int SDL_Init(Uint32 flags) {
    static auto real = proxima<int (*)(Uint32)>("SDL_Init");
    ENVOLVE(INIT, int, real(flags));
}

int Mix_OpenAudio(int freq, Uint16 formato, int canais, int bloco) {
    static auto real = proxima<int (*)(int, Uint16, int, int)>("Mix_OpenAudio");
    ENVOLVE(AUDIO, int, real(freq, formato, canais, bloco));
}

int SDL_GetDisplayBounds(int tela, SDL_Rect* r) {
    static auto real = proxima<int (*)(int, SDL_Rect*)>("SDL_GetDisplayBounds");
    ENVOLVE(TELA, int, real(tela, r));
}

SDL_Window* SDL_CreateWindow(const char* titulo, int x, int y, int w, int h, Uint32 flags) {
    static auto real =
        proxima<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    ENVOLVE(JANELA, SDL_Window*, real(titulo, x, y, w, h, flags));
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* janela, int indice, Uint32 flags) {
    static auto real = proxima<SDL_Renderer* (*)(SDL_Window*, int, Uint32)>("SDL_CreateRenderer");
    ENVOLVE(RENDER, SDL_Renderer*, real(janela, indice, flags));
}

void gfxPrimitivesSetFont(const void* dados, Uint32 w, Uint32 h) {
    static auto real = proxima<void (*)(const void*, Uint32, Uint32)>("gfxPrimitivesSetFont");
    entrou[FONTE] = agora();
    real(dados, w, h);
    saiu[FONTE] = agora();
}

void SDL_RenderPresent(SDL_Renderer* r) {
    static auto real = proxima<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    static const bool arranque = std::getenv("MARCAS_MODO") != nullptr &&
                                 std::strcmp(std::getenv("MARCAS_MODO"), "arranque") == 0;
    static const long aquece = env_num("MARCAS_AQUECE", 120);
    static const long medir = env_num("MARCAS_QUADROS", 1000);
    static const long espaco = env_num("MARCAS_ESPACO", 0);
    real(r);
    quadros++;
    if (arranque) {
        if (quadros == 1) {
            primeiro_quadro = agora();
            escreve_arranque();
            pede_fim();
        }
        return;
    }
    if (espaco > 0 && quadros % espaco == 0) aperta_espaco();
    if (quadros == aquece) inicio = amostra();
    if (quadros == aquece + medir) {
        escreve_quadros(amostra(), medir);
        pede_fim();
    }
}

}  // extern "C"
