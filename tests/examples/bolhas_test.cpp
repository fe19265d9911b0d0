// The example game Bolhas played as a user plays it: its real window on a
// private X server, real xdotool clicks, drags and keys, the picture read
// back from the screen, and its sound from the disk audio driver's output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "amostras.h"
#include "janelas.h"

namespace {

// What the test knows of the game's layout.
constexpr int INICIO_X = 320, INICIO_Y = 240, INICIO_R = 60;  // the start bubble
constexpr int MIOLO_R = INICIO_R * 2 / 3;  // the disk of it the test watches
constexpr int AGULHA_L = 120;          // needle bar along the top edge
constexpr int AGULHA_LINHA = 2;        // a row the bar covers
constexpr int PLACAR_Y = 440;          // the bottom strip with the bomb icons
constexpr tela::Cor PRETO = {0, 0, 0};
constexpr tela::Cor CINZA_BOMBA = {127, 127, 140};  // a bomb icon

// The disk audio driver writes S16LE stereo at 44100 Hz.
constexpr int FREQ = 44100;
constexpr int AUDIVEL = 100;       // |sample| above this is heard
constexpr double POP_MAX_S = 0.4;  // a pop is shorter than this
constexpr double BOOM_MIN_S = 0.7; // a boom is longer than this

constexpr double LIMITE_S = 30;    // generous bound on every wait

// Patches of colour c (4-connected) in rows y0 and below.
int manchas(const tela::Quadro& q, tela::Cor c, int y0) {
    std::vector<char> visto(q.px.size(), 0);
    int n = 0;
    for (int y = y0; y < q.h; y++)
        for (int x = 0; x < q.w; x++) {
            if (q.em(x, y) != c || visto[static_cast<size_t>(y) * q.w + x]) continue;
            n++;
            std::vector<std::pair<int, int>> pilha = {{x, y}};
            while (!pilha.empty()) {
                auto [px, py] = pilha.back();
                pilha.pop_back();
                if (px < 0 || py < y0 || px >= q.w || py >= q.h) continue;
                char& v = visto[static_cast<size_t>(py) * q.w + px];
                if (v || q.em(px, py) != c) continue;
                v = 1;
                pilha.insert(pilha.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
            }
        }
    return n;
}

// First and last column the needle bar covers; -1 when it is not seen.
std::pair<int, int> agulhas(const tela::Quadro& q) {
    const tela::Caixa k = tela::caixa(q, [](tela::Cor c) { return c != PRETO; }, AGULHA_LINHA, AGULHA_LINHA);
    return {k.x0, k.x1};
}

class Bolhas : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.porque;
        ASSERT_FALSE(tmp.dir.empty());
        audio = tmp.dir + "/audio.raw";
        // Run from its build directory, where its sounds are.
        jogo = std::make_unique<processo::Fundo>(
            std::vector<std::string>{BOLHAS},
            std::vector<std::string>{x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=disk",
                                     "SDL_DISKAUDIOFILE=" + audio},
            BOLHAS_DIR, tmp.dir + "/saida.txt");
        ASSERT_TRUE(janelas::acha(x, "Bolhas", jogo.get(), &j));
        ASSERT_EQ(j.w, 640);
        ASSERT_EQ(j.h, 480);
        ASSERT_TRUE(janelas::espera_quadro(
            x, j, [](const tela::Quadro& q) { return q.em(INICIO_X, INICIO_Y) != PRETO; }, &inicio))
            << "no start bubble";
        cor_bolha = inicio.em(INICIO_X, INICIO_Y);
        n_bolha = no_miolo(inicio);
        ASSERT_GT(n_bolha, 3 * MIOLO_R * MIOLO_R / 2) << "the start bubble's inside is one colour";
        ASSERT_TRUE(processo::espera([&] { return quadros_audio() >= FREQ / 2; }, LIMITE_S))
            << "the audio device writes nothing";
    }

    void TearDown() override {
        if (HasFailure()) std::printf("game output:\n%s\n", saida().c_str());
    }

    std::string saida() const { return processo::le_arquivo(tmp.dir + "/saida.txt"); }

