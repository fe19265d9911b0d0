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

// A mapped top-level window: its id ("0x..."), place and size on the screen.
struct Janela {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;
};

// Waits up to limite_s for a viewable window titled exactly titulo on
// display (":N"), polling every 50 ms; gives up early once vivo, when
// given, returns false (the program that should open it has ended).
// On failure *porque says why: the display could not be opened, the
// program ended, or the time ran out, with the windows that existed then.
bool espera(const std::string& display, const std::string& titulo, Janela* j, std::string* porque,
            const std::function<bool()>& vivo = {}, double limite_s = LIMITE_S);

// One line per top-level window of display: id, title, map state, geometry.
std::string lista(const std::string& display);

}  // namespace janelas
