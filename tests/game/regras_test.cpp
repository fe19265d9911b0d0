// Skyrazer's rules, played through its callbacks and read back from what
// each frame draws: dropping bombs, the flight, collisions, score, the end.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "jogo_gravado.h"

using namespace gravado;

namespace {

constexpr double PASSO = 1.0 / 256;  // a small tick: 3.125 px of flight, 1.17 px of fall

int x_do(int i) { return 100 + 30 * i; }

// Buildings of base blocks with roofs, but for those listed.
void cidade(int base, const std::map<int, int>& outros = {}, const std::map<int, bool>& sem_telha = {}) {
    std::vector<int> blocos(NPREDIOS, base);
    std::vector<bool> telhas(NPREDIOS, true);
    for (auto [i, n] : outros) blocos[i] = n;
    for (auto [i, t] : sem_telha) telhas[i] = !t;
    sorteio::roteiro(draws_da_cidade(blocos, telhas));
}

// Small ticks until a bomb would come out with its left edge in [de, ate),
// then releases Space.
void solta_em(Partida& p, int de, int ate) {
    Cena c = p.cena();
    for (int n = 0; n < LIMITE && c.valida && !c.game_over; n++) {
        if (!c.bomba && c.heli_x >= 0 && c.heli_x + 13 >= de && c.heli_x + 14 <= ate) {
            p.solta_espaco();
            ASSERT_TRUE(p.cena().bomba);
            return;
        }
        p.tique(PASSO);
        c = p.cena();
    }
    ADD_FAILURE() << "the helicopter never came over [" << de << ", " << ate << ")";
}

// Pairs of neighbours of the same height, knocked down by one bomb each
// between them: the bomb's left edge in the last 5 px of the left one.
std::vector<Alvo> pares(int de, int ate) {
    std::vector<Alvo> v;
    for (int i = de; i + 1 <= ate; i += 2) v.push_back({x_do(i) + 25, x_do(i) + 30});
    return v;
}
Alvo meio(int i) { return {x_do(i) + 5, x_do(i) + 20}; }

}  // namespace

/* ---- Dropping a bomb --------------------------------------------------- */

struct Largada {
    const char* nome;
    std::vector<std::pair<const char*, int>> teclas;
    bool bomba;
};

class LargadaDeBomba : public testing::TestWithParam<Largada> {};

TEST_P(LargadaDeBomba, SoASolturaDoEspacoSimples) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        for (auto [nome, soltou] : GetParam().teclas) p.tecla(nome, soltou);
        Cena c = p.cena();
        ASSERT_EQ(c.bomba, GetParam().bomba);
        if (c.bomba) {
            EXPECT_EQ(c.bomba_x, 13);
            EXPECT_EQ(c.bomba_y, 110);
            return;
        }
        // Nothing is remembered: no bomb comes later either.
        for (int n = 0; n < 256; n++) {
            p.tique(PASSO);
            ASSERT_FALSE(p.cena().bomba) << "a bomb came " << n + 1 << " ticks later";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Teclas, LargadaDeBomba,
    testing::Values(
        Largada{"Soltura", {{"Space", 0}, {"Space", 1}}, true},
        Largada{"SoSoltura", {{"Space", 1}}, true},
        Largada{"Descida", {{"Space", 0}}, false},
        Largada{"Repeticoes", {{"Space", 0}, {"Space", 0}, {"Space", 0}, {"Space", 0}}, false},
        Largada{"RepeticoesESoltura", {{"Space", 0}, {"Space", 0}, {"Space", 0}, {"Space", 1}}, true},
        Largada{"Shift", {{"Shift-Space", 0}, {"Shift-Space", 1}}, false},
        Largada{"Ctrl", {{"Ctrl-Space", 0}, {"Ctrl-Space", 1}}, false},
        Largada{"Alt", {{"Alt-Space", 0}, {"Alt-Space", 1}}, false},
        Largada{"CtrlAltShift", {{"Ctrl-Alt-Shift-Space", 1}}, false},
        Largada{"Minusculas", {{"space", 0}, {"space", 1}}, false},
        Largada{"Maiusculas", {{"SPACE", 1}}, false},
        Largada{"ComEspacoAMais", {{"Space ", 1}}, false},
        Largada{"Prefixo", {{"Spac", 1}}, false},
        Largada{"OutraTecla", {{"Return", 0}, {"Return", 1}}, false},
        Largada{"NomeVazio", {{"", 1}}, false},
        // The first game controller's A button does what Space does.
        Largada{"PadA", {{"Pad A", 0}, {"Pad A", 1}}, true},
        Largada{"PadADescida", {{"Pad A", 0}}, false},
        Largada{"PadOutroBotao", {{"Pad B", 0}, {"Pad B", 1}, {"Pad Start", 1}}, false},
        Largada{"SegundoPadA", {{"Pad2 A", 0}, {"Pad2 A", 1}}, false},
        Largada{"PadAComPrefixo", {{"Shift-Pad A", 1}, {"Pad A ", 1}}, false}),
    PeloNome());