    // Pixels of the start bubble's colour in the disk around its centre.
    int no_miolo(const tela::Quadro& q) const {
        int n = 0;
        for (int dy = -MIOLO_R; dy <= MIOLO_R; dy++)
            for (int dx = -MIOLO_R; dx <= MIOLO_R; dx++)
                if (dx * dx + dy * dy <= MIOLO_R * MIOLO_R && q.em(INICIO_X + dx, INICIO_Y + dy) == cor_bolha)
                    n++;
        return n;
    }
    bool bolha_inteira(const tela::Quadro& q) const { return no_miolo(q) > n_bolha * 9 / 10; }
    bool bolha_sumiu(const tela::Quadro& q) const { return no_miolo(q) < n_bolha / 10; }

    // Moves the pointer to window pixel (px, py), then runs the xdotool commands.
    void no_ponto(int px, int py, std::vector<std::string> depois) {
        std::vector<std::string> args = {"mousemove", std::to_string(j.x + px), std::to_string(j.y + py)};
        args.insert(args.end(), depois.begin(), depois.end());
        ASSERT_TRUE(janelas::xdotool(x, args));
    }

    // Audio written so far, one 16-bit value per channel.
    std::vector<int16_t> amostras() const { return amostras::le_amostras(audio); }
    long quadros_audio() const { return static_cast<long>(processo::le_arquivo(audio).size() / 4); }

    // True when every sample of the frames before ate is exactly zero.
    bool silencio_ate(long ate) const {
        const auto a = amostras();
        for (long i = 0; i < 2 * ate && i < static_cast<long>(a.size()); i++)
            if (a[i] != 0) return false;
        return static_cast<long>(a.size()) >= 2 * ate;
    }

    // The first sound heard from frame de on, waited for; then its length in
    // seconds, from its first to its last audible frame within two seconds.
    double som_depois_de(long de) const {
        long ini = -1;
        processo::espera(
            [&] {
                const auto a = amostras();
                for (long i = 2 * de; i < static_cast<long>(a.size()) && ini < 0; i++)
                    if (std::abs(a[i]) > AUDIVEL) ini = i / 2;
                return ini >= 0;
            },
            LIMITE_S);
        if (ini < 0) return -1;
        const long fim = ini + 2 * FREQ;
        processo::espera([&] { return quadros_audio() >= fim; }, LIMITE_S);
        const auto a = amostras();
        long ultimo = ini;
        for (long i = 2 * ini; i < 2 * fim && i < static_cast<long>(a.size()); i++)
            if (std::abs(a[i]) > AUDIVEL) ultimo = i / 2;
        return static_cast<double>(ultimo - ini + 1) / FREQ;
    }

    processo::Xvfb x{1024, 768};
    processo::Temporario tmp{"jogo"};
    std::string audio;
    std::unique_ptr<processo::Fundo> jogo;
    janelas::Janela j;
    tela::Quadro inicio;
    tela::Cor cor_bolha = PRETO;
    int n_bolha = 0;
};

// A left click on the start bubble pops it: the picture there changes, a
// short pop is heard after the click and nothing before, and the new game
// shows its three bombs.
struct Clique {
    const char* nome;
    int dx, dy;    // from the start bubble's centre
    bool estoura;  // inside its circle
};

void PrintTo(const Clique& c, std::ostream* os) { *os << c.nome; }

class CliqueNaBolha : public Bolhas, public testing::WithParamInterface<Clique> {};

