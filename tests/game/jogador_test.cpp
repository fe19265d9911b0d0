// Skyrazer as a player meets it: the real program in a window on a private
// X server, Space pressed on the keyboard, the screen read back pixel for
// pixel, the window closed the way a window manager asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "janelas.h"
#include "processo.h"

namespace {

using Relogio = std::chrono::steady_clock;

/* ---- The screen -------------------------------------------------------- */

using tela::Caixa;
using tela::caixa_de;
using tela::Cor;
using tela::to_string;
using Imagem = tela::Quadro;
constexpr Cor PRETO{0, 0, 0}, BRANCO{255, 255, 255}, VERMELHO{255, 0, 0};

// The 800 x 600 window whose top-left corner is at (x, y) on the screen.
Imagem captura(const processo::Xvfb& x11, int x, int y) {
    janelas::Janela j;
    j.x = x;
    j.y = y;
    j.w = 800;
    j.h = 600;
    Imagem im = janelas::captura(x11, j);
    EXPECT_EQ(im.w, 800) << "no screenshot of " << x11.display;
    EXPECT_EQ(im.h, 600);
    return im;
}

// The pixels of the cell at (x, y) of a against those at (rx, ry) of ref.
std::string compara_celula(const Imagem& a, int x, int y, const Imagem& ref, int rx, int ry,
                           int larg, int alt) {
    int diferentes = 0;
    for (int j = 0; j < alt; j++)
        for (int i = 0; i < larg; i++)
            if (a.em(x + i, y + j) != ref.em(rx + i, ry + j)) diferentes++;
    return diferentes ? std::to_string(diferentes) + " pixels differ" : "";
}

/* ---- The city as seen -------------------------------------------------- */

struct Visto {
    Cor cor;
    int blocos = 0;  // 0 when nothing of it shows
    bool telha = false;
};

// Reads the twenty buildings and checks their shapes: whole blocks, a roof
// filling the top block, each box covering both its corners, so that the
// right edge column of a building shows wherever its right neighbour is
// lower, and column 700 belongs to the last one.
std::vector<Visto> le_cidade(const Imagem& im, std::string* erro) {
    std::vector<Visto> v(20);
    std::ostringstream e;
    for (int i = 0; i < 20; i++) {
        const int x = 100 + 30 * i;
        Visto& p = v[i];
        p.cor = im.em(x + 15, 599);
        if (p.cor == PRETO) continue;
        int topo = 599;
        while (topo > 0 && im.em(x + 15, topo - 1) == p.cor) topo--;
        if ((600 - topo) % 30 != 0) e << "building " << i << " top at " << topo << ", not whole blocks; ";
        p.blocos = (600 - topo) / 30;
        p.telha = im.em(x, topo) != p.cor;
        for (int y = topo; y < 600; y++)
            for (int c = 0; c < 30; c++) {
                const int k = (y - topo) / 2;  // the roof's rows come in pairs
                const bool tinta = !p.telha || y - topo >= 30 || (c >= 15 - k && c <= 15 + k);
                if ((im.em(x + c, y) == p.cor) != tinta) {
                    e << "building " << i << " pixel (" << x + c << ", " << y << ") is "
                      << to_string(im.em(x + c, y)) << "; ";
                    c = 30;
                    y = 600;
                }
            }
    }
    for (int i = 0; i < 20; i++) {
        const int x = 100 + 30 * i;
        if (v[i].cor == PRETO) continue;
        const int corpo = 600 - 30 * v[i].blocos + (v[i].telha ? 30 : 0);
        const int vizinho = i < 19 ? 600 - 30 * v[i + 1].blocos : 600;
        for (int y = corpo; y < std::min(vizinho, 600); y++)
            if (im.em(x + 30, y) != v[i].cor) {
                e << "building " << i << " does not cover its right edge at row " << y << "; ";
                break;
            }
    }
    for (int y = 400; y < 600; y++)
        if (im.em(99, y) != PRETO || im.em(701, y) != PRETO) {
            e << "something beside the city at row " << y << "; ";
            break;
        }
    *erro = e.str();
    return v;
}

bool iguais(const std::vector<Visto>& a, const std::vector<Visto>& b) {
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].cor != b[i].cor || a[i].blocos != b[i].blocos || a[i].telha != b[i].telha) return false;
    return true;
}

