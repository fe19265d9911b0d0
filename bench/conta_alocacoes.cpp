// A counting allocator, preloaded into the game (LD_PRELOAD). It wraps
// malloc, calloc, realloc, reallocarray, the aligned allocations, free and
// operator new/delete, and charges each allocation to the object (the
// executable or a shared library) of its first caller outside the C and
// C++ runtimes, and notes the place in the executable (framework or game)
// the allocation was made under, if any.
//
// Frames are counted at the entry of SDL_RenderPresent; the steady-state
// window is the stretch between the entries of presents AQUECE and
// AQUECE + QUADROS, i.e. QUADROS whole frames. At its end the counts are
// written to CONTA_SAIDA:
//   quadros N
//   objeto PATH janela ALLOCS BYTES total ALLOCS BYTES
//   por_quadro PATH A1 A2 ... AN      (allocations in each frame of the window)
//   origem PATH ADDR janela ALLOCS  (ADDR: the return address in the
//                                   executable as a symbol value; -1 none)
// Environment: CONTA_SAIDA (required), MARCAS_AQUECE (120), MARCAS_QUADROS
// (1000). Runs alongside marcas, which ends the game.
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

struct SDL_Renderer;

namespace {

// Set while this thread is inside the counter, so the allocations made by
// backtrace and dladdr themselves pass straight through.
__thread int dentro __attribute__((tls_model("initial-exec")));

constexpr int MAX_OBJ = 96;
constexpr int MAX_SITIO = 512;
constexpr int PROFUNDIDADE = 32;
constexpr int MAX_QUADROS = 4096;

struct Objeto {
    const void* base;
    const char* nome;  // dli_fname: stays valid while the object is loaded
    long n, bytes;     // since the start
    long n0, bytes0;   // at the start of the window
    long n1, bytes1;   // at its end
};
struct Sitio {
    int obj;
    long origem;
    long n, n0, n1;
};

Objeto objetos[MAX_OBJ];
int nobjetos = 0;
int por_quadro[MAX_OBJ][MAX_QUADROS];
Sitio sitios[MAX_SITIO];
int nsitios = 0;
std::atomic_flag trava = ATOMIC_FLAG_INIT;
const void* minha_base = nullptr;
const void* base_exe = nullptr;  // the executable, as dladdr names it
uintptr_t vies_exe = 0;          // its load bias: symbol value + bias = address
std::atomic<long> quadro{0};
long aquece = 120, medir = 1000;
bool pronto = false;

bool e_runtime(const char* caminho) {
    const char* b = std::strrchr(caminho, '/');
    b = b != nullptr ? b + 1 : caminho;
    return std::strncmp(b, "libc.so", 7) == 0 || std::strncmp(b, "libstdc++", 9) == 0 ||
           std::strncmp(b, "libgcc_s", 8) == 0 || std::strncmp(b, "ld-linux", 8) == 0 ||
           std::strncmp(b, "libm.so", 7) == 0;
}

int objeto_de(const void* base, const char* nome) {
    for (int i = 0; i < nobjetos; i++)
        if (objetos[i].base == base) return i;
    if (nobjetos == MAX_OBJ) return MAX_OBJ - 1;
    objetos[nobjetos] = {base, nome, 0, 0, 0, 0, 0, 0};
    return nobjetos++;
}

void anota(size_t bytes) {
    if (dentro || !pronto) return;
    dentro = 1;
    void* pilha[PROFUNDIDADE];
    const int n = backtrace(pilha, PROFUNDIDADE);
    Dl_info quem = {};
    bool achou = false;
    int i = 1;
    for (; i < n; i++) {
        Dl_info info = {};
        if (dladdr(pilha[i], &info) == 0 || info.dli_fname == nullptr) continue;
        if (info.dli_fbase == minha_base || e_runtime(info.dli_fname)) continue;
        quem = info;
        achou = true;
        break;
    }
    long origem = -1;
    for (int j = i; achou && j < n && origem < 0; j++) {
        Dl_info info = {};
        if (dladdr(pilha[j], &info) != 0 && info.dli_fbase == base_exe)
            origem = static_cast<long>(reinterpret_cast<uintptr_t>(pilha[j]) - vies_exe);
    }
    while (trava.test_and_set(std::memory_order_acquire)) {
    }
    const int o = achou ? objeto_de(quem.dli_fbase, quem.dli_fname) : objeto_de(nullptr, "(runtime)");
    objetos[o].n++;
    objetos[o].bytes += static_cast<long>(bytes);
    const long q = quadro.load(std::memory_order_relaxed) - aquece;
    if (q >= 0 && q < medir && q < MAX_QUADROS) por_quadro[o][q]++;
    int s = 0;
    while (s < nsitios && !(sitios[s].obj == o && sitios[s].origem == origem)) s++;
    if (s == nsitios && nsitios < MAX_SITIO) sitios[nsitios++] = {o, origem, 0, 0, 0};
    if (s < nsitios) sitios[s].n++;
    trava.clear(std::memory_order_release);
    dentro = 0;
}

long env_num(const char* nome, long padrao) {
    const char* v = std::getenv(nome);
    return v != nullptr && *v != '\0' ? std::atol(v) : padrao;
}

void marca(bool fim) {
    while (trava.test_and_set(std::memory_order_acquire)) {
    }
    for (int i = 0; i < nobjetos; i++) {
        (fim ? objetos[i].n1 : objetos[i].n0) = objetos[i].n;
        (fim ? objetos[i].bytes1 : objetos[i].bytes0) = objetos[i].bytes;
    }
    for (int i = 0; i < nsitios; i++) (fim ? sitios[i].n1 : sitios[i].n0) = sitios[i].n;
    trava.clear(std::memory_order_release);
}

// Written with write(2) from a stack buffer: nothing here allocates.
void escreve(long medidos) {
    const char* caminho = std::getenv("CONTA_SAIDA");
    if (caminho == nullptr) return;
    const int fd = open(caminho, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    char linha[1024];
    int k = std::snprintf(linha, sizeof linha, "quadros %ld\n", medidos);
    if (write(fd, linha, static_cast<size_t>(k)) < 0) return;
    for (int i = 0; i < nobjetos; i++) {
        const Objeto& o = objetos[i];
        k = std::snprintf(linha, sizeof linha, "objeto %s janela %ld %ld total %ld %ld\n",
                          o.nome[0] != '\0' ? o.nome : "(main)", o.n1 - o.n0, o.bytes1 - o.bytes0,
                          o.n, o.bytes);
        if (write(fd, linha, static_cast<size_t>(k)) < 0) return;
    }
    for (int i = 0; i < nobjetos; i++) {
        k = std::snprintf(linha, sizeof linha, "por_quadro %s",
                          objetos[i].nome[0] != '\0' ? objetos[i].nome : "(main)");
        for (long q = 0; q < medidos && q < MAX_QUADROS; q++) {
            if (k > static_cast<int>(sizeof linha) - 16) {
                if (write(fd, linha, static_cast<size_t>(k)) < 0) return;
                k = 0;
            }
            k += std::snprintf(linha + k, sizeof linha - static_cast<size_t>(k), " %d",
                               por_quadro[i][q]);
        }
        linha[k++] = '\n';
        if (write(fd, linha, static_cast<size_t>(k)) < 0) return;
    }
    for (int i = 0; i < nsitios; i++) {
        const Sitio& s = sitios[i];
        if (s.n1 == s.n0) continue;
        k = std::snprintf(linha, sizeof linha, "origem %s %ld janela %ld\n",
                          objetos[s.obj].nome[0] != '\0' ? objetos[s.obj].nome : "(main)",
                          s.origem, s.n1 - s.n0);
        if (write(fd, linha, static_cast<size_t>(k)) < 0) return;
    }
    close(fd);
}

// The first entry is the executable.
int acha_exe(dl_phdr_info* info, size_t, void*) {
    vies_exe = info->dlpi_addr;
    Dl_info d = {};
    if (dladdr(info->dlpi_phdr, &d) != 0) base_exe = d.dli_fbase;
    return 1;
}

__attribute__((constructor)) void prepara() {
    dentro = 1;
    dl_iterate_phdr(acha_exe, nullptr);
    Dl_info eu = {};
    if (dladdr(reinterpret_cast<void*>(&anota), &eu) != 0) minha_base = eu.dli_fbase;
    void* pilha[4];
    backtrace(pilha, 4);  // loads the unwinder now, not inside a count
    aquece = env_num("MARCAS_AQUECE", 120);
    medir = env_num("MARCAS_QUADROS", 1000);
    dentro = 0;
    pronto = true;
}

void* aloca(size_t n) {
    anota(n);
    return __libc_malloc(n);
}

void* aloca_alinhado(size_t al, size_t n) {
    anota(n);
    return __libc_memalign(al, n);
}

}  // namespace

extern "C" {

void* malloc(size_t n) { return aloca(n); }

void* calloc(size_t a, size_t b) {
    anota(a * b);
    return __libc_calloc(a, b);
}

void* realloc(void* p, size_t n) {
    if (n != 0) anota(n);
    return __libc_realloc(p, n);
}

void* reallocarray(void* p, size_t a, size_t b) {
    if (b != 0 && a > SIZE_MAX / b) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, a * b);
}

void free(void* p) { __libc_free(p); }

void* memalign(size_t al, size_t n) { return aloca_alinhado(al, n); }

void* aligned_alloc(size_t al, size_t n) { return aloca_alinhado(al, n); }

void* valloc(size_t n) { return aloca_alinhado(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }

int posix_memalign(void** p, size_t al, size_t n) {
    if (al == 0 || (al & (al - 1)) != 0 || al % sizeof(void*) != 0) return EINVAL;
    void* q = aloca_alinhado(al, n);
    if (q == nullptr) return ENOMEM;
    *p = q;
    return 0;
}

// Frame boundary: the entry of each present.
void SDL_RenderPresent(SDL_Renderer* r) {
    static void (*real)(SDL_Renderer*) = nullptr;
    if (real == nullptr) {
        dentro = 1;
        real = reinterpret_cast<void (*)(SDL_Renderer*)>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
        dentro = 0;
    }
    const long q = ++quadro;
    if (q == aquece) marca(false);
    if (q == aquece + medir) {
        marca(true);
        dentro = 1;
        escreve(medir);
        dentro = 0;
    }
    real(r);
}

}  // extern "C"

void* operator new(size_t n) {
    void* p = aloca(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return aloca(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return aloca(n); }
void* operator new(size_t n, std::align_val_t al) {
    void* p = aloca_alinhado(static_cast<size_t>(al), n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n, std::align_val_t al) { return operator new(n, al); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