TEST_P(CliqueNaBolha, EstouraSoDentroDoCirculo) {
    const Clique c = GetParam();
    ASSERT_EQ(manchas(inicio, CINZA_BOMBA, PLACAR_Y), 0) << "no game yet, no bombs";
    long antes = quadros_audio();
    no_ponto(INICIO_X + c.dx, INICIO_Y + c.dy, {"click", "1"});
    if (!c.estoura) {
        // Give the game time to have handled the click, then expect nothing;
        // a click on the centre afterwards shows it was listening.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        tela::Quadro q = janelas::captura(x, j);
        EXPECT_TRUE(bolha_inteira(q)) << "a click outside the circle popped it";
        antes = quadros_audio();
        EXPECT_TRUE(silencio_ate(antes)) << "a click outside the circle made a sound";
        no_ponto(INICIO_X, INICIO_Y, {"click", "1"});
    }
    tela::Quadro q;
    EXPECT_TRUE(janelas::espera_quadro(x, j, [&](const tela::Quadro& f) { return bolha_sumiu(f); }, &q))
        << "the start bubble is still there";
    EXPECT_TRUE(janelas::espera_quadro(
        x, j, [](const tela::Quadro& f) { return manchas(f, CINZA_BOMBA, PLACAR_Y) == 3; }, &q))
        << "bombs shown: " << manchas(q, CINZA_BOMBA, PLACAR_Y);
    EXPECT_TRUE(silencio_ate(antes)) << "sound before the click";
    const double s = som_depois_de(antes);
    EXPECT_GT(s, 0) << "no sound after the click";
    EXPECT_LT(s, POP_MAX_S) << "the pop lasts " << s << " s";
    EXPECT_EQ(saida().find("Failed"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Bolhas, CliqueNaBolha,
    testing::Values(Clique{"NoCentro", 0, 0, true}, Clique{"PertoDaBorda", 45, 30, true},
                    Clique{"NoCantoDaCaixa", 48, 48, false}, Clique{"Acima", 0, -75, false}),
    [](const testing::TestParamInfo<Clique>& i) { return std::string(i.param.nome); });

// The release that completes a double click sets off a bomb: one of the new
// game's three bombs goes, and the long boom is heard over the pop.
TEST_F(Bolhas, DuploCliqueSoltaUmaBomba) {
    const long antes = quadros_audio();
    no_ponto(INICIO_X, INICIO_Y, {"click", "--repeat", "2", "--delay", "80", "1"});
    tela::Quadro q;
    EXPECT_TRUE(janelas::espera_quadro(
        x, j, [](const tela::Quadro& f) { return manchas(f, CINZA_BOMBA, PLACAR_Y) == 2; }, &q))
        << "bombs shown: " << manchas(q, CINZA_BOMBA, PLACAR_Y);
    EXPECT_TRUE(silencio_ate(antes)) << "sound before the click";
    const double s = som_depois_de(antes);
    EXPECT_GT(s, BOOM_MIN_S) << "the sound lasts " << s << " s";
    EXPECT_EQ(saida().find("Failed"), std::string::npos);
}

// The needles follow a drag with the right button, kept inside the window,
// and stay put when the pointer moves with no button held. The right button
// pops nothing and sounds nothing.
TEST_F(Bolhas, ArrastarComODireitoMoveAsAgulhas) {
    const auto em = [&](int meio) {
        tela::Quadro q;
        const bool ok = janelas::espera_quadro(
            x, j, [&](const tela::Quadro& f) { return agulhas(f).first == meio - AGULHA_L / 2; }, &q);
        EXPECT_TRUE(ok) << "needles at " << agulhas(q).first << ".." << agulhas(q).second
                        << ", expected from " << meio - AGULHA_L / 2;
        return q;
    };
    em(320);
    no_ponto(INICIO_X, INICIO_Y, {"mousedown", "3"});
    no_ponto(150, 200, {});
    em(150);
    no_ponto(630, 400, {});
    const tela::Quadro q = em(640 - AGULHA_L / 2);
    EXPECT_EQ(agulhas(q).second, 639);
    no_ponto(400, 300, {"mouseup", "3"});
    em(400);
    no_ponto(100, 300, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    em(400);
    EXPECT_TRUE(bolha_inteira(janelas::captura(x, j))) << "the right button popped the bubble";
    EXPECT_TRUE(silencio_ate(quadros_audio()));
}

// Escape ends the program on its release, not its press, with status 0.
TEST_F(Bolhas, SoltarEscapeEncerra) {
    no_ponto(INICIO_X, INICIO_Y, {"keydown", "Escape"});
    EXPECT_FALSE(jogo->espera(1.0)) << "ended on the press";
    ASSERT_TRUE(janelas::xdotool(x, {"keyup", "Escape"}));
    ASSERT_TRUE(jogo->espera(LIMITE_S)) << "still running after the release";
    EXPECT_EQ(jogo->status, 0);
}

}  // namespace
