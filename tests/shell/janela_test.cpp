// The window on a private X server of 1365 x 901: title, size, position
// from the screen's size, fixed size, and a window manager's close request
// ending the program with status 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "janelas.h"
#include "rastro.h"

namespace {

// The "jogo " and "espiao " lines the program wrote on standard error.
std::vector<std::string> linhas_de(const processo::Fundo& f) {
    // Keeps the order of writing, which the check of the last two lines depends on, and drops
    // other output.
    std::vector<std::string> v;
    std::istringstream s(f.erro_escrito());
    for (std::string l; std::getline(s, l);)
        if (rastro::comeca(l, "jogo ") || rastro::comeca(l, "espiao ")) v.push_back(l);
    return v;
}

int campo(const std::string& texto, const std::string& rotulo) {
    const auto p = texto.find(rotulo + ":");
    // A label that is absent gives a number no case expects, so the comparison fails instead of
    // matching by chance.
    if (p == std::string::npos) return -99999;
    // The extra 1 skips the colon. atoi passes over blanks and stops after the digits, so "Width:
    // 800" gives 800.
    return std::atoi(texto.c_str() + p + rotulo.size() + 1);
}

struct Caso {
    const char* nome;
    const char* programa;
    // Extra NAME=value settings for the program.
    std::vector<std::string> env;
    // The window is looked up by this title, and the title itself is checked too.
    const char* titulo;
    // Expected position and size as the X server reports them.
    int x, y, w, h;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

// The odd screen size makes the rounding visible: (1365 - 800) / 2 is 282.5, expected as 282, and
// (901 - 600) / 2 is 150.5, expected as 150.
const Caso CASOS[] = {
    {"Skyrazer", "skyrazer", {}, "Skyrazer", 282, 150, 800, 600},
    // 257 pixels wider than the screen: x = -257 / 2 = -128.
    {"WiderThanTheScreen", "jogo_traco",
     {"JOGO_TITULO=Larga", "JOGO_LARGURA=1622", "JOGO_JANELA=1"}, "Larga", -128, 150, 1622, 600},
};

class Janela : public testing::TestWithParam<Caso> {};

TEST_P(Janela, CentradaFixaEFechaComStatus0) {
    const auto& c = GetParam();
    // Started before the program, whose environment needs this server's display.
    processo::Xvfb x(1365, 901);
    ASSERT_TRUE(x.ok()) << x.porque;
    auto env = c.env;
    env.insert(env.end(), {x.env(), "SDL_VIDEODRIVER=x11"});
    for (auto& v : rastro::com_o_espiao()) env.push_back(v);
    processo::Fundo jogo({processo::programa(c.programa)}, env);
    // The X tools must look at the same private display.
    const std::vector<std::string> xenv = {x.env()};

    janelas::Janela w;
    // Fatal, because the queries below name a window that has to exist.
    ASSERT_TRUE(janelas::acha(x, c.titulo, &jogo, &w));

    auto info = processo::executa({"xwininfo", "-name", c.titulo}, xenv, 30);
    EXPECT_EQ(campo(info.saida, "Absolute upper-left X"), c.x) << info.saida;
    EXPECT_EQ(campo(info.saida, "Absolute upper-left Y"), c.y) << info.saida;
    EXPECT_EQ(campo(info.saida, "Width"), c.w) << info.saida;
    EXPECT_EQ(campo(info.saida, "Height"), c.h) << info.saida;

    // Not resizable: the size hints pin the minimum and maximum to the size.
    auto hints = processo::executa({"xprop", "-name", c.titulo, "WM_NORMAL_HINTS", "WM_NAME"}, xenv, 30);
    // The form xprop prints a size in, such as "800 by 600".
    const std::string tam = std::to_string(c.w) + " by " + std::to_string(c.h);
    EXPECT_NE(hints.saida.find("program specified minimum size: " + tam), std::string::npos) << hints.saida;
    EXPECT_NE(hints.saida.find("program specified maximum size: " + tam), std::string::npos) << hints.saida;
    EXPECT_NE(hints.saida.find(std::string("WM_NAME(STRING) = \"") + c.titulo + "\""), std::string::npos)
        << hints.saida;

    EXPECT_TRUE(janelas::fecha(x.display, c.titulo));
    // Waiting comes before status and output are read, as both are final once the program has
    // ended.
    EXPECT_TRUE(jogo.espera(60)) << jogo.relato();
    EXPECT_EQ(jogo.status, 0) << jogo.relato();
    EXPECT_EQ(jogo.saida_escrita(), "");

    const auto linhas = linhas_de(jogo);
    // A prefix: what follows the arrow is left out of the comparison. 0x4 is SDL_WINDOW_SHOWN
    // alone, so no resizable flag was passed.
    const std::string criada = std::string("espiao SDL_CreateWindow \"") + c.titulo + "\" " +
                               std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                               std::to_string(c.w) + " " + std::to_string(c.h) + " 0x4 -> ";
    bool achou = false;
    for (const auto& l : linhas) achou = achou || rastro::comeca(l, criada);
    EXPECT_TRUE(achou) << criada;
    // Needed before the index size() - 2, which would wrap round on a shorter list.
    ASSERT_GE(linhas.size(), 2u);
    // These must be the last two recorded calls, in this order: the mixer closes before SDL
    // itself.
    EXPECT_EQ(linhas[linhas.size() - 2], "espiao Mix_Quit");
    EXPECT_EQ(linhas.back(), "espiao SDL_Quit");

    // The program's own view of its window, where the game reports it.
    int relatos = 0;
    for (const auto& l : linhas) {
        // Room for the 255 characters the format allows plus the terminating zero.
        char titulo[256];
        int px, py, pw, ph;
        unsigned long flags;
        // Fewer than six converted values means another kind of line, which is skipped.
        if (std::sscanf(l.c_str(), "jogo janela \"%255[^\"]\" %d %d %d %d 0x%lx", titulo, &px, &py,
                        &pw, &ph, &flags) != 6)
            continue;
        relatos++;
        EXPECT_STREQ(titulo, c.titulo);
        EXPECT_EQ(px, c.x);
        EXPECT_EQ(py, c.y);
        EXPECT_EQ(pw, c.w);
        EXPECT_EQ(ph, c.h);
        EXPECT_TRUE(flags & 0x4) << "SDL_WINDOW_SHOWN";
        EXPECT_FALSE(flags & 0x20) << "SDL_WINDOW_RESIZABLE";
        EXPECT_FALSE(flags & 0x1) << "SDL_WINDOW_FULLSCREEN";
    }
    // The tracing program must report its window exactly once and the game not at all; without
    // this count, missing reports would go unnoticed.
    EXPECT_EQ(relatos, std::string(c.programa) == "jogo_traco" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tela1365x901, Janela, testing::ValuesIn(CASOS),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