/* ---- Programs on the X server ------------------------------------------ */

// How long a program may take to end once its window is asked to close.
constexpr double FIM_S = 120;

// A program run in the background on the X server, with its window.
class Janela {
  public:
    Janela(const processo::Xvfb& x, const std::string& programa, const std::string& titulo)
        : x_(x), titulo_(titulo),
          jogo_({programa}, {x_.env(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}) {
        janelas::Janela w;
        const auto achada = janelas::acha(x_, titulo, &jogo_, &w);
        if (!achada) {
            porque = achada.message();
            fecha();
            return;
        }
        id = w.id;
        x0 = w.x;
        y0 = w.y;
        largura = w.w;
        altura = w.h;
        // With no window manager the keyboard follows the pointer.
        EXPECT_TRUE(janelas::xdotool(x_, {"mousemove", std::to_string(x0 + 400), std::to_string(y0 + 300)}));
    }
    ~Janela() { fecha(); }

    Imagem tela() const { return captura(x_, x0, y0); }

    // Asks the window to close and waits for the program's end; expirou
    // when it did not end.
    const processo::Resultado& fecha() {
        if (!fechada_) {
            fechada_ = true;
            if (!id.empty()) {
                EXPECT_TRUE(janelas::fecha(x_.display, titulo_));
            }
            const bool acabou = jogo_.espera(id.empty() ? 0 : FIM_S);
            if (!acabou) jogo_.mata();
            res_ = jogo_.resultado();
            res_.expirou = !acabou;
        }
        return res_;
    }

    std::string id;
    int x0 = -1, y0 = -1, largura = 0, altura = 0;
    std::string porque;  // why there is no window, with the program's output

  private:
    const processo::Xvfb& x_;
    std::string titulo_;
    processo::Fundo jogo_;
    processo::Resultado res_;
    bool fechada_ = false;
};

// Screenshots until pronto says so, at most limite seconds; the last one.
template <class F>
Imagem espera(const Janela& j, double limite, F pronto) {
    const auto fim = Relogio::now() + std::chrono::duration<double>(limite);
    Imagem im = j.tela();
    while (!pronto(im) && Relogio::now() < fim) im = j.tela();
    return im;
}

// The texts as the framework draws them alone: "3" at (750, 10), "6" at
// (750, 60) and "GAME OVER" at (300, 250).
Imagem referencia(const processo::Xvfb& x) {
    Janela j(x, processo::programa("textos_de_referencia"), "textos de referencia");
    EXPECT_FALSE(j.id.empty()) << j.porque;
    Imagem a = j.tela(), b;
    for (int n = 0; n < 20 && !(a == b); n++) {
        usleep(100000);
        b = a;
        a = j.tela();
    }
    EXPECT_EQ(j.fecha().status, 0);
    return a;
}

}  // namespace

/* ---- The window and the city ------------------------------------------- */

struct Monitor {
    int largura, altura;
};

class JanelaNaTela : public testing::TestWithParam<Monitor> {};