TEST(Bomba, UmaSoltaDuranteAQuedaEIgnoradaENaoFicaGuardada) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        p.solta_espaco();  // at x 0: the bomb falls on open ground
        p.voa(50);
        Cena c = p.cena();
        ASSERT_TRUE(c.bomba);
        ASSERT_EQ(c.bomba_x, 13);
        const int y = c.bomba_y;
        p.tecla("Space", 0);
        p.solta_espaco();
        p.tecla("Pad A", 1);
        c = p.cena();
        EXPECT_EQ(c.bomba_x, 13) << "the release started a second bomb";
        EXPECT_EQ(c.bomba_y, y);
        // Releases all the way down change nothing; none is kept for later.
        for (int n = 0; n < LIMITE && c.bomba; n++) {
            p.solta_espaco();
            p.tecla("Pad A", 1);
            p.tique(PASSO);
            c = p.cena();
            if (c.bomba) {
                ASSERT_EQ(c.bomba_x, 13);
            }
        }
        ASSERT_FALSE(c.bomba);
        EXPECT_EQ(c.score, "");
        for (int n = 0; n < 256; n++) {
            p.tique(PASSO);
            ASSERT_FALSE(p.cena().bomba);
        }
    });
}

// The bomb is gone only once its top is past 590: at 590 exactly it still
// falls. Dropped on pass 9 it comes out at y 290, 300 px above that.
TEST(Bomba, Em590AindaCai) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        p.ate_passe(9);
        p.solta_espaco();  // at x -17: open ground
        p.tique(1.0);
        Cena c = p.cena();
        ASSERT_TRUE(c.bomba);
        EXPECT_EQ(c.bomba_y, 590);
        p.tique(1.0 / 1024);
        EXPECT_FALSE(p.cena().bomba);
    });
}

TEST(Bomba, NenhumaDepoisDoFim) {
    em_jogo_novo([] {
        cidade(2, {{5, 6}});
        Partida p;
        p.ate_passe(15);
        ASSERT_TRUE(p.ate_o_fim().game_over);
        p.tecla("Space", 0);
        p.solta_espaco();
        p.tecla("Pad A", 0);
        p.tecla("Pad A", 1);
        EXPECT_FALSE(p.cena().bomba);
        p.tique(PASSO);
        EXPECT_FALSE(p.cena().bomba);
    });
}

// The bomb comes out 13 px right of the helicopter's left edge with its
// bottom level with the helicopter's, drawn first so the helicopter covers it.
struct Saida {
    const char* nome;
    std::vector<double> voos;  // px flown, one tick each
    int heli_x, heli_y, bomba_x, bomba_y;
};

class SaidaDaBomba : public testing::TestWithParam<Saida> {};

