// The window Skyrazer asks for, its start state, and the city it builds from
// the generator's draws.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "jogo_gravado.h"

using namespace gravado;

TEST(Inicio, JanelaEEstadoInicial) {
    em_jogo_novo([] {
        sorteio::fixo(0);
        Partida p;
        ASSERT_NE(p.titulo, nullptr);
        EXPECT_STREQ(p.titulo, "Skyrazer");
        EXPECT_EQ(p.largura, 800);
        EXPECT_EQ(p.altura, 600);
        EXPECT_FALSE(p.inicio.bomba);
        EXPECT_EQ(p.inicio.heli_x, 0);
        EXPECT_EQ(p.inicio.heli_y, 100);
        EXPECT_FALSE(p.inicio.game_over);
        EXPECT_EQ(p.inicio.score, "") << "a score of 0 is not drawn";
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(sons, 0);
    });
}

// Every draw the same: the extremes of colour, roof and height.
struct Extremo {
    const char* nome;
    int draw;
    double cor;
    bool telha;
    int blocos;
};

class CidadeExtrema : public testing::TestWithParam<Extremo> {};

TEST_P(CidadeExtrema, VintePrediosIguais) {
    em_jogo_novo([] {
        const Extremo& e = GetParam();
        sorteio::fixo(e.draw);
        Partida p;
        EXPECT_EQ(sorteio::draws(), 100);
        for (int i = 0; i < NPREDIOS; i++) {
            const Predio& b = p.inicio.predios[i];
            EXPECT_EQ(b.x, 100 + 30 * i);
            EXPECT_EQ(b.r, e.cor);
            EXPECT_EQ(b.g, e.cor);
            EXPECT_EQ(b.b, e.cor);
            EXPECT_EQ(b.telha, e.telha);
            EXPECT_EQ(b.blocos, e.blocos);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Draws, CidadeExtrema,
                         testing::Values(Extremo{"Zero", 0, 0.0, true, 2},
                                         Extremo{"Max15Bits", 32767, 1.0, false, 6},
                                         Extremo{"RandMax", RAND_MAX, 1.0, false, 6}),
                         PeloNome());

// Five draws per building, in the order red, green, blue, roof, height;
// each colour is draw / 32767, a roof comes with an even draw, and the
// height is 2 + round(4 draw / 32767), taken here across every step.
TEST(Cidade, CincoDrawsPorPredioNaOrdem) {
    em_jogo_novo([] {
        static const int alturas[][2] = {
            {0, 2},     {4095, 2},  {4096, 3},  {12287, 3}, {12288, 4}, {20479, 4},
            {20480, 5}, {28671, 5}, {28672, 6}, {32767, 6}, {1, 2},     {8192, 3},
            {16383, 4}, {24575, 5}, {32766, 6}, {2047, 2},  {10000, 3}, {18000, 4},
            {26000, 5}, {30000, 6}};
        static const int telhas[] = {0, 1, 2, 3, 32766, 32767, 4, 5, 100, 101,
                                     0, 0, 1, 1, 2, 2, 3, 3, 8, 9};
        std::vector<int> d;
        for (int i = 0; i < NPREDIOS; i++) {
            d.push_back(100 * i + 1);
            d.push_back(32767 - 100 * i);
            d.push_back(1000 * i + 7);
            d.push_back(telhas[i]);
            d.push_back(alturas[i][0]);
        }
        d.push_back(12345);  // a draw too many must stay unused
        sorteio::roteiro(d);
        Partida p;
        EXPECT_EQ(sorteio::draws(), 100);
        for (int i = 0; i < NPREDIOS; i++) {
            const Predio& b = p.inicio.predios[i];
            SCOPED_TRACE("building " + std::to_string(i));
            EXPECT_EQ(b.x, 100 + 30 * i);
            EXPECT_EQ(b.r, (100 * i + 1) / 32767.0);
            EXPECT_EQ(b.g, (32767 - 100 * i) / 32767.0);
            EXPECT_EQ(b.b, (1000 * i + 7) / 32767.0);
            EXPECT_EQ(b.telha, telhas[i] % 2 == 0) << "roof draw " << telhas[i];
            EXPECT_EQ(b.blocos, alturas[i][1]) << "height draw " << alturas[i][0];
        }
        // Playing takes no more draws.
        p.solta_espaco();
        for (int n = 0; n < 600; n++) p.tique(1.0 / 60);
        p.cena();
        EXPECT_EQ(sorteio::draws(), 100);
    });
}

/* ---- With the platform's generator ------------------------------------- */

namespace {

// The heights, roofs and colours of the city built after srand(semente),
// or without any seeding when semente is 0, as text from a fresh program.
std::string cidade_libc(unsigned semente) {
    return em_jogo_novo_devolve([semente] {
        if (semente)
            sorteio::libc(semente);
        else
            sorteio::libc_sem_semente();
        const long antes = sorteio::srands();
        Partida p;
        for (int n = 0; n < 120; n++) p.tique(1.0 / 60);
        p.cena();
        EXPECT_EQ(sorteio::srands(), antes) << "the game seeded the generator";
        std::ostringstream s;
        s.precision(17);
        for (const Predio& b : p.inicio.predios)
            s << b.blocos << ' ' << b.telha << ' ' << b.r << ' ' << b.g << ' ' << b.b << '\n';
        return s.str();
    });
}

}  // namespace

// The game never seeds: it builds the city that an unseeded generator
// gives, which is the one of seed 1, the same on every run.
TEST(CidadeLibc, SemSementeEASementeUm) {
    const std::string sem = cidade_libc(0);
    ASSERT_FALSE(sem.empty());
    EXPECT_EQ(cidade_libc(0), sem);
    EXPECT_EQ(cidade_libc(1), sem);
    EXPECT_NE(cidade_libc(2), sem);
}

// Heights 2 to 6 come with probabilities 1/8, 1/4, 1/4, 1/4, 1/8, a roof
// with 1/2, and colours spread over 0 to 1.
TEST(CidadeLibc, Distribuicao) {
    const int cidades = 300;
    int alturas[7] = {}, telhas = 0, total = 0;
    double menor = 1, maior = 0, soma = 0;
    for (int s = 1; s <= cidades; s++) {
        std::istringstream in(cidade_libc(static_cast<unsigned>(s)));
        int blocos, telha;
        double cor[3];
        while (in >> blocos >> telha >> cor[0] >> cor[1] >> cor[2]) {
            ASSERT_GE(blocos, 2);
            ASSERT_LE(blocos, 6);
            alturas[blocos]++;
            telhas += telha;
            total++;
            for (double c : cor) {
                ASSERT_GE(c, 0.0);
                ASSERT_LE(c, 1.0);
                menor = std::min(menor, c);
                maior = std::max(maior, c);
                soma += c;
            }
        }
    }
    ASSERT_EQ(total, cidades * NPREDIOS);
    const double esperado[7] = {0, 0, 1.0 / 8, 1.0 / 4, 1.0 / 4, 1.0 / 4, 1.0 / 8};
    for (int n = 2; n <= 6; n++)
        EXPECT_NEAR(static_cast<double>(alturas[n]) / total, esperado[n], 0.025) << n << " blocks";
    EXPECT_NEAR(static_cast<double>(telhas) / total, 0.5, 0.03);
    EXPECT_LT(menor, 0.001);
    EXPECT_GT(maior, 0.999);
    EXPECT_NEAR(soma / (3 * total), 0.5, 0.02);
}
