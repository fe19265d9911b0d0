// Windows of a private X server: waiting for one, listing them, input,
// reading the screen back and asking a window to close.
#include "janelas.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace janelas {

namespace {

// The window's title, empty when it has none.
std::string titulo_de(Display* d, Window w) {
    char* nome = nullptr;
    std::string t;
    // Xlib allocates the name, so it is copied into the string and then released with XFree.
    if (XFetchName(d, w, &nome) && nome) {
        t = nome;
        XFree(nome);
    }
    return t;
}

// Visits w and every window below it.
void percorre(Display* d, Window w, const std::function<void(Window)>& visita) {
    // The parent comes before its children, so a search that keeps its first match gets the
    // outermost window of that title.
    visita(w);
    Window raiz = 0, pai = 0, *filhos = nullptr;
    unsigned n = 0;
    // A window destroyed since it was listed makes the query fail; its subtree is skipped and the
    // walk goes on with the siblings.
    if (!XQueryTree(d, w, &raiz, &pai, &filhos, &n)) return;
    for (unsigned i = 0; i < n; i++) percorre(d, filhos[i], visita);
    // The list of children belongs to the caller, and is null for a window that has none.
    if (filhos) XFree(filhos);
}

// Ignores errors about windows destroyed while they are being looked at.
int ignora(Display*, XErrorEvent*) { return 0; }

// The form kept in Janela::id: window 4194305 becomes "0x400001", which fecha turns back into a
// number with stoul in base 16.
std::string hex(Window w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", w);
    return buf;
}

// Takes an open connection rather than a display name, so espera can describe the screen over the
// one it already has when it gives up.
std::string lista_aberto(Display* d) {
    std::string s;
    percorre(d, DefaultRootWindow(d), [&](Window w) {
        const std::string t = titulo_de(d, w);
        XWindowAttributes a;
        // Windows without a title are left out, and so is one that vanished after its title was
        // read, since its attributes would be unset.
        if (t.empty() || !XGetWindowAttributes(d, w, &a)) return;
        // Unviewable means mapped while some ancestor is not, so the window still does not show.
        const char* estado = a.map_state == IsViewable ? "viewable"
                             : a.map_state == IsUnviewable ? "unviewable" : "unmapped";
        // A line reads like: 0x400001 "jogo" viewable 640x480+10+20. The position is relative to
        // the parent window, not to the screen.
        s += "  " + hex(w) + " \"" + t + "\" " + estado + " " + std::to_string(a.width) + "x" +
             std::to_string(a.height) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y) + "\n";
    });
    return s.empty() ? "  (no window with a title)\n" : s;
}

}  // namespace