TEST_P(SaidaDaBomba, SobOMeioDoHelicoptero) {
    em_jogo_novo([] {
        const Saida& s = GetParam();
        cidade(2);
        Partida p;
        for (double dx : s.voos) p.voa(dx);
        p.solta_espaco();
        const auto q = p.quadro();
        ASSERT_GE(q.size(), 2u);
        EXPECT_EQ(q[0], ret(s.bomba_x, s.bomba_y, 5, 10, 1, 1, 1)) << to_string(q);
        EXPECT_EQ(q[1], ret(s.heli_x, s.heli_y, 30, 20, 1, 0, 0)) << to_string(q);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Posicoes, SaidaDaBomba,
    testing::Values(Saida{"NoInicio", {}, 0, 100, 13, 110},
                    Saida{"SobreACidade", {200}, 200, 100, 213, 110},
                    Saida{"XFracionario", {12.9}, 12, 100, 25, 110},
                    Saida{"DepoisDaVolta", {800, 1}, -30, 120, -17, 130},
                    Saida{"MeioForaDaJanela", {800, 1, 0.3}, -29, 120, -16, 130},
                    Saida{"NaBordaDireita", {790}, 790, 100, 803, 110}),
    PeloNome());

/* ---- Ticks of no time -------------------------------------------------- */

TEST(TiqueZero, NadaSeMove) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        const auto inicio = p.quadro();
        p.tique(0);
        EXPECT_EQ(p.quadro(), inicio);
        p.voa(150);
        p.solta_espaco();
        p.tique(PASSO);
        const auto caindo = p.quadro();
        for (int n = 0; n < 5; n++) p.tique(0);
        EXPECT_EQ(p.quadro(), caindo);
    });
}

// A bomb can come out already inside a building's column when the
// helicopter's corner has stepped over that building: a tick of 0 then
// still tests it, and it hits.
TEST(TiqueZero, OsTestesAindaCorrem) {
    em_jogo_novo([] {
        cidade(2, {{5, 6}});
        Partida p;
        p.ate_passe(15);  // bottom at 420, the top of building 5
        p.voa(286);       // to x 256: corner at 286, over building 6
        Cena c = p.cena();
        ASSERT_FALSE(c.game_over);
        ASSERT_EQ(c.heli_x, 256);
        p.solta_espaco();  // corners at 269 and 274, bottom 420: in building 5
        c = p.cena();
        ASSERT_TRUE(c.bomba);
        EXPECT_EQ(c.score, "");
        p.tique(0);
        c = p.cena();
        EXPECT_FALSE(c.bomba);
        EXPECT_EQ(c.score, "3");
        EXPECT_EQ(c.predios[5].blocos, 3);
        EXPECT_EQ(c.heli_x, 256);
        EXPECT_EQ(c.heli_y, 400);
    });
}

/* ---- The flight -------------------------------------------------------- */

struct Voo {
    const char* nome;
    std::vector<double> dts;
    int x, y;
};

class VoltaDoHelicoptero : public testing::TestWithParam<Voo> {};

TEST_P(VoltaDoHelicoptero, UmaVoltaDeVinteNoMaximoPorTique) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        for (double dt : GetParam().dts) p.tique(dt);
        const Cena c = p.cena();
        EXPECT_EQ(c.heli_x, GetParam().x);
        EXPECT_EQ(c.heli_y, GetParam().y);
        EXPECT_FALSE(c.game_over);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Tiques, VoltaDoHelicoptero,
    testing::Values(Voo{"Em800NaoVolta", {1.0}, 800, 100},
                    Voo{"LogoDepoisDe800", {1.0, 1.0 / 1024}, -30, 120},
                    Voo{"De790A806", {790.0 / 800, 0.02}, -30, 120},
                    Voo{"CincoSegundos", {5.0}, -30, 120},
                    Voo{"MilSegundos", {1000.0}, -30, 120},
                    Voo{"DoisTiquesLongos", {5.0, 5.0}, -30, 140},
                    Voo{"SegueDepoisDaVolta", {1.0, 1.0 / 1024, 1.0 / 32}, -5, 120},
                    Voo{"TruncaPositivo", {12.9 / 800}, 12, 100},
                    Voo{"TruncaNegativo", {1.0, 1.0 / 1024, 0.3 / 800}, -29, 120}),
    PeloNome());

// The first pass on which a building of n blocks stops the helicopter. The
// building is number 0, met first on every pass; every other one stands at
// 2 blocks, or is knocked below 0 first when n is under 2.
struct PrimeiroPasse {
    int blocos, passe;
};

class PasseDoChoque : public testing::TestWithParam<PrimeiroPasse> {};

