// gui-relogio.so: a fixed clock for reproducible frames. Preloaded into a
// game (LD_PRELOAD), it makes SDL's millisecond clock, its 64-bit twin, the
// performance counter and time() advance by 1/FPS s per presented frame, so
// frame N is the same picture on every run and every machine.
//
//   GUI_RELOGIO_FPS    clock frames per second (default 60): after N frames
//                      SDL_GetTicks() is N * 1000 / FPS
//   GUI_RELOGIO_CANAL  descriptor of a socket to a driver: after presenting
//                      the frame it asked for, the library writes "N\n" and
//                      waits for a line with the next frame to stop at
//                      ("0": none)
//   GUI_RELOGIO_PARAR  the first frame to stop at (default none)
//
// SDL's own internal timing (vsync, SDL_Delay, double-click detection) keeps
// the real clock; only the calls a game makes see the fixed one.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

constexpr Uint64 FPS_PADRAO = 60;
constexpr time_t EPOCA = 946684800;  // what time() says at frame 0: 2000-01-01 UTC

bool configurado = false;
Uint64 fps = FPS_PADRAO;
int canal = -1;     // socket to the driver, -1 when none
Uint64 parar = 0;   // frame after which to stop; 0 for none
Uint64 quadros = 0; // frames presented so far

Uint64 numero(const char* nome, Uint64 padrao) {
    const char* v = std::getenv(nome);
    if (v == nullptr || *v == '\0') return padrao;
    char* fim = nullptr;
    const unsigned long long n = std::strtoull(v, &fim, 10);
    return *fim == '\0' ? n : padrao;
}

void configura() {
    if (configurado) return;
    configurado = true;
    fps = numero("GUI_RELOGIO_FPS", FPS_PADRAO);
    if (fps == 0) fps = FPS_PADRAO;
    canal = static_cast<int>(numero("GUI_RELOGIO_CANAL", static_cast<Uint64>(-1)));
    parar = numero("GUI_RELOGIO_PARAR", 0);
}

Uint64 milissegundos() {
    configura();
    return quadros * 1000 / fps;
}

// The frame is on the X server once the game's connection has been synced,
// so the driver reads back exactly this picture.
void sincroniza(SDL_Renderer* r) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* w = SDL_RenderGetWindow(r);
    if (w != nullptr && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
}

bool escreve(const char* s, size_t n) {
    while (n > 0) {
        const ssize_t k = write(canal, s, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        s += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Tells the driver which frame is on screen and waits for the next stop.
// A driver gone lets the game run on freely.
void para() {
    char linha[32];
    int n = 0;
    Uint64 q = quadros;
    char digitos[24];
    int k = 0;
    do {
        digitos[k++] = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q > 0);
    while (k > 0) linha[n++] = digitos[--k];
    linha[n++] = '\n';
    Uint64 proximo = 0;
    bool ok = escreve(linha, static_cast<size_t>(n));
    for (char c = 0; ok;) {
        const ssize_t r = read(canal, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r != 1) {
            ok = false;
        } else if (c == '\n') {
            break;
        } else if (c >= '0' && c <= '9') {
            proximo = proximo * 10 + static_cast<Uint64>(c - '0');
        }
    }
    if (!ok) {
        close(canal);
        canal = -1;
        proximo = 0;
    }
    parar = proximo;
}

}  // namespace

extern "C" {

Uint32 SDL_GetTicks(void) {
    return static_cast<Uint32>(milissegundos());
}

Uint64 SDL_GetTicks64(void) {
    return milissegundos();
}

Uint64 SDL_GetPerformanceCounter(void) {
    configura();
    return quadros * SDL_GetPerformanceFrequency() / fps;
}

time_t time(time_t* t) noexcept {
    const time_t v = EPOCA + static_cast<time_t>(milissegundos() / 1000);
    if (t != nullptr) *t = v;
    return v;
}

void SDL_RenderPresent(SDL_Renderer* r) {
    using Present = void (*)(SDL_Renderer*);
    static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    configura();
    if (real != nullptr) real(r);
    quadros++;
    if (canal >= 0 && parar != 0 && quadros >= parar) {
        sincroniza(r);
        para();
    }
}

}  // extern "C"