bool espera(const std::string& display, const std::string& titulo, Janela* j, std::string* porque,
            const std::function<bool()>& vivo, double limite_s) {
    // One clock covers both phases: time spent opening the display is taken from the time left to
    // find the window.
    const auto inicio = std::chrono::steady_clock::now();
    const auto fim = inicio + std::chrono::duration<double>(limite_s);
    const auto passou = [&] {
        return std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    };
    // Xlib's default handler ends the process on a protocol error, and a window may vanish between
    // two requests. The handler is global to the process and stays in place after the return.
    XSetErrorHandler(ignora);
    Display* d = nullptr;
    // A server still starting refuses connections, so the opening is retried. The limit is checked
    // after a failed attempt, which gives at least one attempt even with a limit of 0.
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
    // The moment candidata was first seen; together they measure how long the same id has been
    // viewable.
    auto desde = inicio;
    for (;;) {
        Window achada = 0;
        percorre(d, DefaultRootWindow(d), [&](Window w) {
            XWindowAttributes a;
            // Once a match is held the remaining windows cost no more requests. The attributes are
            // read after the call that fills them has succeeded.
            if (!achada && titulo_de(d, w) == titulo && XGetWindowAttributes(d, w, &a) &&
                a.map_state == IsViewable && a.width > 0 && a.height > 0)
                achada = w;
        });
        const auto agora = std::chrono::steady_clock::now();
        // Any change restarts the clock, including the window going away (achada is 0 then). If
        // one window shows at 0.2 s and another replaces it at 0.8 s, the second is taken at about
        // 1.8 s. Clearing achada sends this round on to the time checks below.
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
            // The attributes give a position relative to the parent, which may be a window
            // manager's frame. Translating the window's corner (0, 0) gives the place on the root
            // window, which captura needs.
            XTranslateCoordinates(d, achada, DefaultRootWindow(d), 0, 0, &j->x, &j->y, &filho);
            j->id = hex(achada);
            j->w = a.width;
            j->h = a.height;
            XCloseDisplay(d);
            return true;
        }
        // Asked after the search, so the state reported is the one that ended the wait. Without a
        // vivo function the time limit alone ends it.
        const bool acabou = vivo && !vivo();
        if (acabou || std::chrono::steady_clock::now() > fim) {
            if (porque)
                *porque = "no viewable window titled \"" + titulo + "\" on " + display + " after " +
                          passou() + " s" +
                          (acabou ? "; the program has ended" : vivo ? "; the program is still running" : "") +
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
    // The request is merely queued until now; XSync sends it and waits for the server to process
    // it before the connection closes.
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

std::string lista(const std::string& display) {
    XSetErrorHandler(ignora);
    Display* d = XOpenDisplay(display.c_str());
    // The failure comes back as text in place of the list, so a caller can put it straight into a
    // message.
    if (!d) return "  (cannot open display " + display + ")\n";
    const std::string s = lista_aberto(d);
    XCloseDisplay(d);
    return s;
}

testing::AssertionResult acha(const processo::Xvfb& x, const std::string& titulo,
                              processo::Fundo* dono, Janela* j, double limite_s) {
    std::string porque;
    // Passing vivo ends the wait soon after the program dies, instead of using up the whole limit.
    if (espera(x.display, titulo, j, &porque, [&] { return dono->vivo(); }, limite_s))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << porque << dono->relato();
}

testing::AssertionResult xdotool(const std::string& display, const std::vector<std::string>& args,
                                 double limite_s) {
    const std::string prog = processo::no_path("xdotool");
    std::string cmd = "xdotool";
    // Built before the check for the program, so that a missing xdotool is also reported with the
    // command that was wanted.
    for (const auto& a : args) cmd += " " + a;
    if (prog.empty()) return testing::AssertionFailure() << cmd << ": xdotool is not on $PATH";
    std::vector<std::string> argv = {prog};
    argv.insert(argv.end(), args.begin(), args.end());
    // DISPLAY goes in as an extra variable and replaces an inherited one, so the input reaches the
    // private server.
    const auto r = processo::executa(argv, {"DISPLAY=" + display}, limite_s);
    if (r.status == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << cmd << " on " << display << ": " << processo::descreve(r);
}

testing::AssertionResult xdotool(const processo::Xvfb& x, const std::vector<std::string>& args,
                                 double limite_s) {
    return xdotool(x.display, args, limite_s);
}

namespace {

// The rectangle (x, y, w, h) of the root window, clipped to the screen.
tela::Quadro le_raiz(const std::string& display, int x, int y, int w, int h) {
    tela::Quadro q;
    XSetErrorHandler(ignora);
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return q;
    const Window raiz = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, raiz, &a);
    // A negative width asks for the whole screen, as captura does when given no window; the size
    // is known once the root's attributes are read.
    if (w < 0) {
        x = y = 0;
        w = a.width;
        h = a.height;
    }
    // XGetImage fails for a rectangle that leaves the screen, so just the visible part is
    // requested. For x = -10 and w = 100 on an 800 pixel wide screen, x0 is 0 and x1 is 90;
    // columns 0 to 9 of the frame stay black.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, a.width), y1 = std::min(y + h, a.height);
    XImage* im = x1 > x0 && y1 > y0
                     ? XGetImage(d, raiz, x0, y0, static_cast<unsigned>(x1 - x0),
                                 static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap)
                     : nullptr;
    if (im != nullptr) {
        // A window partly off the screen reads as black where it is hidden.
        q.w = w;
        q.h = h;
        q.px.assign(static_cast<size_t>(w) * h, tela::Cor{0, 0, 0});
        // Moves the channel's mask down to bit 0, then scales the field to 0..255. A mask of
        // 0xF800 shifts by 11 and leaves 31, so a field of 16 gives 16 * 255 / 31 = 131 and 31
        // gives 255. An empty mask gives 0, the divisor 1 avoiding a division by zero.
        const auto canal = [](unsigned long p, unsigned long mascara) {
            int desloca = 0;
            while (mascara && !(mascara & 1)) {
                mascara >>= 1;
                desloca++;
            }
            return static_cast<uint8_t>(((p >> desloca) & mascara) * 255 / (mascara ? mascara : 1));
        };
        for (int py = y0; py < y1; py++)
            for (int px = x0; px < x1; px++) {
                // The image starts at (x0, y0) but the frame at (x, y), hence the two different
                // offsets for the same screen pixel.
                const unsigned long p = XGetPixel(im, px - x0, py - y0);
                q.px[static_cast<size_t>(py - y) * w + (px - x)] = {
                    canal(p, im->red_mask), canal(p, im->green_mask), canal(p, im->blue_mask)};
            }
        XDestroyImage(im);
    }
    XCloseDisplay(d);
    return q;
}

}  // namespace

// Reads the root window at the place recorded in j, so something drawn over the window appears in
// the picture, and a window moved since then is not followed.
tela::Quadro captura(const std::string& display, const Janela& j) {
    return le_raiz(display, j.x, j.y, j.w, j.h);
}

tela::Quadro captura(const processo::Xvfb& x, const Janela& j) { return captura(x.display, j); }

tela::Quadro captura(const std::string& display) { return le_raiz(display, 0, 0, -1, -1); }

bool espera_quadro(const processo::Xvfb& x, const Janela& j,
                   const std::function<bool(const tela::Quadro&)>& pronto, tela::Quadro* ultimo,
                   double limite_s) {
    tela::Quadro q;
    // The pronto function sees readable frames alone; a failed capture counts as not ready and is
    // tried again.
    const bool ok = processo::espera([&] { q = captura(x, j); return q.w > 0 && pronto(q); }, limite_s);
    // Handed over after a timeout too, so that a failing test can show what was on the screen.
    if (ultimo) *ultimo = std::move(q);
    return ok;
}

testing::AssertionResult fecha(const std::string& display, const std::string& titulo, double limite_s) {
    Janela j;
    std::string porque;
    // The wait closes its own connection and leaves just the id in j, so a second connection is
    // opened below for sending.
    if (!espera(display, titulo, &j, &porque, {}, limite_s))
        return testing::AssertionFailure() << "no window to close: " << porque;
    XSetErrorHandler(ignora);
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return testing::AssertionFailure() << "cannot open display " << display;
    // What a window manager sends: WM_PROTOCOLS with WM_DELETE_WINDOW.
    const Window w = std::stoul(j.id, nullptr, 16);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, so the atom and the time go in data.l.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no propagation and an empty mask, the event goes to the client that created the window.
    // Success means the request was sent; the program may still take its time to close, or
    // decline.
    const Status enviado = XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    if (!enviado) return testing::AssertionFailure() << "the close request to " << j.id << " was not sent";
    return testing::AssertionSuccess();
}

}  // namespace janelas