TEST_P(PasseDoChoque, PrimeiroPasseQueOPredioPara) {
    em_jogo_novo([] {
        const int n = GetParam().blocos, k = GetParam().passe;
        cidade(2, {{0, n >= 2 ? n : n + 3}});
        Partida p;
        if (n < 2) {
            std::vector<Alvo> alvos = pares(1, 18);
            alvos.push_back(meio(19));
            alvos.push_back(meio(0));
            ASSERT_TRUE(derruba(p, alvos, 16)) << "the city was not knocked down in time";
            const Cena c = p.cena();
            ASSERT_EQ(c.predios[0].blocos, n);
            for (int i = 1; i < NPREDIOS; i++) ASSERT_LT(c.predios[i].blocos, 0) << i;
        }
        Cena antes = p.cena();
        for (int t = 0; t < LIMITE && !antes.game_over && (antes.heli_y - 100) / 20 < k; t++) {
            p.tique(PASSO);
            antes = p.cena();
        }
        ASSERT_FALSE(antes.game_over) << "stopped on pass " << (antes.heli_y - 100) / 20;
        const Cena fim = p.ate_o_fim();
        EXPECT_EQ(fim.heli_y, 100 + 20 * k);
        EXPECT_GE(fim.heli_x + 30, x_do(0));  // corner inside building 0's column
        EXPECT_LT(fim.heli_x + 30, x_do(1));
    });
}

INSTANTIATE_TEST_SUITE_P(Tabela, PasseDoChoque,
                         testing::Values(PrimeiroPasse{6, 15}, PrimeiroPasse{5, 17},
                                         PrimeiroPasse{4, 18}, PrimeiroPasse{3, 20},
                                         PrimeiroPasse{2, 21}, PrimeiroPasse{1, 23},
                                         PrimeiroPasse{0, 24}),
                         [](const testing::TestParamInfo<PrimeiroPasse>& caso) {
                             return std::to_string(caso.param.blocos) + "Blocos";
                         });

// With every building below 0 blocks the game ends at the wrap that ends
// pass 24, by the ground: the helicopter stops at (-30, 600), out of sight.
TEST(Fim, NoChaoDepoisDoPasse24) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        ASSERT_TRUE(derruba(p, pares(0, 19), 16));
        Cena c = p.cena(), antes = c;
        for (int n = 0; n < LIMITE && !c.game_over && c.valida; n++) {
            antes = c;
            p.tique(PASSO);
            c = p.cena();
        }
        EXPECT_EQ(antes.heli_y, 580) << "580 is still flying";
        EXPECT_GE(antes.heli_x, 797);
        EXPECT_EQ(c.heli_x, -30);
        EXPECT_EQ(c.heli_y, 600);
        EXPECT_EQ(c.score, "60");
    });
}

// Only the helicopter's bottom-right corner is tested, against columns
// closed at the left and open at the right; it may step over a whole column
// in one tick. Pass 15 puts the bottom at 420, the top of building 5 (6
// blocks, x 250 to 280); the others are 2 blocks tall.
struct Canto {
    const char* nome;
    std::vector<double> voos;  // px flown from -30, one tick each
    bool para;
};

class CantoDoHelicoptero : public testing::TestWithParam<Canto> {};

TEST_P(CantoDoHelicoptero, SoOCantoInferiorDireitoColide) {
    em_jogo_novo([] {
        cidade(2, {{5, 6}});
        Partida p;
        p.ate_passe(15);
        for (double dx : GetParam().voos) p.voa(dx);
        Cena c = p.cena();
        ASSERT_EQ(c.game_over, GetParam().para) << "helicopter at " << c.heli_x;
        if (GetParam().para) return;
        // The building is still there: it stops the helicopter once its
        // corner comes into the column, on this pass or the next.
        const int passe = c.heli_x + 30 < 250 ? 15 : 16;
        c = p.ate_o_fim();
        EXPECT_EQ(c.heli_y, 100 + 20 * passe);
        EXPECT_GE(c.heli_x + 30, 250);
        EXPECT_LT(c.heli_x + 30, 254) << "stopped only after small ticks ran into it";
    });
}

