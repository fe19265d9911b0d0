// gui_ajuda.h's key state under real X input: xdotool drives a private
// Xvfb, jogo_teclas prints the state after every key call and the keys
// pressed and released in each frame. Each step waits for the game to
// report it before the next is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "janelas.h"

namespace {

constexpr double LIMITE_S = 30;
constexpr int REPETICOES = 3;  // presses of a held key that show the X server repeating it

using processo::linhas;

bool comeca(const std::string& l, const std::string& p) { return l.rfind(p, 0) == 0; }

class TeclasReais : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.porque;
        ASSERT_FALSE(tmp.dir.empty());
        jogo = std::make_unique<processo::Fundo>(
            std::vector<std::string>{processo::programa("jogo_teclas")},
            std::vector<std::string>{x.env(), "SDL_VIDEODRIVER=x11"}, tmp.dir, log());
        ASSERT_TRUE(janelas::acha(x, "teclas", jogo.get(), &j)) << saida();
        // No window manager: give the window the keyboard focus directly.
        ASSERT_TRUE(janelas::xdotool(x, {"windowfocus", "--sync", j.id}));
    }
    std::string log() const { return tmp.dir + "/saida.txt"; }
    std::string saida() const { return processo::le_arquivo(log()); }

    // Unless a step has failed already, sends one xdotool command, then waits until the game has printed a
    // line equal to (or, for a prefix ending in "*", starting with) espera
    // after the lines seen so far.
    void passo(const std::vector<std::string>& args, const std::string& espera) {
        if (HasFatalFailure()) return;  // one step missed: the rest would only wait
        ASSERT_TRUE(janelas::xdotool(x, args)) << args[0];
        const bool prefixo = !espera.empty() && espera.back() == '*';
        const std::string alvo = prefixo ? espera.substr(0, espera.size() - 1) : espera;
        size_t achada = 0;
        const bool ok = processo::espera(
            [&] {
                const auto v = linhas(saida());
                for (size_t i = vistas; i < v.size(); i++)
                    if (prefixo ? comeca(v[i], alvo) : v[i] == alvo) return achada = i + 1, true;
                return false;
            },
            LIMITE_S);
        ASSERT_TRUE(ok) << "after xdotool " << args[0] << " " << args.back() << ", no line \"" << espera
                        << "\"; the game " << (jogo->espera(0) ? "has ended" : "runs") << " and printed:\n"
                        << saida();
        vistas = achada;
    }
    // The lines from the one numbered de on.
    std::vector<std::string> desde(size_t de) const {
        auto v = linhas(saida());
        return std::vector<std::string>(v.begin() + static_cast<long>(std::min(de, v.size())), v.end());
    }
    void fim() {
        if (HasFatalFailure()) return;
        passo({"key", "Escape"}, "tecla \"Escape\" 1*");
        ASSERT_TRUE(jogo->espera(LIMITE_S)) << "still running after Escape\n" << saida();
        EXPECT_EQ(jogo->status, 0) << saida();
    }

    processo::Xvfb x{640, 480};
    processo::Temporario tmp{"jogo"};
    std::unique_ptr<processo::Fundo> jogo;
    janelas::Janela j;
    size_t vistas = 0;  // lines already matched by passo
};

