// A game that makes gui-captura's life hard, one way per mode
// (JOGO_HOSTIL=mode), for the tool's tests:
//   encolhe   shrinks its window at frame 10
//   esconde   hides its window at frame 10
//   ignora    ignores SIGTERM
//   filho     starts a child (sleep 300) that stays in its process group
//   espera    busy-waits 100 ms on SDL_GetTicks in frame 5
//   som       plays JOGO_HOSTIL_SOM while frame JOGO_HOSTIL_QUADRO is drawn
// It prints "jogo PID", "filho PID" and, in its first frame, "xvfb PID" (its
// X server's, the peer of its X connection), so that a test can see that
// none is left running.
#include <gui.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int QUADRO_MUDA = 10;   // frame at which the window changes
constexpr int QUADRO_ESPERA = 5;  // frame of the busy wait
constexpr Uint32 ESPERA_MS = 100;
constexpr int MAX_JANELAS = 16;   // window ids looked at for its own

std::string modo;
int quadro = 0;     // frames drawn so far
int quadro_som = 0;
std::string som;

SDL_Window* janela() {
    for (Uint32 id = 1; id <= MAX_JANELAS; id++)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// The X server's pid: the peer of the window's X connection; -1 unknown.
long pid_do_x() {
    SDL_Window* w = janela();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w == nullptr || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    ucred c = {};
    socklen_t n = sizeof c;
    if (getsockopt(ConnectionNumber(info.info.x11.display), SOL_SOCKET, SO_PEERCRED, &c, &n) != 0) return -1;
    return c.pid;
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "hostil";
    *largura = 320;
    *altura = 240;
    const char* m = std::getenv("JOGO_HOSTIL");
    modo = m ? m : "";
    if (const char* q = std::getenv("JOGO_HOSTIL_QUADRO")) quadro_som = std::atoi(q);
    if (const char* s = std::getenv("JOGO_HOSTIL_SOM")) som = s;
    std::printf("jogo %ld\n", static_cast<long>(getpid()));
    if (modo == "ignora") signal(SIGTERM, SIG_IGN);
    if (modo == "filho") {
        const pid_t f = fork();
        if (f == 0) {
            execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::printf("filho %ld\n", static_cast<long>(f));
    }
    std::fflush(stdout);
}

void gui_tecla(String, int) {}

void gui_mouse(int, int, int, int) {}

void gui_tique(double) {
    if (modo == "espera" && quadro + 1 == QUADRO_ESPERA) {
        const Uint32 t = SDL_GetTicks();
        while (SDL_GetTicks() - t < ESPERA_MS) {
        }
    }
}

void gui_desenhar() {
    quadro++;
    if (quadro == 1) {
        std::printf("xvfb %ld\n", pid_do_x());
        std::fflush(stdout);
    }
    tela_ret(10 + quadro % 100, 10, 40, 40, 1, 0.5, 0);
    if (modo == "som" && quadro == quadro_som) som_tocar(som.c_str());
    if (quadro == QUADRO_MUDA && modo == "encolhe") SDL_SetWindowSize(janela(), 50, 50);
    if (quadro == QUADRO_MUDA && modo == "esconde") SDL_HideWindow(janela());
}
