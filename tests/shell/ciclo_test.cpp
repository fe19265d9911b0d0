// Start-up, the frame loop's order, the quit path and teardown, as the
// calls the program makes show them (recorded by tests/support/espiao.cpp) and as
// the game's callbacks see them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rastro.h"

namespace {

using Linhas = std::vector<std::string>;

std::string traco() { return processo::programa("jogo_traco"); }

// A display of 1365 x 901 puts an 800 x 600 window at (282, 150).
const std::vector<std::string> TELA = {"ESPIAO_TELA=0,0,1365,901"};

Linhas junta(std::initializer_list<Linhas> partes) {
    Linhas v;
    for (const auto& p : partes) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Steps 1 to 8 of start-up for the default 800 x 600 "traco" window.
const Linhas ARRANQUE = {
    "espiao SDL_Init 0x7231 -> 0",
    "espiao Mix_OpenAudio 44100 0x8010 2 2048 -> 0",
    "espiao SDL_GetDisplayBounds 0 -> 0 0,0,1365,901",
    "jogo gui_init renderer=nao audio=1,44100,0x8010,2",
    "espiao SDL_CreateWindow \"traco\" 282 150 800 600 0x4 -> JAN",
    "espiao SDL_CreateRenderer JAN -1 0x6 -> REN",
    "espiao gfxPrimitivesSetFont dados 24 39",
    "espiao SDL_GetTicks",
};

// One pass of the loop: the drain (handled events with the callbacks they
// cause), the time reading, gui_tique, the clear, gui_desenhar, present, sleep.
Linhas quadro(int n, const Linhas& drenagem = {}, const Linhas& no_tique = {},
              const Linhas& no_desenho = {}) {
    const std::string k = std::to_string(n);
    return junta({drenagem,
                  {"espiao SDL_PollEvent vazio", "espiao SDL_GetTicks", "jogo gui_tique " + k},
                  no_tique,
                  {"espiao SDL_SetRenderDrawColor REN 0 0 0 255", "espiao SDL_RenderClear REN",
                   "jogo gui_desenhar " + k},
                  no_desenho,
                  {"espiao SDL_RenderPresent REN", "espiao SDL_Delay 1"}});
}

const Linhas FIM = {"espiao Mix_Quit", "espiao SDL_Quit"};

struct Caso {
    const char* modo;
    Linhas esperado;
};

const Caso CASOS[] = {
    // Input queued from gui_desenhar and from gui_tique is taken at the start
    // of the next frame, before that frame's gui_tique.
    {"ordem", junta({ARRANQUE, quadro(1),
                     quadro(2, {"espiao SDL_PollEvent 0x300", "jogo gui_tecla A 0"}),
                     quadro(3, {"espiao SDL_PollEvent 0x300", "jogo gui_tecla B 0"}),
                     quadro(4, {"espiao SDL_PollEvent 0x301", "jogo gui_tecla A 1"}), FIM})},
    // A close request with input behind it: the input is still delivered,
    // then one more gui_tique and gui_desenhar, then teardown.
    {"fecha", junta({ARRANQUE, quadro(1), quadro(2),
                     quadro(3, {"espiao SDL_PollEvent 0x100", "espiao SDL_PollEvent 0x300",
                                "jogo gui_tecla A 0", "espiao SDL_PollEvent 0x301",
                                "jogo gui_tecla A 1", "espiao SDL_PollEvent 0x402",
                                "jogo gui_mouse 12 34 0 1"}),
                     FIM})},
    // gui_quit from gui_tique or gui_desenhar lets the rest of that pass run.
    {"quit_tique", junta({ARRANQUE, quadro(1), quadro(2, {}, {"jogo depois de gui_quit"}), FIM})},
    {"quit_desenhar",
     junta({ARRANQUE, quadro(1), quadro(2, {}, {}, {"jogo depois de gui_quit"}), FIM})},
    // gui_quit from gui_init: the window and renderer are made, no pass runs.
    {"quit_init", junta({ARRANQUE, FIM})},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.modo; }

class Ciclo : public testing::TestWithParam<Caso> {};

TEST_P(Ciclo, ChamadasEmOrdem) {
    const auto& c = GetParam();
    auto env = TELA;
    env.push_back(std::string("JOGO_MODO=") + c.modo);
    auto e = rastro::roda(traco(), env);
    ASSERT_FALSE(e.r.expirou);
    EXPECT_EQ(e.r.status, 0) << e.r.erro;
    EXPECT_EQ(e.r.saida, "");
    EXPECT_EQ(rastro::diferenca(c.esperado, rastro::chaves(e.linhas)), "") << e.r.erro;
}

INSTANTIATE_TEST_SUITE_P(Modos, Ciclo, testing::ValuesIn(CASOS),
                         [](const auto& caso) { return std::string(caso.param.modo); });

// Without the recorder the same game ends the same way.
TEST(Ciclo, SemGravadorTerminaIgual) {
    for (const char* modo : {"fecha", "quit_init", "quit_tique"}) {
        auto e = rastro::roda(traco(), {std::string("JOGO_MODO=") + modo}, false);
        ASSERT_FALSE(e.r.expirou) << modo;
        EXPECT_EQ(e.r.status, 0) << modo << "\n" << e.r.erro;
        EXPECT_EQ(e.r.saida, "") << modo;
    }
}

// The window is placed from the display's width and height only, each
// half truncated toward zero; its origin is not added.
TEST(Arranque, PosicaoDaJanela) {
    struct {
        const char* tela;
        const char* tamanho[2];
        const char* esperado;
        bool recusavel = false;  // SDL may refuse such a window (status 1)
    } casos[] = {
        {"0,0,1365,901", {"800", "600"}, "282 150 800 600"},
        {"100,50,1365,901", {"800", "600"}, "282 150 800 600"},
        {"0,0,1366,900", {"800", "600"}, "283 150 800 600"},
        {"0,0,1365,901", {"1622", "600"}, "-128 150 1622 600"},
        {"0,0,543,301", {"800", "600"}, "-128 -149 800 600"},
        {"-1920,0,1024,768", {"1024", "768"}, "0 0 1024 768"},
        // Sizes at the ends of int: the difference is taken without overflow.
        {"0,0,1365,901", {"-2147483648", "-2147483648"}, "1073742506 1073742274 -2147483648 -2147483648", true},
        {"0,0,1365,901", {"2147483647", "2147483647"}, "-1073741141 -1073741373 2147483647 2147483647", true},
        {"0,0,0,0", {"-2147483648", "2147483647"}, "1073741824 -1073741823 -2147483648 2147483647", true},
    };
    for (const auto& c : casos) {
        auto e = rastro::roda(traco(), {std::string("ESPIAO_TELA=") + c.tela, "JOGO_MODO=quit_init",
                                        std::string("JOGO_LARGURA=") + c.tamanho[0],
                                        std::string("JOGO_ALTURA=") + c.tamanho[1]});
        EXPECT_TRUE(e.r.status == 0 || (c.recusavel && e.r.status == 1))
            << c.tela << " status " << e.r.status << "\n" << e.r.erro;
        const std::string esperado = std::string("espiao SDL_CreateWindow \"traco\" ") + c.esperado + " 0x4";
        bool achou = false;
        for (const auto& l : e.linhas)
            if (rastro::comeca(l, "espiao SDL_CreateWindow")) {
                achou = true;
                EXPECT_EQ(l.substr(0, l.find(" -> ")), esperado) << "display " << c.tela;
            }
        EXPECT_TRUE(achou) << c.tela;
    }
}

// Nothing drawn outside gui_desenhar shows: not from gui_init (no renderer
// yet), input callbacks or gui_tique, and not the previous frame either.
TEST(Desenho, SoGuiDesenharAparece) {
    auto e = rastro::roda(traco(), {"JOGO_MODO=fora"}, false);
    ASSERT_FALSE(e.r.expirou);
    EXPECT_EQ(e.r.status, 0) << e.r.erro;
    const Linhas esperado = {
        "jogo gui_init renderer=nao audio=1,44100,0x8010,2",
        "jogo gui_tique 1",
        "jogo gui_desenhar 1",
        "jogo fora_do_preto 0",
        "jogo pintado_aqui 480000",  // control: the same calls do show here
        "jogo gui_tecla A 0",
        "jogo gui_mouse 5 5 0 0",
        "jogo gui_tique 2",
        "jogo gui_desenhar 2",
        "jogo fora_do_preto 0",
    };
    EXPECT_EQ(rastro::diferenca(esperado, rastro::chaves(e.linhas)), "") << e.r.erro;
}

// dt is the difference of the two tick readings around it, in whole
// milliseconds; a stall shows in full in the next dt.
TEST(Tempo, DtDasLeiturasDoRelogio) {
    auto e = rastro::roda(traco(), {"JOGO_MODO=pausa"});
    ASSERT_FALSE(e.r.expirou);
    EXPECT_EQ(e.r.status, 0) << e.r.erro;
    std::vector<long long> tiques;
    std::vector<double> dts;
    for (const auto& l : e.linhas) {
        const auto p = l.find(" -> ");
        if (rastro::comeca(l, "espiao SDL_GetTicks")) tiques.push_back(std::stoll(l.substr(p + 4)));
        if (rastro::comeca(l, "jogo gui_tique")) {
            dts.push_back(std::strtod(l.c_str() + p + 4, nullptr));
            EXPECT_EQ(tiques.size(), dts.size() + 1) << "one reading before each gui_tique";
        }
    }
    ASSERT_EQ(dts.size(), 4u) << e.r.erro;
    ASSERT_EQ(tiques.size(), 5u);
    for (size_t i = 0; i < dts.size(); i++) {
        EXPECT_EQ(dts[i], static_cast<double>(tiques[i + 1] - tiques[i]) / 1000.0) << "frame " << i + 1;
        EXPECT_EQ(dts[i] * 1000, std::round(dts[i] * 1000)) << "frame " << i + 1;
    }
    EXPECT_GE(dts[2], 1.5) << "the stall in frame 2 belongs to frame 3";
    EXPECT_LT(dts[0], 5.0) << "the first dt covers only the first drain";
}

}  // namespace
