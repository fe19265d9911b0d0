// Start-up failures, one table checked every way: the test game and the
// real program under the recorder (the message on standard output byte for
// byte, exit status 1, what is released, whether the game was asked for
// its window, no frame run), the real program without it (the same bytes),
// and the real program on a terminal, as from an interactive shell (the
// same bytes as the terminal shows them, status 1, the terminal's settings
// and size unchanged, no process left). SDL_Init, the audio device and the
// renderer fail for real; SDL's fallback to a driver that shows nothing is
// turned down by the framework; the display bounds and the window, which
// SDL gives on any video driver, fail through the recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro.h"

namespace {

using Linhas = std::vector<std::string>;

struct Falha {
    const char* nome;
    std::vector<std::string> env;
    const char* chamada;   // the recorded call the message follows
    const char* mensagem;  // printed before the error text
    const char* texto;     // the error text when the framework sets it; else the one recorded
    const char* final;     // printed after it
    Linhas liberado;       // recorded calls after the failing one
    bool init;             // gui_init ran
};

// A file in a directory that cannot exist, even for root: /dev/null is no
// directory.
const char* const SEM_DIRETORIO = "/dev/null/nao/existe/saida.raw";

const Linhas CLEANUP = {"espiao Mix_Quit", "espiao SDL_Quit"};
const Linhas SO_SDL_QUIT = {"espiao SDL_Quit"};

const Falha FALHAS[] = {
    {"SDL_Init", {"SDL_VIDEODRIVER=bogus"}, "espiao SDL_Init 0x7231 -> -1", "SDL_Init error: ", nullptr,
     "\n", {}, false},
    // With no driver asked for, SDL would fall back to its offscreen
    // driver and the game would run unseen. XDG_RUNTIME_DIR is set as in a
    // desktop session; without it libwayland adds a line of its own.
    {"SDL_Init_SemDisplay", {"SDL_VIDEODRIVER=", "DISPLAY=", "XDG_RUNTIME_DIR=/tmp"},
     "espiao SDL_Init 0x7231 -> 0", "SDL_Init error: ",
     "no display to open a window on (DISPLAY is not set)", "\n", SO_SDL_QUIT, false},
    {"SDL_Init_DisplayInexistente", {"SDL_VIDEODRIVER=", "DISPLAY=:999", "XDG_RUNTIME_DIR=/tmp"},
     "espiao SDL_Init 0x7231 -> 0", "SDL_Init error: ", "no display to open a window on (DISPLAY=\":999\")",
     "\n", SO_SDL_QUIT, false},
    {"Mix_OpenAudio",
     {"SDL_AUDIODRIVER=disk", std::string("SDL_DISKAUDIOFILE=") + SEM_DIRETORIO},
     "espiao Mix_OpenAudio 44100 0x8010 2 2048 -> -1", "SDL_mixer Error: ", nullptr, "\n", SO_SDL_QUIT,
     false},
    // No line end after this one.
    {"SDL_GetDisplayBounds", {"ESPIAO_FALHA=SDL_GetDisplayBounds"},
     "espiao SDL_GetDisplayBounds 0 -> -1", "SDL_GetDisplayBounds failed: ", nullptr, "", CLEANUP, false},
    {"SDL_CreateWindow", {"ESPIAO_FALHA=SDL_CreateWindow"}, "espiao SDL_CreateWindow ",
     "SDL_CreateWindow error: ", nullptr, "\n", CLEANUP, true},
    // The dummy driver has no accelerated renderer.
    {"SDL_CreateRenderer", {"SDL_VIDEODRIVER=dummy"}, "espiao SDL_CreateRenderer ",
     "SDL_CreateRenderer error: ", nullptr, "\n", CLEANUP, true},
};

// Whether the failure is the recorder's: then every run needs it.
bool injetada(const Falha& f) {
    for (const auto& e : f.env)
        if (rastro::comeca(e, "ESPIAO_")) return true;
    return false;
}

// What one recorded run says about a failure: the error text recorded
// right after the failing call, and the calls that follow it.
struct Leitura {
    bool falhou = false;
    std::string erro;
    Linhas depois;
    bool init = false;
    bool quadro = false;
};

Leitura le(const rastro::Execucao& e, const Falha& f) {
    Leitura l;
    for (size_t i = 0; i < e.linhas.size(); i++) {
        const auto& s = e.linhas[i];
        if (s == "jogo gui_init" || rastro::comeca(s, "jogo gui_init ")) l.init = true;
        if (rastro::comeca(s, "jogo gui_tique") || rastro::comeca(s, "jogo gui_desenhar")) l.quadro = true;
        if (l.falhou) {
            if (rastro::comeca(s, "espiao ")) l.depois.push_back(s);
        } else if (rastro::comeca(s, f.chamada)) {
            l.falhou = true;
            if (f.texto) {
                l.erro = f.texto;
            } else if (i + 1 < e.linhas.size() && rastro::comeca(e.linhas[i + 1], "espiao erro ")) {
                l.erro = e.linhas[i + 1].substr(12);
                i++;
            }
        }
    }
    return l;
}

// Text as a terminal shows it: each line end as "\r\n".
std::string no_terminal(const std::string& s) {
    std::string t;
    for (char c : s) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return t;
}

void PrintTo(const Falha& c, std::ostream* os) { *os << c.nome; }

class Partida : public testing::TestWithParam<Falha> {};

// The test game: gui_init runs only once SDL, audio and the display are up.
TEST_P(Partida, JogoDeTeste) {
    const auto& f = GetParam();
    auto e = rastro::roda(processo::programa("jogo_traco"), f.env);
    ASSERT_FALSE(e.r.expirou);
    auto l = le(e, f);
    ASSERT_TRUE(l.falhou) << e.r.erro;
    ASSERT_FALSE(l.erro.empty()) << e.r.erro;
    EXPECT_EQ(e.r.saida, f.mensagem + l.erro + f.final);
    EXPECT_EQ(e.r.status, 1);
    EXPECT_EQ(l.depois, f.liberado) << e.r.erro;
    EXPECT_EQ(l.init, f.init);
    EXPECT_FALSE(l.quadro) << "no gui_tique or gui_desenhar after a failed start";
}

// The real program fails the same way; where the failure is SDL's own, it
// prints the same bytes with or without the recorder; on a terminal it
// prints them and leaves the terminal and the session as they were.
TEST_P(Partida, Skyrazer) {
    const auto& f = GetParam();
    const std::string sky = processo::programa("skyrazer");
    auto e = rastro::roda(sky, f.env);
    ASSERT_FALSE(e.r.expirou);
    auto l = le(e, f);
    ASSERT_TRUE(l.falhou) << e.r.erro;
    ASSERT_FALSE(l.erro.empty()) << e.r.erro;
    const std::string esperado = f.mensagem + l.erro + f.final;
    EXPECT_EQ(e.r.saida, esperado);
    EXPECT_EQ(e.r.status, 1);
    EXPECT_EQ(l.depois, f.liberado) << e.r.erro;
    if (!injetada(f)) {
        auto s = rastro::roda(sky, f.env, false);
        ASSERT_FALSE(s.r.expirou);
        EXPECT_EQ(s.r.saida, esperado);
        EXPECT_EQ(s.r.status, 1);
    }

    // On a terminal the recorder, where it is needed, writes to a file.
    processo::Temporario tmp("partida");
    std::vector<std::string> env{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    if (injetada(f))
        for (auto& v : espiao::ambiente(tmp.dir + "/registro")) env.push_back(v);
    env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
    env.insert(env.end(), f.env.begin(), f.env.end());
    const processo::Terminal t = processo::em_terminal({sky}, env);
    EXPECT_EQ(t.status, 1) << t.escrito;
    EXPECT_EQ(t.escrito, no_terminal(esperado));
    EXPECT_TRUE(t.termios_igual) << "terminal settings changed";
    EXPECT_TRUE(t.tamanho_igual) << "terminal size changed";
    EXPECT_TRUE(t.restos.empty()) << t.restos.size() << " process(es) left behind";
}

INSTANTIATE_TEST_SUITE_P(Passos, Partida, testing::ValuesIn(FALHAS),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// A failure after gui_init still releases the sounds the game loaded there.
TEST(Partida, SonsDeGuiInitLiberados) {
    rastro::Temporario tmp("som");
    const std::string wav = rastro::wav_em(tmp.dir);
    ASSERT_FALSE(wav.empty());
    for (const char* env : {"ESPIAO_FALHA=SDL_CreateWindow", "SDL_VIDEODRIVER=dummy"}) {
        auto e = rastro::roda(processo::programa("jogo_traco"), {env, "JOGO_SOM=" + wav});
        EXPECT_EQ(e.r.status, 1) << env;
        auto k = rastro::chaves(e.linhas);
        ASSERT_GE(k.size(), 3u);
        EXPECT_EQ(Linhas(k.end() - 3, k.end()),
                  (Linhas{"espiao Mix_FreeChunk SOM", "espiao Mix_Quit", "espiao SDL_Quit"}))
            << env << "\n" << e.r.erro;
    }
}

}  // namespace
