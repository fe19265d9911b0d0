// Preloaded into the game (LD_PRELOAD): timestamps the start-up steps,
// counts the presented frames, can press Space now and then, and after a
// set number of frames writes what it measured and asks the game to quit
// (an SDL_QUIT event, so the game ends normally). Over the measured frames
// it takes the CPU time of every thread, the moments each present began
// and returned, and, when run under callgrind, the instructions of the
// whole process (the counts are zeroed when the window opens and dumped
// when it closes; in start-up mode they are dumped at the entry and exit of
// each step and at the first frame).
//
// Environment:
//   MARCAS_SAIDA    file the figures go to, "key value" lines (required)
//   MARCAS_MODO     "arranque": the start-up steps, quit after the first frame;
//                   otherwise frames AQUECE+1 .. AQUECE+QUADROS are measured
//   MARCAS_AQUECE   frames left out at the start (120)
//   MARCAS_QUADROS  frames measured (1000)
//   MARCAS_ESPACO   press and release Space every this many frames (0, never)
//   MARCAS_XVFB     pid of the X server, whose CPU time is measured alongside
//   MARCAS_RELOGIO  "quadros": SDL_GetTicks, as the game sees it, advances
//                   1000/60 ms a frame, so every run plays the same frames
//                   however slowly it runs (under callgrind, say)
//   LANCA_T0        CLOCK_MONOTONIC ns at exec (set by lanca)
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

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

// Reads a small /proc file into buf without stdio, so that nothing here
// allocates in the middle of a measurement. Returns false if unreadable.
bool le_proc(const char* caminho, char* buf, size_t tam) {
    const int fd = open(caminho, O_RDONLY);
    if (fd < 0) return false;
    const ssize_t n = read(fd, buf, tam - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    return true;
}

// CPU time a thread has run, in ns (the first field of schedstat).
long long cpu_do_fio(long pid, long tid) {
    char caminho[96], buf[128];
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/task/%ld/schedstat", pid, tid);
    return le_proc(caminho, buf, sizeof buf) ? std::atoll(buf) : -1;
}

// Calls f(tid) for every thread of process pid (getdents64: no allocation).
template <class F>
void cada_fio(long pid, F f) {
    char caminho[64];
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/task", pid);
    const int fd = open(caminho, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    alignas(8) char buf[4096];
    long n;
    while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
        for (long i = 0; i < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buf + i);
            if (d->d_name[0] != '.') f(std::atol(d->d_name));
            i += d->d_reclen;
        }
    }
    close(fd);
}

// CPU time of all the threads of a process, in ns.
long long cpu_de(long pid) {
    if (pid <= 0) return -1;
    long long total = 0;
    bool algum = false;
    cada_fio(pid, [&](long tid) {
        const long long c = cpu_do_fio(pid, tid);
        if (c >= 0) total += c, algum = true;
    });
    return algum ? total : -1;
}

// The game's own threads at a mark: id, name and CPU time.
constexpr int MAX_FIOS = 128;
struct Fio {
    long tid;
    char nome[20];
    long long cpu;
};
struct Fios {
    Fio f[MAX_FIOS];
    int n;
};
Fios fios_inicio, fios_fim;

void le_fios(Fios* fs) {
    const long pid = getpid();
    fs->n = 0;
    cada_fio(pid, [&](long tid) {
        if (fs->n == MAX_FIOS) return;
        Fio& f = fs->f[fs->n];
        f.tid = tid;
        f.cpu = cpu_do_fio(pid, tid);
        char caminho[96];
        std::snprintf(caminho, sizeof caminho, "/proc/%ld/task/%ld/comm", pid, tid);
        if (!le_proc(caminho, f.nome, sizeof f.nome)) std::strcpy(f.nome, "?");
        for (char* c = f.nome; *c != '\0'; c++)
            if (*c == '\n' || *c == ' ') *c = *c == ' ' ? '_' : '\0';
        if (f.cpu >= 0) fs->n++;
    });
}

