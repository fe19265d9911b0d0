// Real input: xdotool sends X events through a private Xvfb to the window of
// jogo_x, which prints the gui_tecla and gui_mouse calls it gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "janelas.h"
#include "processo.h"

namespace {

constexpr double LIMITE_XDOTOOL_S = 30;
constexpr int LIMITE_PRONTO_S = 120;  // for the first key to reach the game
constexpr double LIMITE_JOGO_S = janelas::LIMITE_S + 150;  // beyond the game's own limit

testing::AssertionResult xdotool(const processo::Xvfb& x, const std::vector<std::string>& args) {
    return janelas::xdotool(x, args, LIMITE_XDOTOOL_S);
}

using processo::linhas;

// The calls as compared: without the F11 taps that waited for the game, and
// a run of equal presses counted once (an X server that repeats keys makes
// presses like the first one of a key held long enough).
std::vector<std::string> sem_repeticoes(const std::vector<std::string>& v) {
    std::vector<std::string> r;
    for (const auto& l : v) {
        if (l.find("\"F11\"") != std::string::npos) continue;
        const bool pressao = l.rfind("tecla ", 0) == 0 && l.size() > 2 && l.substr(l.size() - 2) == " 0";
        if (!(pressao && !r.empty() && r.back() == l)) r.push_back(l);
    }
    return r;
}

// jogo_x running on a private X server with its window found and given the
// keyboard focus, the server's key repeat off, and a first key (F11) seen
// by the game, so no key of a test is sent before keys reach it.
class JogoX {
  public:
    explicit JogoX(std::vector<std::string> env) : x(1024, 768), tmp("x") {
        if (!x.ok()) {
            porque = x.porque;
            return;
        }
        const std::string marca = tmp.dir + "/pronto";
        env.insert(env.end(), {x.env(), "SDL_VIDEODRIVER=x11", "JOGO_X_PRONTO=" + marca});
        jogo = std::make_unique<processo::Fundo>(std::vector<std::string>{processo::programa("jogo_x")}, env);
        janelas::Janela w;
        const auto achada = janelas::acha(x, "entrada real", jogo.get(), &w);
        if (!achada) {
            porque = achada.message();
            return;
        }
        id = w.id;
        janelas::sem_repeticao(x.display);
        xdotool(x, {"windowfocus", "--sync", id});
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(LIMITE_PRONTO_S);
        while (!pronto && jogo->vivo() && std::chrono::steady_clock::now() < fim) {
            xdotool(x, {"key", "F11"});
            for (int i = 0; i < 50 && !pronto; i++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                pronto = access(marca.c_str(), F_OK) == 0;
            }
        }
        if (!pronto) porque = "F11 never reached the game; " + jogo->relato();
    }

    // Waits for the game's end (Escape, or its own time limit); expirou
    // when it is still running after LIMITE_JOGO_S.
    const processo::Resultado& termina() {
        if (jogo && !terminado) {
            terminado = true;
            const bool acabou = jogo->espera(LIMITE_JOGO_S);
            if (!acabou) jogo->mata();
            saida = jogo->resultado();
            saida.expirou = !acabou;
        }
        return saida;
    }

    processo::Xvfb x;
    processo::Temporario tmp;
    std::string id;
    bool pronto = false;
    std::string porque;  // why it is not ready
    processo::Resultado saida;

  private:
    std::unique_ptr<processo::Fundo> jogo;
    bool terminado = false;
};

}  // namespace

TEST(EntradaReal, DoServidorXAteOsCallbacks) {
    // A long double-click time, so that a slow frame between the two
    // clicks of the double click cannot split it.
    JogoX j({"SDL_MOUSE_DOUBLE_CLICK_TIME=10000"});
    const std::string& id = j.id;
    auto& x = j.x;
    EXPECT_TRUE(j.pronto) << j.porque;
    const bool pronto = j.pronto;
    if (pronto) {
        const std::vector<std::vector<std::string>> passos = {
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
        for (const auto& p : passos) EXPECT_TRUE(xdotool(x, p));
    }
    const processo::Resultado& jogo = j.termina();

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

// The common key names gui.h lists, as real X keys give them.
// xdotool taps modifiers of its own around some keys (Num Lock for the
// keypad, a Shift before Right Shift), so the names must appear in this
// order among the presses, with those extra ones between them.
TEST(EntradaReal, NomesDasTeclasComuns) {
    struct Nome {
        const char* keysym;  // xdotool's
        const char* nome;    // the game's
    };
    const std::vector<Nome> nomes = {
        {"space", "Space"}, {"Return", "Return"}, {"BackSpace", "Backspace"}, {"Tab", "Tab"},
        {"Delete", "Delete"}, {"Insert", "Insert"}, {"Left", "Left"}, {"Right", "Right"},
        {"Up", "Up"}, {"Down", "Down"}, {"Home", "Home"}, {"End", "End"}, {"Prior", "PageUp"},
        {"Next", "PageDown"}, {"F1", "F1"}, {"F12", "F12"}, {"a", "A"}, {"z", "Z"}, {"0", "0"},
        {"9", "9"}, {"Shift_L", "Shift-Left Shift"}, {"Shift_R", "Shift-Right Shift"},
        {"Control_L", "Ctrl-Left Ctrl"}, {"Control_R", "Ctrl-Right Ctrl"}, {"Alt_L", "Alt-Left Alt"},
        {"Super_L", "Left GUI"}, {"Caps_Lock", "CapsLock"}, {"Caps_Lock", "CapsLock"},
        {"KP_Enter", "Keypad Enter"}, {"KP_Add", "Keypad +"}, {"KP_Subtract", "Keypad -"},
        {"KP_Multiply", "Keypad *"}, {"KP_Divide", "Keypad /"}, {"KP_Decimal", "Keypad ."},
        {"KP_0", "Keypad 0"}, {"KP_Insert", "Keypad 0"}, {"Num_Lock", "Numlock"},
        {"minus", "-"}, {"equal", "="}, {"comma", ","}, {"period", "."}, {"slash", "/"},
        {"semicolon", ";"}, {"apostrophe", "'"}, {"bracketleft", "["}, {"bracketright", "]"},
        {"backslash", "\\"}, {"grave", "`"}, {"shift+1", "Shift-1"}, {"shift+a", "Shift-A"},
        {"ctrl+minus", "Ctrl--"}, {"Escape", "Escape"},
    };
    JogoX j({});
    EXPECT_TRUE(j.pronto) << j.porque;
    if (j.pronto) {
        std::vector<std::string> args = {"key", "--delay", "30"};
        for (const auto& n : nomes) args.push_back(n.keysym);
        EXPECT_TRUE(xdotool(j.x, args));
    }
    const processo::Resultado& jogo = j.termina();
    EXPECT_EQ(jogo.status, 0) << jogo.erro;
    std::vector<std::string> pressoes;
    for (const auto& l : sem_repeticoes(linhas(jogo.saida)))
        if (l.size() > 2 && l.substr(l.size() - 2) == " 0") pressoes.push_back(l);
    size_t i = 0;
    for (const auto& n : nomes) {
        const std::string esperada = "tecla \"" + std::string(n.nome) + "\" 0";
        while (i < pressoes.size() && pressoes[i] != esperada) i++;
        ASSERT_LT(i, pressoes.size()) << n.keysym << " did not give " << esperada << "; got:\n" << jogo.saida;
        i++;
    }
}
