// Real input: xdotool sends X events through a private Xvfb to the window of
// jogo_x, which prints the gui_tecla and gui_mouse calls it gets.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "janelas.h"
#include "processo.h"

namespace {

constexpr double LIMITE_XDOTOOL_S = 30;
constexpr double LIMITE_JOGO_S = janelas::LIMITE_S + 150;  // beyond the game's own limit

processo::Resultado xdotool(const processo::Xvfb& x, std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/env", "xdotool"});
    return processo::executa(args, {x.env()}, LIMITE_XDOTOOL_S);
}

std::vector<std::string> linhas(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// The X server repeats a key held long enough, however briefly xdotool means
// to hold it; such repeats are key presses like the first one, so a run of
// equal press lines counts as one here.
std::vector<std::string> sem_repeticoes(const std::vector<std::string>& v) {
    std::vector<std::string> r;
    for (const auto& l : v) {
        const bool pressao = l.rfind("tecla ", 0) == 0 && l.size() > 2 && l.substr(l.size() - 2) == " 0";
        if (!(pressao && !r.empty() && r.back() == l)) r.push_back(l);
    }
    return r;
}

}  // namespace

TEST(EntradaReal, DoServidorXAteOsCallbacks) {
    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;

    processo::Resultado jogo;
    std::atomic<bool> acabou{false};
    std::thread t([&] {
        // A long double-click time, so that a slow frame between the two
        // clicks of the double click cannot split it.
        jogo = processo::executa({processo::programa("jogo_x")},
                                 {x.env(), "SDL_VIDEODRIVER=x11", "SDL_MOUSE_DOUBLE_CLICK_TIME=10000"},
                                 LIMITE_JOGO_S);
        acabou = true;
    });

    // No window manager: wait for the window to be mapped, then give it the
    // keyboard focus directly.
    janelas::Janela w;
    std::string porque;
    janelas::espera(x.display, "entrada real", &w, &porque, [&] { return !acabou; });
    const std::string id = w.id;
    EXPECT_FALSE(id.empty()) << porque;
    if (!id.empty()) {
        const std::vector<std::vector<std::string>> passos = {
            {"windowfocus", "--sync", id},
            // Space down and up; Space released while Shift is held.
            {"key", "space"},
            {"keydown", "shift", "key", "space", "keyup", "shift"},
            // A left click, then a double click far enough away to count anew.
            {"mousemove", "--window", id, "--sync", "100", "100"},
            {"click", "1"},
            {"mousemove", "--window", id, "--sync", "400", "300"},
            {"click", "--repeat", "2", "--delay", "80", "1"},
            // Motion with no button, the middle button, the wheel both ways
            // and the two extra buttons: nothing.
            {"mousemove", "--window", id, "--sync", "200", "150"},
            {"click", "2"},
            {"click", "4"},
            {"click", "5"},
            {"click", "8"},
            {"click", "9"},
            // A drag with the right button.
            {"mousedown", "3"},
            {"mousemove", "--window", id, "--sync", "260", "190"},
            {"mouseup", "3"},
            {"key", "Escape"},
        };
        for (const auto& p : passos) {
            const auto r = xdotool(x, p);
            EXPECT_EQ(r.status, 0) << p[0] << ": " << r.erro;
        }
    }
    t.join();

    EXPECT_FALSE(jogo.expirou);
    EXPECT_EQ(jogo.status, 0) << jogo.erro;
    const std::vector<std::string> esperado = {
        "tecla \"Space\" 0",
        "tecla \"Space\" 1",
        "tecla \"Shift-Left Shift\" 0",
        "tecla \"Shift-Space\" 0",
        "tecla \"Shift-Space\" 1",
        "tecla \"Left Shift\" 1",
        "mouse 100 100 0 0",
        "mouse 100 100 0 1",
        "mouse 400 300 0 0",
        "mouse 400 300 0 1",
        "mouse 400 300 0 0",
        "mouse 400 300 0 2",
        "mouse 200 150 1 0",
        "mouse 260 190 1 0",
        "mouse 260 190 1 1",
        "tecla \"Escape\" 0",
        "tecla \"Escape\" 1",
    };
    EXPECT_EQ(sem_repeticoes(linhas(jogo.saida)), esperado) << jogo.erro;
}