// Moments (ns) each measured present was entered and returned.
constexpr int MAX_QUADROS = 100000;
long long present_entrou[MAX_QUADROS], present_saiu[MAX_QUADROS];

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
    const long pid = getpid();
    for (int i = 0; i < fios_fim.n; i++) {
        const Fio& b = fios_fim.f[i];
        long long antes = 0;
        for (int j = 0; j < fios_inicio.n; j++)
            if (fios_inicio.f[j].tid == b.tid) antes = fios_inicio.f[j].cpu;
        std::fprintf(f, "fio_%s_%s %lld\n", b.tid == pid ? "principal" : "outro", b.nome,
                     b.cpu - antes);
    }
    const long m = n < MAX_QUADROS ? n : MAX_QUADROS;
    std::fprintf(f, "present_entrou");
    for (long i = 0; i < m; i++) std::fprintf(f, " %lld", present_entrou[i] - inicio.parede);
    std::fprintf(f, "\npresent_saiu");
    for (long i = 0; i < m; i++) std::fprintf(f, " %lld", present_saiu[i] - inicio.parede);
    std::fprintf(f, "\n");
    std::fprintf(f, "vmhwm_kb %ld\n", vm_kb("VmHWM:"));
    std::fprintf(f, "vmrss_kb %ld\n", vm_kb("VmRSS:"));
    std::fclose(f);
}

}  // namespace

// Under callgrind in start-up mode, the counts so far are dumped at the
// entry and exit of every step, so that each dump holds one step.
bool modo_arranque() {
    static const bool sim = std::getenv("MARCAS_MODO") != nullptr &&
                            std::strcmp(std::getenv("MARCAS_MODO"), "arranque") == 0;
    return sim;
}

void marca_passo(const char* quando, int passo) {
    if (!modo_arranque() || !RUNNING_ON_VALGRIND) return;
    char marca[64];
    std::snprintf(marca, sizeof marca, "%s %s", quando, PASSO_NOME[passo]);
    CALLGRIND_DUMP_STATS_AT(marca);
}

#define ENVOLVE(passo, tipo, chamada) \
    marca_passo("antes", passo);      \
    entrou[passo] = agora();          \
    tipo r_ = chamada;                \
    saiu[passo] = agora();            \
    marca_passo("depois", passo);     \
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
    marca_passo("antes", FONTE);
    entrou[FONTE] = agora();
    real(dados, w, h);
    saiu[FONTE] = agora();
    marca_passo("depois", FONTE);
}

void SDL_RenderPresent(SDL_Renderer* r) {
    static auto real = proxima<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    static const bool arranque = modo_arranque();
    static const long aquece = env_num("MARCAS_AQUECE", 120);
    static const long medir = env_num("MARCAS_QUADROS", 1000);
    static const long espaco = env_num("MARCAS_ESPACO", 0);
    const long i = quadros - aquece;  // this frame's place in the window
    if (!arranque && i >= 0 && i < medir && i < MAX_QUADROS) present_entrou[i] = agora();
    real(r);
    quadros++;
    if (arranque) {
        if (quadros == 1) {
            primeiro_quadro = agora();
            if (RUNNING_ON_VALGRIND) CALLGRIND_DUMP_STATS_AT("primeiro quadro");
            escreve_arranque();
            pede_fim();
        }
        return;
    }
    if (i >= 0 && i < medir && i < MAX_QUADROS) present_saiu[i] = agora();
    if (espaco > 0 && quadros % espaco == 0) aperta_espaco();
    if (quadros == aquece) {
        le_fios(&fios_inicio);
        inicio = amostra();
        CALLGRIND_ZERO_STATS;
    }
    if (quadros == aquece + medir) {
        char marca[64];
        std::snprintf(marca, sizeof marca, "janela quadros=%ld", medir);
        CALLGRIND_DUMP_STATS_AT(marca);
        const Amostra fim = amostra();
        le_fios(&fios_fim);
        escreve_quadros(fim, medir);
        pede_fim();
    }
}

// With MARCAS_RELOGIO=quadros, the game's clock: the real one at the first
// call, then 1000/60 ms further for every frame presented since.
Uint32 SDL_GetTicks(void) {
    static auto real = proxima<Uint32 (*)(void)>("SDL_GetTicks");
    static const bool por_quadro = std::getenv("MARCAS_RELOGIO") != nullptr &&
                                   std::strcmp(std::getenv("MARCAS_RELOGIO"), "quadros") == 0;
    static const Uint32 base = real();
    if (!por_quadro) return real();
    return base + static_cast<Uint32>(quadros * 1000 / 60);
}

}  // extern "C"
