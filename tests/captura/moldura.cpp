// A window manager at its smallest: every top-level window that asks to be
// mapped goes inside a frame of its own, TOPO pixels of title bar above
// it, as a reparenting window manager puts it; the frame follows the
// window's size and place. Prints "ready" once it manages the screen.
#include <X11/Xlib.h>

#include <cstdio>
#include <map>

namespace {

constexpr int TOPO = 24;                  // the frame's title bar, pixels
constexpr unsigned long CINZA = 0x808080;  // its colour

int outro_gerenciador = 0;

int ao_erro(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) outro_gerenciador = 1;
    return 0;  // a window gone while it is being framed
}

}  // namespace

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "moldura: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ao_erro);
    const Window raiz = DefaultRootWindow(d);
    XSelectInput(d, raiz, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    if (outro_gerenciador) {
        std::fprintf(stderr, "moldura: another window manager runs\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::map<Window, Window> moldura_de;  // a window's frame
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapRequest) {
            const Window w = e.xmaprequest.window;
            if (moldura_de.count(w) == 0) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(d, w, &a)) continue;
                const Window m = XCreateSimpleWindow(d, raiz, a.x, a.y, static_cast<unsigned>(a.width),
                                                     static_cast<unsigned>(a.height + TOPO), 0, 0, CINZA);
                XReparentWindow(d, w, m, 0, TOPO);
                XMapWindow(d, m);
                moldura_de[w] = m;
            }
            XMapWindow(d, w);
        } else if (e.type == ConfigureRequest) {
            const XConfigureRequestEvent& c = e.xconfigurerequest;
            XWindowChanges x = {c.x, c.y, c.width, c.height, c.border_width, c.above, c.detail};
            auto it = moldura_de.find(c.window);
            if (it == moldura_de.end()) {
                XConfigureWindow(d, c.window, static_cast<unsigned>(c.value_mask), &x);
            } else {
                // The frame takes the place and the size, its bar added;
                // the window stays below the bar.
                XWindowAttributes a;
                if (!XGetWindowAttributes(d, c.window, &a)) continue;
                const int w = c.value_mask & CWWidth ? c.width : a.width;
                const int h = c.value_mask & CWHeight ? c.height : a.height;
                XWindowChanges m = {};
                m.x = c.x;
                m.y = c.y;
                m.width = w;
                m.height = h + TOPO;
                XConfigureWindow(d, it->second, static_cast<unsigned>(c.value_mask & (CWX | CWY)) | CWWidth | CWHeight,
                                 &m);
                XResizeWindow(d, c.window, static_cast<unsigned>(w), static_cast<unsigned>(h));
            }
        } else if (e.type == DestroyNotify) {
            auto it = moldura_de.find(e.xdestroywindow.window);
            if (it != moldura_de.end()) {
                XDestroyWindow(d, it->second);
                moldura_de.erase(it);
            }
        }
        XFlush(d);
    }
}