// Centred on the screen; "Skyrazer", 800 x 600; the same city on every run;
// the red helicopter on its first pass; nothing printed. (A close request
// ending a game with 0 is the framework's, tested in tests/shell.)
TEST_P(JanelaNaTela, CentradaComACidadeEFechaComZero) {
    const Monitor m = GetParam();
    processo::Xvfb x(m.largura, m.altura);
    ASSERT_TRUE(x.ok()) << x.porque;
    std::vector<Visto> primeira;
    for (int vez = 0; vez < 2; vez++) {
        Janela j(x, processo::programa("skyrazer"), "Skyrazer");
        ASSERT_FALSE(j.id.empty()) << j.porque;
        EXPECT_EQ(j.x0, (m.largura - 800) / 2);
        EXPECT_EQ(j.y0, (m.altura - 600) / 2);
        EXPECT_EQ(j.largura, 800);
        EXPECT_EQ(j.altura, 600);
        // The whole helicopter: not cut by the left edge, where it comes
        // back after a wrap (a loaded machine may be past the first pass).
        const Imagem im = espera(j, 60, [](const Imagem& i) {
            const Caixa h = caixa_de(i, VERMELHO);
            return h.x0 > 0 && h.x1 < 780;
        });
        std::string erro;
        const auto cidade = le_cidade(im, &erro);
        EXPECT_EQ(erro, "");
        for (int i = 0; i < 20; i++) {
            EXPECT_NE(cidade[i].cor, PRETO) << "building " << i;
            EXPECT_GE(cidade[i].blocos, 2) << "building " << i;
            EXPECT_LE(cidade[i].blocos, 6) << "building " << i;
        }
        const Caixa h = caixa_de(im, VERMELHO);
        EXPECT_EQ(h.largura(), 31);
        EXPECT_EQ(h.altura(), 21);
        EXPECT_EQ((h.y0 - 100) % 20, 0) << "helicopter's top at " << h.y0;
        if (vez == 0)
            primeira = cidade;
        else
            EXPECT_TRUE(iguais(cidade, primeira)) << "another city on the second run";
        const auto& r = j.fecha();
        EXPECT_EQ(r.saida, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Telas, JanelaNaTela,
                         testing::Values(Monitor{1024, 768}, Monitor{1101, 701}),
                         [](const testing::TestParamInfo<Monitor>& m) {
                             return std::to_string(m.param.largura) + "x" +
                                    std::to_string(m.param.altura);
                         });

/* ---- A game ------------------------------------------------------------ */

// Space while the helicopter is over the city: a white bomb comes out
// under it, a building loses three blocks and its roof, "3" shows at
// (750, 10). Then the game runs out: "GAME OVER" over a frozen scene.
TEST(Jogador, BombaPontosEFim) {
    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;
    const Imagem ref = referencia(x);
    Janela j(x, processo::programa("skyrazer"), "Skyrazer");
    ASSERT_FALSE(j.id.empty()) << j.porque;

    // Wait for the helicopter at the city's left end on an early pass.
    int heli_x = -1;
    Imagem im = espera(j, 60, [&](const Imagem& i) {
        const Caixa h = caixa_de(i, VERMELHO);
        heli_x = h.x0;
        return h.x0 >= 90 && h.x0 <= 330 && h.y0 <= 200;
    });
    ASSERT_GE(heli_x, 90) << "the helicopter never came over the city";
    ASSERT_TRUE(janelas::xdotool(x, {"key", "space"}));
    std::string erro;
    const auto antes = le_cidade(im, &erro);
    ASSERT_EQ(erro, "");
    const int heli_y = caixa_de(im, VERMELHO).y0;

    // A white 6 x 11 box comes out under the helicopter, which flies on.
    Caixa bomba;
    im = espera(j, 30, [&](const Imagem& i) {
        bomba = caixa_de(i, BRANCO, 60, 599);
        // Clear of the helicopter, and not text: a bomb is 11 rows tall.
        return bomba.x0 >= 0 && bomba.y0 > heli_y + 21 && bomba.altura() <= 11;
    });
    ASSERT_GE(bomba.x0, 0) << "no bomb came out";
    EXPECT_EQ(bomba.largura(), 6);
    EXPECT_EQ(bomba.altura(), 11);
    EXPECT_EQ(caixa_de(im, BRANCO, bomba.y0, bomba.y1).x1, bomba.x1);
    for (int y = bomba.y0; y <= bomba.y1; y++)
        for (int c = bomba.x0; c <= bomba.x1; c++) ASSERT_EQ(im.em(c, y), BRANCO);
    EXPECT_GE(bomba.x0, heli_x + 13);
    EXPECT_LT(bomba.x0, caixa_de(im, VERMELHO).x0 + 13);

    // The hit: one building (two when the bomb falls on the line between
    // two of the same height) three blocks lower and without its roof.
    im = espera(j, 30, [&](const Imagem& i) {
        std::string e;
        return !iguais(le_cidade(i, &e), antes);
    });
    const auto depois = le_cidade(im, &erro);
    EXPECT_EQ(erro, "");
    int acertos = 0;
    for (int i = 0; i < 20; i++) {
        if (iguais({depois[i]}, {antes[i]})) continue;
        acertos++;
        const int px = 100 + 30 * i;
        EXPECT_TRUE(bomba.x0 < px + 30 && bomba.x0 + 5 >= px) << "building " << i << " not under the bomb";
        if (antes[i].blocos > 3) {
            EXPECT_EQ(depois[i].blocos, antes[i].blocos - 3) << "building " << i;
            EXPECT_EQ(depois[i].cor, antes[i].cor);
            EXPECT_FALSE(depois[i].telha);
        } else {
            EXPECT_EQ(depois[i].cor, PRETO) << "building " << i << " still shows";
        }
    }
    ASSERT_TRUE(acertos == 1 || acertos == 2) << acertos << " buildings changed";
    EXPECT_EQ(caixa_de(im, BRANCO, 60, 599).x0, -1) << "the bomb is still drawn after its hit";
    const int ref_y = acertos == 1 ? 10 : 60;
    EXPECT_EQ(compara_celula(im, 750, 10, ref, 750, ref_y, 24, 39), "") << "the score";
    EXPECT_EQ(compara_celula(im, 774, 10, ref, 774, ref_y, 26, 39), "") << "beyond the one digit";

    // The end: the picture stops changing (the same for PARADA_S, far
    // longer than a frame on a loaded machine) and "GAME OVER" shows.
    constexpr double PARADA_S = 1.5;
    Imagem anterior = im;
    auto igual_desde = Relogio::now();
    bool parada = false;
    im = espera(j, 90, [&](const Imagem& i) {
        if (i != anterior) {
            anterior = i;
            igual_desde = Relogio::now();
        }
        usleep(50000);
        parada = Relogio::now() - igual_desde >= std::chrono::duration<double>(PARADA_S);
        return parada;
    });
    ASSERT_TRUE(parada && im == anterior) << "the game never stopped";
    EXPECT_EQ(compara_celula(im, 300, 250, ref, 300, 250, 216, 39), "") << "GAME OVER";
    EXPECT_EQ(compara_celula(im, 750, 10, ref, 750, ref_y, 24, 39), "") << "the score";
    usleep(500000);
    EXPECT_TRUE(j.tela() == im) << "the final scene changed";

    const auto& r = j.fecha();
    EXPECT_FALSE(r.expirou);
    EXPECT_EQ(r.status, 0) << r.saida << r.erro;
}

/* ---- scripts/capture --------------------------------------------------- */

// scripts/capture, which makes the game's own pictures, passes its
// arguments to gui-captura: a run under its own X server, a key at a given
// time, a screenshot of the window alone showing the city, and an animated
// GIF.
#if GUI_COM_IDENTIFY
TEST(ScriptCapture, TelaDaCidadeEGif) {
    processo::Temporario tmp("captura");
    ASSERT_FALSE(tmp.dir.empty());
    const std::string dir = tmp.dir;
    const auto r = processo::executa(
        {std::string(RAIZ) + "/scripts/capture", "--saida", dir, "-e", "at 0.3 tap Space", "-e",
         "at 2.5 shot tela", "--gif", "jogo", "-e", "at 3 end", "--", processo::programa("skyrazer")},
        {"SDL_VIDEODRIVER=", "DISPLAY="}, 120);
    ASSERT_EQ(r.status, 0) << r.saida << r.erro;
    std::string porque;
    const Imagem im = tela::le_png(dir + "/tela.png", &porque);
    ASSERT_EQ(im.w, 800) << porque;
    ASSERT_EQ(im.h, 600);
    std::string erro;
    const auto cidade = le_cidade(im, &erro);
    EXPECT_EQ(erro, "");
    int vistos = 0;
    for (const auto& p : cidade) vistos += p.cor != PRETO;
    EXPECT_GE(vistos, 19) << "the screenshot does not show the city";
    const auto gif = processo::executa({"identify", dir + "/jogo.gif"});
    ASSERT_EQ(gif.status, 0) << gif.erro;
    // One line per frame; optimised frames keep the 800 x 600 page.
    int quadros = 0;
    std::istringstream linhas(gif.saida);
    for (std::string l; std::getline(linhas, l);) {
        EXPECT_NE(l.find(" 800x600+"), std::string::npos) << l;
        quadros++;
    }
    EXPECT_GE(quadros, 5) << gif.saida;
}
#endif
