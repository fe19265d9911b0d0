// fecha_janela TITLE: asks every top-level window titled TITLE on $DISPLAY
// to close, as a window manager's close button does (a WM_DELETE_WINDOW
// client message), so SDL delivers SDL_QUIT with no window manager
// running. Exit status 0 when at least one window was asked, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

int pede(Display* d, Window w, Atom protocolos, Atom apagar) {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = protocolos;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(apagar);
    ev.xclient.data.l[1] = CurrentTime;
    return XSendEvent(d, w, False, NoEventMask, &ev) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TITLE\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const Atom protocolos = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom apagar = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window raiz = 0, pai = 0;
    Window* filhas = nullptr;
    unsigned n = 0;
    int pedidos = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &raiz, &pai, &filhas, &n)) {
        for (unsigned i = 0; i < n; i++) {
            char* nome = nullptr;
            if (XFetchName(d, filhas[i], &nome) && nome != nullptr) {
                if (std::strcmp(nome, argv[1]) == 0) pedidos += pede(d, filhas[i], protocolos, apagar);
                XFree(nome);
            }
        }
        if (filhas != nullptr) XFree(filhas);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return pedidos > 0 ? 0 : 1;
}