INSTANTIATE_TEST_SUITE_P(
    Posicoes, CantoDoHelicoptero,
    testing::Values(Canto{"JustoAntesDaColuna", {249.5}, false},
                    Canto{"NaBordaEsquerda", {250}, true},
                    Canto{"DentroAoFimDaColuna", {279.5}, true},
                    Canto{"DepoisDaBordaDireita", {280.5}, false},
                    Canto{"SoOCantoEsquerdoDentro", {295}, false},
                    Canto{"PassoDe30Cai", {249.5, 30}, true},
                    Canto{"PassoDe40CaiDentro", {235, 40}, true},
                    Canto{"PassoDe31Passa", {249.5, 31}, false},
                    Canto{"PassoLongoPassa", {200, 100}, false}),
    PeloNome());

/* ---- Bombs ------------------------------------------------------------- */

// A bomb over building 10 always hits it, whatever the ticks: the column
// has no bottom.
class TiqueDaQueda : public testing::TestWithParam<double> {};

TEST_P(TiqueDaQueda, ABombaNuncaAtravessa) {
    em_jogo_novo([] {
        cidade(2, {{10, 6}});
        Partida p;
        p.voa(395);
        p.solta_espaco();  // left edge at 408
        Cena c = p.cena();
        for (int n = 0; c.bomba && n < LIMITE; n++) {
            p.tique(GetParam());
            c = p.cena();
        }
        EXPECT_EQ(c.predios[10].blocos, 3);
        EXPECT_FALSE(c.predios[10].telha);
        EXPECT_EQ(blocos_perdidos(p.inicio, c), 3);
        EXPECT_EQ(c.score, "3");
    });
}

INSTANTIATE_TEST_SUITE_P(Tiques, TiqueDaQueda,
                         testing::Values(1.0 / 256, 1.0 / 16, 0.5, 2.0, 10.0, 1000.0));

// Buildings knocked to 0 or below: a building of 0 blocks (top at 600) is
// hit in the tick in which the bomb goes past 590; one of -1 (top at 630)
// only when that last step carries the bomb's bottom down to 630.
struct Baixo {
    const char* nome;
    int inicio;       // start blocks of building 10, knocked down 3 once
    double ultimo;    // the tick that takes the bomb past 590
    bool acerta;
};

class PredioBaixo : public testing::TestWithParam<Baixo> {};

