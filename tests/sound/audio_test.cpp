// What is heard: the mix recorded by the disk audio driver while the test
// game plays WAV files through som_tocar.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cena.h"

using namespace amostras;

namespace {

// A run ended normally and the game had nothing to complain about.
void roda_limpo(cena::Cena& c) {
    const auto r = c.roda();
    ASSERT_EQ(r.status, 0) << r.erro;
    EXPECT_FALSE(r.expirou);
    EXPECT_TRUE(cena::Cena::queixas(r).empty()) << r.erro;
    EXPECT_EQ(r.saida, "");
}

// ---- A tone at the device's own format reaches the output sample for sample.

struct Momento {
    const char* nome;
    bool no_init;  // played from gui_init rather than from a frame
};

void PrintTo(const Momento& m, std::ostream* os) {
    *os << m.nome;
}

class TomExato : public testing::TestWithParam<Momento> {};

TEST_P(TomExato, GravadoComoNoArquivo) {
    cena::Cena c;
    // Left 441 Hz at 6000, right 882 Hz at 3000: a swap or a mono mix shows.
    const Som tom = quadrada(cena::quadros_ms(200), 50, 6000, 25, 3000);
    const std::string a = c.wav("tom.wav", tom);
    if (!GetParam().no_init) c.quadro();
    c.tocar(0, a).espera(500);
    roda_limpo(c);

    const Gravacao g = c.gravacao();
    const auto te = trechos(g.esq), td = trechos(g.dir);
    ASSERT_EQ(te.size(), 1u);
    ASSERT_EQ(td.size(), 1u);
    EXPECT_EQ(te[0].inicio, td[0].inicio);
    ASSERT_EQ(te[0].quadros(), tom.quadros());
    for (size_t i = 0; i < tom.quadros(); i++) {
        ASSERT_EQ(g.esq[te[0].inicio + i], tom.em(i, 0)) << "frame " << i;
        ASSERT_EQ(g.dir[te[0].inicio + i], tom.em(i, 1)) << "frame " << i;
    }
    EXPECT_NEAR(frequencia(g.esq, te[0]), 441.0, 4.4);
    EXPECT_NEAR(frequencia(g.dir, td[0]), 882.0, 8.8);
}

INSTANTIATE_TEST_SUITE_P(Som, TomExato,
                         testing::Values(Momento{"NoInit", true}, Momento{"NumQuadro", false}),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- Files of another layout or rate are converted to the device's format.

struct Formato {
    const char* nome;
    int taxa, canais;
};

void PrintTo(const Formato& f, std::ostream* os) {
    *os << f.nome;
}

class Conversao : public testing::TestWithParam<Formato> {};

TEST_P(Conversao, MesmoTomMesmaDuracao) {
    const Formato f = GetParam();
    cena::Cena c;
    const size_t quadros = static_cast<size_t>(f.taxa) / 4;  // 0.25 s
    const Som tom = seno(f.taxa, f.canais, quadros, 441.0, 8000);
    c.tocar(0, c.wav("tom.wav", tom)).espera(600);
    roda_limpo(c);

    const Gravacao g = c.gravacao();
    EXPECT_EQ(g.esq, g.dir) << "the same tone in both channels";
    const auto t = trechos(g.esq);
    ASSERT_EQ(t.size(), 1u);
    // Duration in seconds is kept; a resampler may ring for a few frames.
    EXPECT_NEAR(static_cast<double>(t[0].quadros()), TAXA / 4.0, TAXA / 4.0 * 0.02);
    EXPECT_NEAR(frequencia(g.esq, t[0]), 441.0, 4.4);
    EXPECT_NEAR(pico_central(g.esq, t[0]), 8000, 160);
    if (f.taxa == TAXA) {
        ASSERT_EQ(t[0].quadros(), quadros);
        for (size_t i = 0; i < quadros; i++)
            ASSERT_NEAR(g.esq[t[0].inicio + i], tom.em(i, 0), 2) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Som, Conversao,
                         testing::Values(Formato{"Mono44100", 44100, 1},
                                         Formato{"Estereo22050", 22050, 2},
                                         Formato{"Mono22050", 22050, 1},
                                         Formato{"Estereo48000", 48000, 2}),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- A silent file loads and plays, and nothing is heard.

TEST(Silencio, CarregaTocaENadaSeOuve) {
    cena::Cena c;
    const std::string s = c.wav("silencio.wav", constante(TAXA, 2, cena::quadros_ms(300), 0));
    c.tocar(0, s).espera(600);
    roda_limpo(c);

    EXPECT_EQ(c.chamadas("Mix_PlayChannelTimed").size(), 1u);
    const Gravacao g = c.gravacao();
    EXPECT_GE(g.quadros(), cena::quadros_ms(600)) << "the device was recording";
    EXPECT_EQ(pico(g.esq), 0);
    EXPECT_EQ(pico(g.dir), 0);
}

// ---- How many playbacks sound at once. The sounds are constant levels, so
// the sum of the recording is level x frames x playbacks however the
// playbacks line up, and the peak is the most that sounded together.

constexpr int MEIO_S = 500;  // length of the level sounds, ms

struct Mistura {
    const char* nome;
    // Steps given the paths of a level-1000 and a level-3000 sound.
    std::function<void(cena::Cena&, const std::string&, const std::string&)> passos;
    long long soma;       // expected sum, in units of (frames of one sound)
    int pico;             // expected peak
    bool falha;           // stdout is one load-failure message, else empty
    std::vector<int> sequencia;  // expected levels in order, when it is fixed
};

void PrintTo(const Mistura& m, std::ostream* os) {
    *os << m.nome;
}

class Simultaneos : public testing::TestWithParam<Mistura> {};

TEST_P(Simultaneos, SomaEPico) {
    const Mistura& m = GetParam();
    cena::Cena c;
    const size_t n = cena::quadros_ms(MEIO_S);
    const std::string a = c.wav("mil.wav", constante(TAXA, 2, n, 1000));
    const std::string b = c.wav("tres_mil.wav", constante(TAXA, 2, n, 3000));
    c.quadro();
    m.passos(c, a, b);
    c.espera(MEIO_S + 500);
    const auto r = c.roda();
    ASSERT_EQ(r.status, 0) << r.erro;
    EXPECT_TRUE(cena::Cena::queixas(r).empty()) << r.erro;
    if (m.falha) {
        EXPECT_EQ(r.saida.rfind(cena::FALHA, 0), 0u) << r.saida;
        EXPECT_EQ(r.saida.find('\n'), r.saida.size() - 1) << r.saida;
    } else {
        EXPECT_EQ(r.saida, "");
    }

    const Gravacao g = c.gravacao();
    EXPECT_EQ(g.esq, g.dir);
    EXPECT_EQ(soma(g.esq), m.soma * static_cast<long long>(n));
    EXPECT_EQ(pico(g.esq), m.pico);
    if (!m.sequencia.empty()) {
        std::vector<int> niveis;
        for (const auto& p : patamares(g.esq)) niveis.push_back(p.valor);
        EXPECT_EQ(niveis, m.sequencia);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Som, Simultaneos,
    testing::Values(
        Mistura{"DuasVezesNoMesmoQuadro",
                [](cena::Cena& c, auto& a, auto&) { c.tocar(0, a).tocar(0, a); },
                2000, 2000, false, {}},
        Mistura{"SegundaDuranteAPrimeira",
                [](cena::Cena& c, auto& a, auto&) { c.tocar(0, a).espera(150).tocar(0, a); },
                2000, 2000, false, {1000, 2000, 1000}},
        Mistura{"DoisArquivosSomam",
                [](cena::Cena& c, auto& a, auto& b) { c.tocar(0, a).tocar(1, b); },
                4000, 4000, false, {}},
        // Eight channels: the ninth call in the same frame is lost, not
        // queued; once they are free a call plays again.
        Mistura{"NonaComOitoOcupados",
                [](cena::Cena& c, auto& a, auto&) {
                    for (int i = 0; i < 9; i++) c.tocar(0, a);
                    c.espera(MEIO_S + 500).tocar(0, a);
                },
                9000, 8000, false, {}},
        Mistura{"NonaDeOutroArquivo",
                [](cena::Cena& c, auto& a, auto& b) {
                    for (int i = 0; i < 8; i++) c.tocar(0, a);
                    c.tocar(1, b);
                },
                8000, 8000, false, {8000}},
        Mistura{"FalhaNaoSoa",
                [](cena::Cena& c, auto& a, auto&) {
                    c.tocar(0, c.arquivo("nao_existe.wav")).tocar(1, a);
                },
                1000, 1000, true, {1000}}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
