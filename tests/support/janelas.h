// The X side of a test that runs a program on a private Xvfb: waiting for
// its window by the title (and saying what was there when it does not
// come), input through xdotool, the window's picture read back from the
// server, and a close request as a window manager sends it.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "processo.h"
#include "tela.h"

namespace janelas {

// Long enough for a program started on a machine loaded with other builds
// and test runs; a wait ends as soon as the window is there.
constexpr double LIMITE_S = 180;

// How long a window must stay viewable, with the same id, to be taken.
constexpr double ESTAVEL_S = 1.0;

// A mapped top-level window: its id ("0x..."), place and size on the screen.
struct Janela {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;
};

// Waits up to limite_s for a viewable window titled exactly titulo on
// display (":N"), the same one for ESTAVEL_S, polling every 50 ms; gives up early once vivo, when
// given, returns false (the program that should open it has ended).
// On failure *porque says why: the display could not be opened, the
// program ended, or the time ran out, with the windows that existed then.
bool espera(const std::string& display, const std::string& titulo, Janela* j, std::string* porque,
            const std::function<bool()>& vivo = {}, double limite_s = LIMITE_S);

// Turns the X server's key auto-repeat off, so that a key held longer than
// meant on a loaded machine gives no extra presses. False when the display
// cannot be opened.
bool sem_repeticao(const std::string& display);

// One line per top-level window of display: id, title, map state, geometry.
std::string lista(const std::string& display);

// The viewable window titled titulo on the server x, waited for as espera
// does while dono runs. A failure says why, with the windows there, whether
// the program still runs and what it wrote.
testing::AssertionResult acha(const processo::Xvfb& x, const std::string& titulo,
                              processo::Fundo* dono, Janela* j, double limite_s = LIMITE_S);

// xdotool (found on $PATH) with args on display; a failure names the
// command, its status and what it printed.
testing::AssertionResult xdotool(const std::string& display, const std::vector<std::string>& args,
                                 double limite_s = 30);
testing::AssertionResult xdotool(const processo::Xvfb& x, const std::vector<std::string>& args,
                                 double limite_s = 30);

// The screen's picture of the window (or of the whole screen), read from
// the X server; empty when it cannot be read.
tela::Quadro captura(const std::string& display, const Janela& j);
tela::Quadro captura(const processo::Xvfb& x, const Janela& j);
tela::Quadro captura(const std::string& display);

// Reads the window's picture until pronto accepts one, up to limite_s; the
// last picture read goes to ultimo. True when accepted.
bool espera_quadro(const processo::Xvfb& x, const Janela& j,
                   const std::function<bool(const tela::Quadro&)>& pronto,
                   tela::Quadro* ultimo = nullptr, double limite_s = 30);

// Asks the viewable window titled titulo (waited for up to limite_s) to
// close, as a window manager does: a WM_DELETE_WINDOW client message.
testing::AssertionResult fecha(const std::string& display, const std::string& titulo,
                               double limite_s = 60);

}  // namespace janelas
