// Start-up failures of the real program and of a test game: the message on
// standard output byte for byte, exit status 1, what is released, and
// whether the game was asked for its window. SDL_Init, the audio device
// and the renderer fail for real; the display bounds and the window, which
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
    const char* chamada;   // the recorded call that fails
    const char* mensagem;  // printed before SDL's error text
    const char* final;     // printed after it
    Linhas liberado;       // recorded calls after the failing one
    bool init;             // gui_init ran
};

// A file in a directory that cannot exist, even for root: /dev/null is no
// directory.
const char* const SEM_DIRETORIO = "/dev/null/nao/existe/saida.raw";

const Linhas CLEANUP = {"espiao Mix_Quit", "espiao SDL_Quit"};

const Falha FALHAS[] = {
    {"SDL_Init", {"SDL_VIDEODRIVER=bogus"}, "espiao SDL_Init 0x7231 -> -1", "SDL_Init error: ", "\n",
     {}, false},
    {"Mix_OpenAudio",
     {"SDL_AUDIODRIVER=disk", std::string("SDL_DISKAUDIOFILE=") + SEM_DIRETORIO},
     "espiao Mix_OpenAudio 44100 0x8010 2 2048 -> -1", "SDL_mixer Error: ", "\n",
     {"espiao SDL_Quit"}, false},
    {"SDL_GetDisplayBounds", {"ESPIAO_FALHA=SDL_GetDisplayBounds"},
     "espiao SDL_GetDisplayBounds 0 -> -1", "SDL_GetDisplayBounds failed: ", "", CLEANUP, false},
    {"SDL_CreateWindow", {"ESPIAO_FALHA=SDL_CreateWindow"}, "espiao SDL_CreateWindow ",
     "SDL_CreateWindow error: ", "\n", CLEANUP, true},
    {"SDL_CreateRenderer", {"SDL_VIDEODRIVER=dummy"}, "espiao SDL_CreateRenderer ",
     "SDL_CreateRenderer error: ", "\n", CLEANUP, true},
};

// What one recorded run says about a failure: the error text recorded
// right after the failing call, and the calls that follow it.
struct Leitura {
    bool falhou = false;
    std::string erro;
    Linhas depois;
    bool init = false;
    bool quadro = false;
};

Leitura le(const rastro::Execucao& e, const std::string& chamada) {
    Leitura l;
    for (size_t i = 0; i < e.linhas.size(); i++) {
        const auto& s = e.linhas[i];
        if (s == "jogo gui_init" || rastro::comeca(s, "jogo gui_init ")) l.init = true;
        if (rastro::comeca(s, "jogo gui_tique") || rastro::comeca(s, "jogo gui_desenhar")) l.quadro = true;
        if (l.falhou) {
            if (rastro::comeca(s, "espiao ")) l.depois.push_back(s);
        } else if (rastro::comeca(s, chamada)) {
            l.falhou = true;
            if (i + 1 < e.linhas.size() && rastro::comeca(e.linhas[i + 1], "espiao erro ")) {
                l.erro = e.linhas[i + 1].substr(12);
                i++;
            }
        }
    }
    return l;
}

void PrintTo(const Falha& c, std::ostream* os) { *os << c.nome; }

class Partida : public testing::TestWithParam<Falha> {};

// The test game: gui_init runs only once SDL, audio and the display are up.
TEST_P(Partida, JogoDeTeste) {
    const auto& f = GetParam();
    auto e = rastro::roda(processo::programa("jogo_traco"), f.env);
    ASSERT_FALSE(e.r.expirou);
    auto l = le(e, f.chamada);
    ASSERT_TRUE(l.falhou) << e.r.erro;
    ASSERT_FALSE(l.erro.empty()) << e.r.erro;
    EXPECT_EQ(e.r.saida, f.mensagem + l.erro + f.final);
    EXPECT_EQ(e.r.status, 1);
    EXPECT_EQ(l.depois, f.liberado) << e.r.erro;
    EXPECT_EQ(l.init, f.init);
    EXPECT_FALSE(l.quadro) << "no gui_tique or gui_desenhar after a failed start";
}

// The real program fails the same way; where the failure is SDL's own, it
// prints the same bytes with or without the recorder.
TEST_P(Partida, Skyrazer) {
    const auto& f = GetParam();
    const std::string sky = processo::programa("skyrazer");
    auto e = rastro::roda(sky, f.env);
    ASSERT_FALSE(e.r.expirou);
    auto l = le(e, f.chamada);
    ASSERT_TRUE(l.falhou) << e.r.erro;
    ASSERT_FALSE(l.erro.empty()) << e.r.erro;
    const std::string esperado = f.mensagem + l.erro + f.final;
    EXPECT_EQ(e.r.saida, esperado);
    EXPECT_EQ(e.r.status, 1);
    EXPECT_EQ(l.depois, f.liberado) << e.r.erro;
    if (std::string(f.env[0]).rfind("ESPIAO_", 0) != 0) {
        auto s = rastro::roda(sky, f.env, false);
        ASSERT_FALSE(s.r.expirou);
        EXPECT_EQ(s.r.saida, esperado);
        EXPECT_EQ(s.r.status, 1);
    }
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
