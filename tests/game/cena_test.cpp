// Skyrazer's frame, call by call: what is drawn, where, in which colour and
// in which order.
#include <gtest/gtest.h>

#include <map>

#include "jogo_gravado.h"

using namespace gravado;

namespace {

// All buildings 2 blocks with roofs, but building 5 (6 blocks) and
// building 19 (4 blocks), both without.
void cidade() {
    std::vector<int> blocos(NPREDIOS, 2);
    std::vector<bool> telhas(NPREDIOS, true);
    blocos[5] = 6;
    blocos[19] = 4;
    telhas[5] = telhas[19] = false;
    sorteio::roteiro(draws_da_cidade(blocos, telhas));
}

double r_do(int i) { return (1000 + 1500 * i) / 32767.0; }
double g_do(int i) { return (31000 - 1500 * i) / 32767.0; }
double b_do(int i) { return (500 + 700 * i) / 32767.0; }

// Building i of 2 blocks with its roof: the triangle fills the top block,
// the body reaches from under it to the ground.
void com_telha(std::vector<Chamada>& q, int i) {
    const int x = 100 + 30 * i;
    q.push_back(triang(x + 15, 540, x, 570, x + 30, 570, r_do(i), g_do(i), b_do(i)));
    q.push_back(ret(x, 570, 30, 30, r_do(i), g_do(i), b_do(i)));
}

// The city of cidade() as drawn, building i by building i; a building in
// mudados is drawn as the box given there instead.
void predios(std::vector<Chamada>& q, const std::map<int, Chamada>& mudados = {}) {
    for (int i = 0; i < NPREDIOS; i++) {
        if (auto m = mudados.find(i); m != mudados.end())
            q.push_back(m->second);
        else if (i == 5)
            q.push_back(ret(250, 420, 30, 180, r_do(i), g_do(i), b_do(i)));
        else if (i == 19)
            q.push_back(ret(670, 480, 30, 120, r_do(i), g_do(i), b_do(i)));
        else
            com_telha(q, i);
    }
}

}  // namespace

TEST(Cena, PrimeiroQuadro) {
    em_jogo_novo([] {
        cidade();
        Partida p;
        std::vector<Chamada> q = {ret(0, 100, 30, 20, 1, 0, 0)};
        predios(q);
        EXPECT_EQ(p.quadro(), q) << "expected\n" << to_string(q);
    });
}

// Everything at once: a bomb still falling when the helicopter struck
// building 5, "GAME OVER", the score, and a building knocked below 0.
TEST(Cena, TudoNaOrdem) {
    em_jogo_novo([] {
        cidade();
        Partida p;
        p.voa(200);
        p.solta_espaco();  // onto building 3, in one long tick
        p.tique(2.0);
        p.ate_passe(15);
        p.voa(125);  // to x 95
        p.solta_espaco();
        for (int n = 0; n < 40; n++) p.tique(1.0 / 256);  // corner to 250: building 5
        std::vector<Chamada> q = {
            ret(108, 456, 5, 10, 1, 1, 1),  // 410 + 40 * 300 / 256 = 456.875
            ret(220, 400, 30, 20, 1, 0, 0),
            texto(300, 250, "GAME OVER", 1, 1, 1),
            texto(750, 10, "3", 1, 1, 1),
        };
        predios(q, {{3, ret(190, 630, 30, -30, r_do(3), g_do(3), b_do(3))}});
        EXPECT_EQ(p.quadro(), q) << "expected\n" << to_string(q);
    });
}

// A building is drawn from its height in blocks, whatever it is: 0 blocks
// a flat box at y 600, below 0 a box reaching down from y 600.
TEST(Cena, PrediosAbaixoDoChao) {
    em_jogo_novo([] {
        std::vector<int> blocos(NPREDIOS, 2);
        blocos[4] = 3;
        sorteio::roteiro(draws_da_cidade(blocos, std::vector<bool>(NPREDIOS, true)));
        Partida p;
        std::vector<int> vistos;
        for (int golpe = 0; golpe < 3; golpe++) {
            Cena c = p.cena();
            for (int n = 0; n < LIMITE && (c.bomba || c.heli_x + 13 < 225 || c.heli_x + 13 > 235);
                 n++) {
                p.tique(1.0 / 256);
                c = p.cena();
            }
            p.solta_espaco();
            p.espera_bomba(2.0);  // one long step: a building below 0 is hit too
            const auto q = p.quadro();
            // Call 2 + 2 * 4 is building 4's, after the helicopter, the score
            // and four roofed buildings.
            ASSERT_GT(q.size(), 10u);
            const Chamada& b = q[10];
            ASSERT_EQ(b.tipo, Tipo::ret) << to_string(q);
            EXPECT_EQ(b.v[0], 220);
            EXPECT_EQ(b.v[2], 30);
            vistos.push_back(b.v[1]);
            vistos.push_back(b.v[3]);
        }
        EXPECT_EQ(vistos, (std::vector<int>{600, 0, 690, -90, 780, -180}));
    });
}
