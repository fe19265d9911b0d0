// The sound cache through the real loader: which files are opened and
// loaded, which chunk each call plays, what is printed, and how the cache
// is released. The shim logs the library calls; the recording shows what
// was heard. Every sound is a constant level, so a recording reads as the
// list of levels played.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "cena.h"

using namespace amostras;

namespace {

constexpr int CURTO_MS = 50;    // length of the sounds
constexpr int INTERVALO = 300;  // wait after a play: the sound is over before the next

// A level sound of CURTO_MS named nome, at level valor.
std::string nivel(const cena::Cena& c, const std::string& nome, int valor) {
    return c.wav(nome, constante(TAXA, 2, cena::quadros_ms(CURTO_MS), static_cast<int16_t>(valor)));
}

std::vector<int> niveis(const cena::Cena& c) {
    std::vector<int> v;
    const Gravacao g = c.gravacao();
    for (const auto& p : patamares(g.esq)) {
        EXPECT_EQ(p.quadros, cena::quadros_ms(CURTO_MS)) << "level " << p.valor;
        v.push_back(p.valor);
    }
    return v;
}

processo::Resultado roda(cena::Cena& c) {
    c.espera(INTERVALO);
    auto r = c.roda();
    EXPECT_EQ(r.status, 0) << r.erro;
    EXPECT_TRUE(cena::Cena::queixas(r).empty()) << r.erro;
    return r;
}

// The chunk handed out by each successful load, in order.
std::vector<std::string> carregados(const cena::Cena& c) {
    std::vector<std::string> v;
    for (const auto& k : c.chamadas("Mix_LoadWAV_RW"))
        if (k.campos[2] != "0") v.push_back(k.campos[2]);
    return v;
}

// The chunk of each play call, in order, after checking its other arguments.
std::vector<std::string> tocados(const cena::Cena& c) {
    std::vector<std::string> v;
    for (const auto& k : c.chamadas("Mix_PlayChannelTimed")) {
        EXPECT_EQ(k.campos[0], "-1") << "first free channel";
        EXPECT_EQ(k.campos[2], "0") << "no repeat";
        EXPECT_EQ(k.campos[3], "-1") << "no time limit";
        v.push_back(k.campos[1]);
    }
    return v;
}

std::string vezes(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

TEST(Cache, UmaCargaPorEndereco) {
    cena::Cena c;
    const std::string a = nivel(c, "a.wav", 1000);
    for (int i = 0; i < 3; i++) c.tocar(0, a).espera(INTERVALO);
    const auto r = roda(c);
    EXPECT_EQ(r.saida, "");

    EXPECT_EQ(c.aberturas(a), 1);
    const auto abre = c.chamadas("SDL_RWFromFile");
    const auto carga = c.chamadas("Mix_LoadWAV_RW");
    ASSERT_EQ(carga.size(), 1u);
    ASSERT_EQ(abre.size(), 1u);
    EXPECT_EQ(carga[0].campos[0], abre[0].campos[2]) << "the opened stream goes to the loader";
    EXPECT_EQ(carga[0].campos[1], "1") << "the loader closes the stream";
    const std::string chunk = carga[0].campos[2];
    EXPECT_EQ(tocados(c), std::vector<std::string>(3, chunk));
    EXPECT_EQ(niveis(c), (std::vector<int>{1000, 1000, 1000}));
}

// A null name does nothing at all: no open, no message, no entry; the sounds
// around it play as ever.
TEST(Cache, NomeNuloNaoFazNada) {
    cena::Cena c;
    const std::string a = nivel(c, "a.wav", 1000);
    c.nulo().tocar(0, a).espera(INTERVALO).nulo().nulo().tocar(0, a);
    const auto r = roda(c);
    EXPECT_EQ(r.saida, "");
    EXPECT_TRUE(c.chamadas("erro").empty());
    EXPECT_EQ(c.chamadas("SDL_RWFromFile").size(), 1u);
    EXPECT_EQ(carregados(c).size(), 1u);
    EXPECT_EQ(tocados(c).size(), 2u);
    EXPECT_EQ(niveis(c), (std::vector<int>{1000, 1000}));
}

TEST(Cache, DoisBuffersComOMesmoCaminhoSaoDuasEntradas) {
    cena::Cena c;
    const std::string a = nivel(c, "a.wav", 1000);
    c.tocar(0, a).espera(INTERVALO).tocar(1, a).espera(INTERVALO);
    c.tocar(0, a).espera(INTERVALO).tocar(1, a);
    roda(c);

    EXPECT_EQ(c.aberturas(a), 2);
    const auto k = carregados(c);
    ASSERT_EQ(k.size(), 2u);
    EXPECT_NE(k[0], k[1]);
    EXPECT_EQ(tocados(c), (std::vector<std::string>{k[0], k[1], k[0], k[1]}));
    EXPECT_EQ(niveis(c), (std::vector<int>{1000, 1000, 1000, 1000}));
}

TEST(Cache, BufferReusadoGuardaOPrimeiroSom) {
    cena::Cena c;
    const std::string a = nivel(c, "a.wav", 1000);
    const std::string b = nivel(c, "b.wav", 3000);
    // Buffer 0 is overwritten with b's path before the second call.
    c.tocar(0, a).espera(INTERVALO).tocar(0, b);
    const auto r = roda(c);
    EXPECT_EQ(r.saida, "");

    EXPECT_EQ(c.aberturas(a), 1);
    EXPECT_EQ(c.aberturas(b), 0);
    const auto k = carregados(c);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(tocados(c), (std::vector<std::string>{k[0], k[0]}));
    EXPECT_EQ(niveis(c), (std::vector<int>{1000, 1000}));
}

// Twenty addresses fill the cache. The 21st, whatever it names, gets the
// full-cache message on every call and opens nothing; the twenty go on
// playing their own sounds.
TEST(Cache, CheioRecusaNovosETocaOsGuardados) {
    cena::Cena c;
    std::vector<std::string> arq;
    std::vector<int> ordem;
    for (int i = 0; i < 20; i++) {
        arq.push_back(nivel(c, "n" + std::to_string(i) + ".wav", 100 * (i + 1)));
        ordem.push_back(100 * (i + 1));
        c.tocar(i, arq[i]).espera(INTERVALO);
    }
    const std::string falta = c.arquivo("nao_existe.wav");
    const std::string outro = nivel(c, "outro.wav", 3000);
    c.tocar(20, falta).tocar(20, falta).espera(INTERVALO);
    c.tocar(20, outro).tocar(21, outro).espera(INTERVALO);
    for (int i = 0; i < 20; i++) c.tocar(i, arq[i]).espera(INTERVALO);
    const auto r = roda(c);

    EXPECT_EQ(r.saida, vezes(cena::CHEIO, 4));
    EXPECT_EQ(c.aberturas(falta), 0);
    EXPECT_EQ(c.aberturas(outro), 0);
    EXPECT_EQ(c.chamadas("SDL_RWFromFile").size(), 20u);
    const auto k = carregados(c);
    ASSERT_EQ(k.size(), 20u);
    EXPECT_EQ(c.chamadas("Mix_LoadWAV_RW").size(), 20u);
    std::vector<std::string> esperado = k;
    esperado.insert(esperado.end(), k.begin(), k.end());
    EXPECT_EQ(tocados(c), esperado);
    std::vector<int> ouvido = ordem;
    ouvido.insert(ouvido.end(), ordem.begin(), ordem.end());
    EXPECT_EQ(niveis(c), ouvido);
}

// A failed load takes no entry and is tried again on the next call: here
// the file appears after two failures, and twenty entries still fit.
TEST(Cache, FalhaNaoOcupaLugarETentaDeNovo) {
    cena::Cena c;
    const std::string a = nivel(c, "a.wav", 1000);
    const std::string depois = c.arquivo("depois.wav");
    c.tocar(0, depois).tocar(0, depois).copia(a, depois).tocar(0, depois).espera(INTERVALO);
    for (int i = 1; i < 20; i++) c.tocar(i, a).espera(INTERVALO);
    c.tocar(20, a);
    const auto r = roda(c);

    EXPECT_EQ(c.chamadas("erro").size(), 2u);
    const std::string falha = cena::FALHA + "Couldn't open " + depois + ": No such file or directory\n";
    EXPECT_EQ(r.saida, falha + falha + cena::CHEIO);
    EXPECT_EQ(c.aberturas(depois), 3);
    EXPECT_EQ(c.aberturas(a), 19);
    EXPECT_EQ(c.chamadas("Mix_LoadWAV_RW").size(), 22u);
    const auto k = carregados(c);
    ASSERT_EQ(k.size(), 20u);
    EXPECT_EQ(tocados(c), k) << "each new entry plays once; the failures play nothing";
    EXPECT_EQ(niveis(c), std::vector<int>(20, 1000));
}

// ---- Release at the end of the run: every cached chunk exactly once, from
// the first entry up, then Mix_Quit, then SDL_Quit, and nothing after.

struct Fim {
    const char* nome;
    int entradas;  // addresses that load
    int falhas;    // calls whose load fails
};

void PrintTo(const Fim& f, std::ostream* os) {
    *os << f.nome;
}

class Encerramento : public testing::TestWithParam<Fim> {};

TEST_P(Encerramento, LiberaCadaUmaVezAntesDeMixQuit) {
    const Fim f = GetParam();
    cena::Cena c;
    const std::string a = nivel(c, "a.wav", 1000);
    c.quadro();
    for (int i = 0; i < f.falhas; i++) c.tocar(31, c.arquivo("nao_existe.wav"));
    // Every entry names the same file: each buffer still gets its own chunk.
    for (int i = 0; i < f.entradas; i++) c.tocar(i, a).tocar(i, a).quadro();
    roda(c);

    const auto k = carregados(c);
    ASSERT_EQ(k.size(), static_cast<size_t>(f.entradas));
    EXPECT_EQ(std::set<std::string>(k.begin(), k.end()).size(), k.size());

    const auto reg = c.registro();
    std::vector<std::string> fim;
    size_t i = 0;
    while (i < reg.size() && reg[i].nome != "Mix_FreeChunk" && reg[i].nome != "Mix_Quit" &&
           reg[i].nome != "SDL_Quit")
        i++;
    for (; i < reg.size(); i++)
        fim.push_back(reg[i].nome == "Mix_FreeChunk" ? "Mix_FreeChunk " + reg[i].campos[0] : reg[i].nome);
    std::vector<std::string> esperado;
    for (const auto& x : k) esperado.push_back("Mix_FreeChunk " + x);
    esperado.push_back("Mix_Quit");
    esperado.push_back("SDL_Quit");
    EXPECT_EQ(fim, esperado);
}

INSTANTIATE_TEST_SUITE_P(Som, Encerramento,
                         testing::Values(Fim{"Vazio", 0, 0}, Fim{"SoFalhas", 0, 2},
                                         Fim{"Uma", 1, 0}, Fim{"Cheio", 20, 1}),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
