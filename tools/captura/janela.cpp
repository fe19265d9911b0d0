// janela.cpp -- the game's window: found on the X server's tree of
// windows by its _NET_WM_PID, its place kept up to date, its picture read.
#include "estado.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace corrida {

using imagem::Imagem;

namespace {

// Real clock: a window is the game's once it has stayed viewable this long,
// seconds. SDL shows a first window, then replaces it for an OpenGL renderer.
constexpr double ESTAVEL_S = 1.0;

// A window as the walk meets it: its _NET_WM_PID (-1 without one) and its
// attributes (lida false when they could not be read: it has gone).
struct JanelaX {
    Window id = 0;
    long pid = -1;
    bool lida = false;
    XWindowAttributes a = {};
};

// What the walk does after a window: go into the windows below it or not.
enum class Passo { DESCE, PULA };

// Every window below w down to niveis levels, each handed to visita(j,
// nivel) before those below it (nivel 0: w's children).
void percorre_janelas(Display* d, Window w, int niveis, const std::function<Passo(const JanelaX&, int)>& visita,
                      int nivel = 0) {
    Window raiz, pai, *filhos = nullptr;
    unsigned n = 0;
    if (nivel >= niveis || !XQueryTree(d, w, &raiz, &pai, &filhos, &n)) return;
    const Atom net_pid = XInternAtom(d, "_NET_WM_PID", False);
    for (unsigned i = 0; i < n; i++) {
        JanelaX j;
        j.id = filhos[i];
        Atom tipo;
        int formato;
        unsigned long ni, resta;
        unsigned char* dados = nullptr;
        if (XGetWindowProperty(d, j.id, net_pid, 0, 1, False, XA_CARDINAL, &tipo, &formato, &ni, &resta, &dados) ==
                Success && dados != nullptr) {
            if (ni == 1) j.pid = *reinterpret_cast<long*>(dados);
            XFree(dados);
        }
        j.lida = XGetWindowAttributes(d, j.id, &j.a) != 0;
        if (visita(j, nivel) == Passo::DESCE) percorre_janelas(d, j.id, niveis, visita, nivel + 1);
    }
    if (filhos) XFree(filhos);
}

}  // namespace

std::string lista_janelas(Corrida& k) {
    std::string s = "--- windows on the display " + std::string(DisplayString(k.dpy)) + " ---\n";
    int listadas = 0;
    percorre_janelas(k.dpy, DefaultRootWindow(k.dpy), 1, [&](const JanelaX& j, int) {
        if (!j.lida) return Passo::PULA;
        char* nome = nullptr;
        XFetchName(k.dpy, j.id, &nome);
        char linha[512];
        std::snprintf(linha, sizeof linha, "0x%lx \"%s\" pid %ld %dx%d+%d+%d %s\n", j.id, nome ? nome : "", j.pid,
                      j.a.width, j.a.height, j.a.x, j.a.y, j.a.map_state == IsViewable ? "visible" : "not visible");
        if (nome) XFree(nome);
        s += linha;
        listadas++;
        return Passo::PULA;
    });
    if (listadas == 0) s += "(none)\n";
    return s;
}