// Hold Left, press Shift, release Left: the release arrives as "Shift-Left"
// and Left is no longer held; Shift is, until it is released.
TEST_F(TeclasReais, SoltarComOutroModificador) {
    passo({"keydown", "Left"}, "tecla \"Left\" 0 -> segura [Left] ctrl 0 alt 0 shift 0");
    passo({"keydown", "shift"}, "tecla \"Shift-Left Shift\" 0 -> segura [Left, Left Shift] ctrl 0 alt 0 shift 1");
    passo({"keyup", "Left"}, "tecla \"Shift-Left\" 1 -> segura [Left Shift] ctrl 0 alt 0 shift 1");
    passo({"keyup", "shift"}, "tecla \"Left Shift\" 1 -> segura [] ctrl 0 alt 0 shift 0");
    // The other way round: Shift first, released while Right is held.
    passo({"keydown", "shift"}, "tecla \"Shift-Left Shift\" 0 -> segura [Left Shift] ctrl 0 alt 0 shift 1");
    passo({"keydown", "Right"}, "tecla \"Shift-Right\" 0 -> segura [Left Shift, Right] ctrl 0 alt 0 shift 1");
    passo({"keyup", "shift"}, "tecla \"Left Shift\" 1 -> segura [Right] ctrl 0 alt 0 shift 0");
    passo({"keyup", "Right"}, "tecla \"Right\" 1 -> segura [] ctrl 0 alt 0 shift 0");
    // Ctrl and Alt held over C, released in the other order.
    passo({"keydown", "ctrl"}, "tecla \"Ctrl-Left Ctrl\" 0 -> segura [Left Ctrl] ctrl 1 alt 0 shift 0");
    passo({"keydown", "alt"}, "tecla \"Ctrl-Alt-Left Alt\" 0 -> segura [Left Alt, Left Ctrl] ctrl 1 alt 1 shift 0");
    passo({"keydown", "c"}, "tecla \"Ctrl-Alt-C\" 0 -> segura [C, Left Alt, Left Ctrl] ctrl 1 alt 1 shift 0");
    passo({"keyup", "ctrl"}, "tecla \"Alt-Left Ctrl\" 1 -> segura [C, Left Alt] ctrl 0 alt 1 shift 0");
    passo({"keyup", "alt"}, "tecla \"Left Alt\" 1 -> segura [C] ctrl 0 alt 0 shift 0");
    passo({"keyup", "c"}, "tecla \"C\" 1 -> segura [] ctrl 0 alt 0 shift 0");
    fim();
}

// A key held until the X server repeats it: every repeat arrives as a press,
// the key stays held throughout, and it counts as pressed in one frame only.
TEST_F(TeclasReais, RepeticoesNaoContam) {
    const size_t de = vistas;
    ASSERT_TRUE(janelas::xdotool(x, {"keydown", "a"}));
    const bool repetiu = processo::espera(
        [&] {
            const auto v = desde(de);
            return std::count_if(v.begin(), v.end(), [](const std::string& l) { return comeca(l, "tecla \"A\" 0"); }) >=
                   REPETICOES;
        },
        LIMITE_S);
    ASSERT_TRUE(repetiu) << "the X server did not repeat the held key:\n" << saida();
    passo({"keyup", "a"}, "tecla \"A\" 1 -> segura [] ctrl 0 alt 0 shift 0");
    // The frame that ends with the release may come after that line.
    ASSERT_TRUE(processo::espera([&] { return saida().find("soltou [A]") != std::string::npos; }, LIMITE_S));
    int apertou = 0, soltou = 0;
    for (const auto& l : desde(de)) {
        if (comeca(l, "tecla \"A\" 0")) {
            EXPECT_EQ(l, "tecla \"A\" 0 -> segura [A] ctrl 0 alt 0 shift 0");
        }
        if (comeca(l, "quadro")) {
            apertou += l.find("apertou [A]") != std::string::npos;
            soltou += l.find("soltou [A]") != std::string::npos;
        }
    }
    EXPECT_EQ(apertou, 1) << saida();
    EXPECT_EQ(soltou, 1) << saida();
    fim();
}

// A tap: pressed in one frame, released in that one or a later one, and
// never held after.
TEST_F(TeclasReais, ToqueRapido) {
    const size_t de = vistas;
    passo({"key", "space"}, "tecla \"Space\" 1 -> segura [] ctrl 0 alt 0 shift 0");
    ASSERT_TRUE(processo::espera([&] { return saida().find("soltou [Space]") != std::string::npos; }, LIMITE_S));
    int apertou = 0, soltou = 0;
    for (const auto& l : desde(de))
        if (comeca(l, "quadro")) {
            apertou += l.find("apertou [Space]") != std::string::npos;
            soltou += l.find("soltou [Space]") != std::string::npos;
        }
    EXPECT_EQ(apertou, 1) << saida();
    EXPECT_EQ(soltou, 1) << saida();
    fim();
}

}  // namespace
