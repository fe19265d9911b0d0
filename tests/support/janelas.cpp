#include "janelas.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace janelas {

namespace {

// The window's title, empty when it has none.
std::string titulo_de(Display* d, Window w) {
    char* nome = nullptr;
    std::string t;
    if (XFetchName(d, w, &nome) && nome) {
        t = nome;
        XFree(nome);
    }
    return t;
}

// Visits w and every window below it.
void percorre(Display* d, Window w, const std::function<void(Window)>& visita) {
    visita(w);
    Window raiz = 0, pai = 0, *filhos = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &raiz, &pai, &filhos, &n)) return;
    for (unsigned i = 0; i < n; i++) percorre(d, filhos[i], visita);
    if (filhos) XFree(filhos);
}

// Ignores errors about windows destroyed while they are being looked at.
int ignora(Display*, XErrorEvent*) { return 0; }

std::string hex(Window w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", w);
    return buf;
}

std::string lista_aberto(Display* d) {
    std::string s;
    percorre(d, DefaultRootWindow(d), [&](Window w) {
        const std::string t = titulo_de(d, w);
        XWindowAttributes a;
        if (t.empty() || !XGetWindowAttributes(d, w, &a)) return;
        const char* estado = a.map_state == IsViewable ? "viewable"
                             : a.map_state == IsUnviewable ? "unviewable" : "unmapped";
        s += "  " + hex(w) + " \"" + t + "\" " + estado + " " + std::to_string(a.width) + "x" +
             std::to_string(a.height) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y) + "\n";
    });
    return s.empty() ? "  (no window with a title)\n" : s;
}

}  // namespace

bool espera(const std::string& display, const std::string& titulo, Janela* j, std::string* porque,
            const std::function<bool()>& vivo, double limite_s) {
    const auto inicio = std::chrono::steady_clock::now();
    const auto fim = inicio + std::chrono::duration<double>(limite_s);
    const auto passou = [&] {
        return std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    };
    XSetErrorHandler(ignora);
    Display* d = nullptr;
    while (!(d = XOpenDisplay(display.c_str()))) {
        if (std::chrono::steady_clock::now() > fim) {
            if (porque) *porque = "cannot open display " + display + " after " + passou() + " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A window is taken once it has stayed viewable for ESTAVEL_S: SDL
    // shows a first window, then hides and replaces it when the renderer
    // needs another kind (an OpenGL one).
    Window candidata = 0;
    auto desde = inicio;
    for (;;) {
        Window achada = 0;
        percorre(d, DefaultRootWindow(d), [&](Window w) {
            XWindowAttributes a;
            if (!achada && titulo_de(d, w) == titulo && XGetWindowAttributes(d, w, &a) &&
                a.map_state == IsViewable && a.width > 0 && a.height > 0)
                achada = w;
        });
        const auto agora = std::chrono::steady_clock::now();
        if (achada != candidata) {
            candidata = achada;
            desde = agora;
            achada = 0;
        } else if (achada && agora - desde < std::chrono::duration<double>(ESTAVEL_S)) {
            achada = 0;
        }
        if (achada) {
            XWindowAttributes a;
            Window filho = 0;
            XGetWindowAttributes(d, achada, &a);
            XTranslateCoordinates(d, achada, DefaultRootWindow(d), 0, 0, &j->x, &j->y, &filho);
            j->id = hex(achada);
            j->w = a.width;
            j->h = a.height;
            XCloseDisplay(d);
            return true;
        }
        const bool acabou = vivo && !vivo();
        if (acabou || std::chrono::steady_clock::now() > fim) {
            if (porque)
                *porque = "no viewable window titled \"" + titulo + "\" on " + display + " after " +
                          passou() + " s; " +
                          (acabou ? "the program has ended" : "the program is still running") +
                          ". Windows there:\n" + lista_aberto(d);
            XCloseDisplay(d);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool sem_repeticao(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XAutoRepeatOff(d);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

std::string lista(const std::string& display) {
    XSetErrorHandler(ignora);
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return "  (cannot open display " + display + ")\n";
    const std::string s = lista_aberto(d);
    XCloseDisplay(d);
    return s;
}

}  // namespace janelas