bool acha_janela(Corrida& k, double limite_s) {
    // On the player's screen a window manager puts the game's window inside
    // a frame of its own, a few levels down.
    constexpr int NIVEIS_MOLDURA = 3;
    const double fim = agora_s() + limite_s;
    Janela candidata = {};
    double desde = 0;
    do {
        int visiveis = 0;
        k.jan = {};
        const int niveis = k.gravando ? 1 + NIVEIS_MOLDURA : 1;
        percorre_janelas(k.dpy, DefaultRootWindow(k.dpy), niveis, [&](const JanelaX& j, int nivel) {
            const bool do_jogo = j.pid == k.pid_jogo && j.lida && j.a.map_state == IsViewable;
            if (nivel == 0) {
                if (do_jogo && ++visiveis == 1) k.jan = {j.id, j.a.x, j.a.y, j.a.width, j.a.height};
                return j.pid != k.pid_jogo && k.jan.id == 0 ? Passo::DESCE : Passo::PULA;
            }
            if (k.jan.id != 0) return Passo::PULA;
            if (!do_jogo) return Passo::DESCE;
            k.jan = {j.id, j.a.x, j.a.y, j.a.width, j.a.height};
            return Passo::PULA;
        });
        confere_x(k);
        if (k.jan.id != candidata.id) {
            candidata = k.jan;
            desde = agora_s();
        }
        if (k.jan.id != 0 && (k.op->fixo || agora_s() - desde >= ESTAVEL_S)) {
            if (visiveis > 1)
                falha(k, "the game shows " + std::to_string(visiveis) +
                      " windows: gui-captura shoots one, and cannot tell which is meant");
            return true;
        }
        if (!vivo(k)) return false;
        confere_xvfb(k);
        std::this_thread::sleep_for(std::chrono::milliseconds(ESPIA_MS));
    } while (agora_s() < fim);
    k.jan = {};
    return false;
}

void rele_janela(Corrida& k) {
    XWindowAttributes a;
    if (XGetWindowAttributes(k.dpy, k.jan.id, &a) && a.map_state == IsViewable) {
        k.jan.x = a.x;
        k.jan.y = a.y;
        k.jan.w = a.width;
        k.jan.h = a.height;
    }
}

Imagem converte(XImage* x) {
    Imagem im;
    auto desloca = [](unsigned long m) {
        int s = 0;
        while (m != 0 && !(m & 1)) m >>= 1, s++;
        return s;
    };
    const int sr = desloca(x->red_mask), sg = desloca(x->green_mask), sb = desloca(x->blue_mask);
    im.w = x->width;
    im.h = x->height;
    im.rgba.resize(static_cast<size_t>(im.w) * im.h * 4);
    for (int y = 0; y < im.h; y++)
        for (int xx = 0; xx < im.w; xx++) {
            const unsigned long p = XGetPixel(x, xx, y);
            uint8_t* d = im.px(xx, y);
            d[0] = static_cast<uint8_t>((p & x->red_mask) >> sr);
            d[1] = static_cast<uint8_t>((p & x->green_mask) >> sg);
            d[2] = static_cast<uint8_t>((p & x->blue_mask) >> sb);
            d[3] = 255;
        }
    return im;
}

Imagem captura(Corrida& k) {
    rele_janela(k);
    Imagem im;
    XImage* x = XGetImage(k.dpy, k.jan.id, 0, 0, static_cast<unsigned>(k.jan.w), static_cast<unsigned>(k.jan.h),
                          AllPlanes, ZPixmap);
    if (x == nullptr) {
        XSync(k.dpy, False);
        XWindowAttributes a;
        std::string agora = "it has gone";
        if (XGetWindowAttributes(k.dpy, k.jan.id, &a))
            agora = "it is now " + std::to_string(a.width) + "x" + std::to_string(a.height) +
                    (a.map_state == IsViewable ? ", visible" : ", not visible");
        falha(k, "cannot read the window's picture (" + std::string(k.erro_x[0] ? k.erro_x : "no X error") +
                     "): the window was " + std::to_string(k.jan.w) + "x" + std::to_string(k.jan.h) + ", " + agora);
    }
    im = converte(x);
    XDestroyImage(x);
    return im;
}

XImage* le_janela(Corrida& k) {
    XWindowAttributes a;
    XImage* x = nullptr;
    if (XGetWindowAttributes(k.dpy, k.jan.id, &a) && a.map_state == IsViewable)
        x = XGetImage(k.dpy, k.jan.id, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                      AllPlanes, ZPixmap);
    XSync(k.dpy, False);
    k.erro_x[0] = '\0';  // a window that could not be read is not the recording's failure
    return x;
}

}  // namespace corrida
