// Start-up as the screen shows it, for any program (native or under Wine):
// from the fork to the window titled TITLE being viewable, and to its first
// lit pixel, polled on $DISPLAY every millisecond. Runs the program N
// times, killing it (its process group) after each first frame, and prints
// one line per run: "run K: window W ms, first frame F ms". The program's
// output goes to the file SAIDA (never a pipe: Wine's server would hold it
// open).
//   primeiro_quadro TITLE N SAIDA PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr double LIMITE_MS = 120000;  // a run that shows nothing by then fails
using relogio = std::chrono::steady_clock;

int ignora(Display*, XErrorEvent*) { return 0; }

// The viewable window titled titulo at or below w, or 0.
Window acha(Display* d, Window w, const char* titulo) {
    char* nome = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, w, &nome) && nome) {
        const bool igual = std::strcmp(nome, titulo) == 0;
        XFree(nome);
        if (igual && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window raiz = 0, pai = 0, *filhos = nullptr, achada = 0;
    unsigned n = 0;
    if (!XQueryTree(d, w, &raiz, &pai, &filhos, &n)) return 0;
    for (unsigned i = 0; i < n && !achada; i++) achada = acha(d, filhos[i], titulo);
    if (filhos) XFree(filhos);
    return achada;
}

// Whether any pixel of window w, as the screen shows it, is not black.
bool aceso(Display* d, Window w) {
    XWindowAttributes a;
    int x = 0, y = 0;
    Window filho = 0;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &filho))
        return false;
    XImage* im = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(a.width),
                           static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!im) return false;
    bool sim = false;
    for (int j = 0; j < a.height && !sim; j++)
        for (int i = 0; i < a.width && !sim; i++) sim = (XGetPixel(im, i, j) & 0xFFFFFF) != 0;
    XDestroyImage(im);
    return sim;
}

double ms_desde(relogio::time_point t0) {
    return std::chrono::duration<double, std::milli>(relogio::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: primeiro_quadro TITLE N SAIDA PROGRAM [ARGS...]\n");
        return 2;
    }
    const char* titulo = argv[1];
    const int n = std::atoi(argv[2]);
    const char* saida = argv[3];
    XSetErrorHandler(ignora);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "primeiro_quadro: cannot open the display\n");
        return 1;
    }
    for (int k = 1; k <= n; k++) {
        const auto t0 = relogio::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            const int out = open(saida, O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int in = open("/dev/null", O_RDONLY);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (in >= 0) dup2(in, 0);
            execvp(argv[4], argv + 4);
            _exit(127);
        }
        double janela = -1, quadro = -1;
        while (quadro < 0 && ms_desde(t0) < LIMITE_MS) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;
            // Looked for again each time: SDL may replace its first window.
            const Window w = acha(d, DefaultRootWindow(d), titulo);
            if (w && janela < 0) janela = ms_desde(t0);
            if (w && aceso(d, w)) quadro = ms_desde(t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (quadro < 0) {
            std::fprintf(stderr, "primeiro_quadro: run %d showed no lit frame of \"%s\" (see %s)\n", k,
                         titulo, saida);
            return 1;
        }
        std::printf("run %d: window %.1f ms, first frame %.1f ms\n", k, janela, quadro);
        std::fflush(stdout);
        // The next run starts on a screen without the window.
        for (int i = 0; i < 2000 && acha(d, DefaultRootWindow(d), titulo); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(d);
    return 0;
}
