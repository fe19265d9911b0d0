// Top-level windows of an X display, for tests that run a program on a
// private Xvfb: waiting for one by its title, and saying what was there
// when it does not come.
#pragma once
#include <functional>
#include <string>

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

}  // namespace janelas
