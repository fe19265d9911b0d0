// Finds a top-level X window by its title and waits for it or asks it to
// close the way a window manager does: a WM_DELETE_WINDOW client message.
//   janela_x espera TITULO   waits (up to 30 s) until it is mapped; prints its id
//   janela_x fecha TITULO    sends the close request
// Exit status 0 on success, 1 when no such window appears.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

Window procura(Display* d, Window w, const char* titulo) {
    char* nome = nullptr;
    if (XFetchName(d, w, &nome) && nome) {
        const bool igual = std::strcmp(nome, titulo) == 0;
        XFree(nome);
        XWindowAttributes a;
        if (igual && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window raiz, pai, *filhos = nullptr;
    unsigned n = 0;
    Window achada = 0;
    if (XQueryTree(d, w, &raiz, &pai, &filhos, &n)) {
        for (unsigned i = 0; i < n && !achada; i++) achada = procura(d, filhos[i], titulo);
        if (filhos) XFree(filhos);
    }
    return achada;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s espera|fecha TITULO\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    Window w = 0;
    for (int i = 0; i < 300 && !w; i++) {
        w = procura(d, DefaultRootWindow(d), argv[2]);
        if (!w) usleep(100000);
    }
    if (!w) return 1;
    if (std::strcmp(argv[1], "fecha") == 0) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XSync(d, False);
    }
    std::printf("0x%lx\n", w);
    XCloseDisplay(d);
    return 0;
}