TEST_P(PredioBaixo, AcertoNoTiqueQuePassaDe590) {
    em_jogo_novo([] {
        const Baixo& b = GetParam();
        cidade(2, {{10, b.inicio}});
        Partida p;
        solta_em(p, x_do(10) + 5, x_do(10) + 20);
        Cena c = p.espera_bomba();
        ASSERT_EQ(c.predios[10].blocos, b.inicio - 3);
        ASSERT_EQ(c.score, "3");
        solta_em(p, x_do(10) + 5, x_do(10) + 20);
        c = p.cena();
        for (int n = 0; n < LIMITE && c.bomba && c.bomba_y < 585; n++) {
            p.tique(PASSO);
            c = p.cena();
        }
        ASSERT_TRUE(c.bomba) << "the bomb stopped above the ground";
        int ultimo_y = c.bomba_y;
        p.tique(b.ultimo);
        c = p.cena();
        for (int n = 0; n < LIMITE && c.bomba; n++) {
            ultimo_y = c.bomba_y;
            p.tique(PASSO);
            c = p.cena();
        }
        // Still falling down to 590: the bottom of 600 is reached only then.
        EXPECT_GE(ultimo_y, 585);
        EXPECT_LE(ultimo_y, 590);
        EXPECT_EQ(c.predios[10].blocos, b.acerta ? b.inicio - 6 : b.inicio - 3);
        EXPECT_EQ(c.score, b.acerta ? "6" : "3");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Alturas, PredioBaixo,
    testing::Values(Baixo{"ZeroBlocosPassoCurto", 3, PASSO, true},
                    Baixo{"ZeroBlocosPassoLongo", 3, 0.5, true},
                    Baixo{"MenosUmPassoCurto", 2, PASSO, false},
                    Baixo{"MenosUmPassoDe27", 2, 0.09, false},
                    Baixo{"MenosUmPassoDe36", 2, 0.12, true},
                    Baixo{"MenosUmTiqueDe2s", 2, 2.0, true}),
    PeloNome());

// A bomb whose left edge lies in the last 5 px of building 10 has its right
// corner over building 11: equal heights both fall, else the taller alone.
struct Duplo {
    const char* nome;
    double deslocamento;  // bomb's left edge minus building 10's
    int blocos10, blocos11;
    int perde10, perde11;
};

class DuploAcerto : public testing::TestWithParam<Duplo> {};

TEST_P(DuploAcerto, CantosSobreVizinhos) {
    em_jogo_novo([] {
        const Duplo& d = GetParam();
        cidade(2, {{10, d.blocos10}, {11, d.blocos11}});
        Partida p;
        p.voa(x_do(10) + d.deslocamento - 13);
        p.solta_espaco();
        const Cena c = p.espera_bomba();
        EXPECT_EQ(d.blocos10 - c.predios[10].blocos, d.perde10);
        EXPECT_EQ(d.blocos11 - c.predios[11].blocos, d.perde11);
        EXPECT_EQ(blocos_perdidos(p.inicio, c), d.perde10 + d.perde11);
        const int pontos = d.perde10 + d.perde11;
        EXPECT_EQ(c.score, pontos ? std::to_string(pontos) : "");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cantos, DuploAcerto,
    testing::Values(Duplo{"AntesDosUltimos5", 24.5, 2, 2, 3, 0},
                    Duplo{"InicioDosUltimos5", 25.5, 2, 2, 3, 3},
                    Duplo{"FimDosUltimos5", 29.5, 2, 2, 3, 3},
                    Duplo{"JaNoVizinho", 30.5, 2, 2, 0, 3},
                    Duplo{"SeisESeis", 27, 6, 6, 3, 3},
                    Duplo{"VizinhoMaisAlto", 27, 2, 4, 0, 3},
                    Duplo{"EsteMaisAlto", 27, 5, 3, 3, 0}),
    PeloNome());

// Outside x 100 to 700 the ground is open: a bomb there scores nothing.
struct Chao {
    double heli_x;
    int predio;  // building hit, -1 for none
};

class ChaoAberto : public testing::TestWithParam<Chao> {};

TEST_P(ChaoAberto, BombaForaDaCidadeNaoPontua) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        p.voa(GetParam().heli_x);
        ASSERT_EQ(p.cena().heli_x, static_cast<int>(GetParam().heli_x));
        p.solta_espaco();
        Cena c = p.espera_bomba();
        if (GetParam().predio < 0) {
            EXPECT_EQ(blocos_perdidos(p.inicio, c), 0);
            EXPECT_EQ(c.score, "");
        } else {
            EXPECT_EQ(c.predios[GetParam().predio].blocos, -1);
            EXPECT_EQ(blocos_perdidos(p.inicio, c), 3);
            EXPECT_EQ(c.score, "3");
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Posicoes, ChaoAberto,
                         testing::Values(Chao{0, -1}, Chao{81.5, -1}, Chao{82, 0},
                                         Chao{686.5, 19}, Chao{687, -1}, Chao{790, -1}));

// In the tick in which the helicopter collides, the falling bomb still
// moves and scores; from the next tick on everything stands still.
TEST(Fim, ABombaAindaPontuaNoTiqueDoChoque) {
    em_jogo_novo([] {
        cidade(2, {{12, 6}});
        Partida p;
        p.ate_passe(15);
        p.voa(125);  // to x 95, corner over building 1
        p.solta_espaco();  // left edge 108, over building 0, bottom at 420
        Cena c = p.cena();
        ASSERT_FALSE(c.game_over);
        p.tique(0.45);  // helicopter to 455, corner in building 12; bomb bottom to 555
        c = p.cena();
        EXPECT_TRUE(c.game_over);
        EXPECT_EQ(c.heli_x, 455);
        EXPECT_FALSE(c.bomba);
        EXPECT_EQ(c.predios[0].blocos, -1);
        EXPECT_EQ(c.score, "3");
    });
}

// In Over nothing changes any more, whatever comes: the same frame, with
// "GAME OVER" and the score, every time; a falling bomb stays where it was.
TEST(Fim, TudoParado) {
    em_jogo_novo([] {
        cidade(2, {{5, 6}});
        Partida p;
        p.voa(200);
        p.solta_espaco();  // onto building 3
        ASSERT_EQ(p.espera_bomba().score, "3");
        p.ate_passe(15);
        p.voa(125);
        p.solta_espaco();  // over building 0, 120 px above it
        const Cena c = p.ate_o_fim();
        ASSERT_TRUE(c.bomba);
        ASSERT_EQ(c.score, "3");
        const auto congelado = p.quadro();
        auto igual = [&](const char* depois) {
            EXPECT_EQ(p.quadro(), congelado) << "after " << depois;
        };
        p.tique(PASSO);
        igual("a small tick");
        p.tique(5.0);
        igual("a long tick");
        p.tique(0);
        igual("a tick of 0");
        p.tecla("Space", 0);
        p.solta_espaco();
        p.tique(PASSO);
        igual("a release of Space");
        p.mouse(400, 300, 0, 0);
        p.mouse(400, 300, 0, 1);
        p.tique(PASSO);
        igual("a click");
        for (int n = 0; n < 2000; n++) p.tique(1.0 / 60);
        igual("2000 more ticks");
    });
}

TEST(Mouse, NadaMuda) {
    em_jogo_novo([] {
        cidade(2);
        Partida p;
        p.voa(300);
        const auto antes = p.quadro();
        for (int botao = 0; botao < 2; botao++)
            for (int soltou = 0; soltou < 3; soltou++) {
                p.mouse(310, 105, botao, soltou);
                p.mouse(0, 0, botao, soltou);
                p.mouse(799, 599, botao, soltou);
            }
        EXPECT_EQ(p.quadro(), antes);
        p.tique(PASSO);
        EXPECT_FALSE(p.cena().bomba);
    });
}

/* ---- Score ------------------------------------------------------------- */

// A player who drops a bomb whenever none is falling. While every tick is
// under 0.1 s a building is hit only while it has 0 blocks or more, so the
// city yields at most 180 points. The score text is the "%d" of three times
// the hits, drawn from the first hit on.
struct Jogada {
    const char* nome;
    int semente;  // 0: every building 6 blocks
    std::vector<double> dts;
};

class JogadorGuloso : public testing::TestWithParam<Jogada> {};

TEST_P(JogadorGuloso, NoMaximo180Pontos) {
    em_jogo_novo([] {
        const Jogada& j = GetParam();
        if (j.semente)
            sorteio::libc(static_cast<unsigned>(j.semente));
        else
            sorteio::fixo(32767);
        Partida p;
        Cena c = p.inicio;
        int score = 0;
        for (int n = 0; n < LIMITE && !c.game_over && c.valida; n++) {
            if (!c.bomba) p.solta_espaco();
            p.tique(j.dts[static_cast<size_t>(n) % j.dts.size()]);
            const Cena d = p.cena();
            for (int i = 0; i < NPREDIOS; i++) {
                const int perdeu = c.predios[i].blocos - d.predios[i].blocos;
                ASSERT_TRUE(perdeu == 0 || perdeu == 3) << "building " << i << " lost " << perdeu;
                if (perdeu) {
                    ASSERT_GE(c.predios[i].blocos, 0) << "hit below 0 blocks";
                }
                ASSERT_EQ(d.predios[i].telha,
                          p.inicio.predios[i].telha && p.inicio.predios[i].blocos == d.predios[i].blocos);
            }
            score += blocos_perdidos(c, d);
            ASSERT_EQ(d.score, score ? std::to_string(score) : "");
            c = d;
        }
        EXPECT_TRUE(c.game_over);
        EXPECT_LE(score, 180);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cidades, JogadorGuloso,
    testing::Values(Jogada{"Seis60Hz", 0, {1.0 / 60}},
                    Jogada{"Seis99ms", 0, {0.099}},
                    Jogada{"SeisMisturado", 0, {0.099, 0.016, 0.05, 0.001, 0.0999}},
                    Jogada{"Semente1", 1, {1.0 / 60}},
                    Jogada{"Semente2", 2, {0.099, 0.033}},
                    Jogada{"Semente3", 3, {0.017, 0.016, 0.034}}),
    PeloNome());
