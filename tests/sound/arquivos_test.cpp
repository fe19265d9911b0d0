// Files that cannot be loaded, or only in part. A failure prints the load
// message with the library's own error text (or, for a file that cannot be
// opened, the open's error with its cause), plays nothing, keeps no stream
// open and leaves the framework playing other sounds; the next call with
// the same name tries again. Anything but a regular file (a directory, an
// endless device, a FIFO with no writer) is refused without being opened.
// Under the sanitizers the runs also check for leaks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "cena.h"

using namespace amostras;

namespace {

constexpr int NIVEL_RUIM = 2000;  // level of the samples in the bad files
constexpr int NIVEL_BOM = 1000;   // level of the sound played after them
constexpr size_t DECLARADOS = 1000;
constexpr size_t PRESENTES = 300;

// A valid stereo WAV of quadros frames at NIVEL_RUIM.
std::vector<uint8_t> valido(size_t quadros = DECLARADOS) {
    return wav(constante(TAXA, 2, quadros, NIVEL_RUIM));
}

// Offsets of fields in the canonical 44-byte header.
constexpr size_t FMT_TAMANHO = 16, CANAIS = 22, TAXA_EM = 24, DATA_TAMANHO = 40;

// The first bytes of a valid file of DECLARADOS frames.
std::vector<uint8_t> cortado(size_t bytes) {
    auto v = valido();
    v.resize(bytes);
    return v;
}

// A valid file with one header field changed (16 bits for CANAIS, else 32).
std::vector<uint8_t> com(size_t campo, uint32_t valor, size_t quadros = DECLARADOS) {
    auto v = valido(quadros);
    const int bytes = campo == CANAIS ? 2 : 4;
    for (int i = 0; i < bytes; i++) v[campo + i] = static_cast<uint8_t>(valor >> (8 * i));
    return v;
}

struct Ruim {
    const char* nome;
    // Makes the file at the path given; nothing for a file that is missing.
    std::function<void(const std::string&)> cria;
    std::vector<std::string> env;
    // Frames the loader makes of it, or -1 when the load fails.
    int quadros;
    // For a failed open: the cause after "Couldn't open PATH: "; null when
    // the error text is the loader's own.
    const char* causa = nullptr;
    // A path outside the test's directory, such as a device; null for ruim.wav.
    const char* caminho = nullptr;
};

void PrintTo(const Ruim& r, std::ostream* os) {
    *os << r.nome;
}

const std::string ESTRITO = "SDL_WAVE_TRUNCATION=strict";
const char* const NAO_COMUM = "not a regular file";

const Ruim CASOS[] = {
    {"Inexistente", nullptr, {}, -1, "No such file or directory"},
    {"Diretorio", [](auto& p) { mkdir(p.c_str(), 0755); }, {}, -1, NAO_COMUM},
    // Without the refusal these never end (memory grows until the kernel
    // kills the game) or block the frame loop in open.
    {"DevZero", nullptr, {}, -1, NAO_COMUM, "/dev/zero"},
    {"DevUrandom", nullptr, {}, -1, NAO_COMUM, "/dev/urandom"},
    {"FifoSemEscritor", [](auto& p) { mkfifo(p.c_str(), 0644); }, {}, -1, NAO_COMUM},
    {"Vazio", [](auto& p) { grava(p, std::vector<uint8_t>{}); }, {}, -1},
    {"CabecalhoCortado", [](auto& p) { grava(p, cortado(20)); }, {}, -1},
    {"Texto", [](auto& p) { grava(p, std::string("isto nao e um som\nRIFF WAVE\n")); }, {}, -1},
    {"FmtEnorme", [](auto& p) { grava(p, com(FMT_TAMANHO, 0xFFFFFFF0u)); }, {}, -1},
    {"SemCanais", [](auto& p) { grava(p, com(CANAIS, 0)); }, {}, -1},
    {"TaxaZero", [](auto& p) { grava(p, com(TAXA_EM, 0)); }, {}, -1},
    // By default the loader keeps the whole frames that are there; with
    // SDL_WAVE_TRUNCATION=strict it refuses the file.
    {"DadosCortados", [](auto& p) { grava(p, cortado(44 + PRESENTES * 4)); }, {}, PRESENTES},
    {"DadosCortadosEstrito", [](auto& p) { grava(p, cortado(44 + PRESENTES * 4)); }, {ESTRITO}, -1},
    {"SoCabecalho", [](auto& p) { grava(p, cortado(44)); }, {}, 0},
    {"TamanhoEnorme",
     [](auto& p) { grava(p, com(DATA_TAMANHO, 0xFFFFFFF0u, PRESENTES)); }, {}, PRESENTES},
    {"TamanhoEnormeEstrito",
     [](auto& p) { grava(p, com(DATA_TAMANHO, 0xFFFFFFF0u, PRESENTES)); }, {ESTRITO}, -1},
};

// Under the sanitizers: leak checking on for the game. The libraries SDL
// unloads at shutdown are kept mapped, or what they still held would show
// as leaks of unknown origin; what they keep on purpose is suppressed.
std::vector<std::string> ambiente(std::vector<std::string> env) {
#ifdef SOM_VAZAMENTOS
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=1");
    env.push_back("LSAN_OPTIONS=suppressions=" SOM_VAZAMENTOS ":print_suppressions=0");
    env.push_back("ESPIAO_MANTEM_BIBLIOTECAS=1");
#endif
    return env;
}

class Arquivo : public testing::TestWithParam<Ruim> {};

TEST_P(Arquivo, MensagemDaBibliotecaEDepoisSegue) {
    const Ruim& caso = GetParam();
    cena::Cena c;
    const std::string p = caso.caminho ? caso.caminho : c.arquivo("ruim.wav");
    if (caso.cria) caso.cria(p);
    const std::string bom =
        c.wav("bom.wav", constante(TAXA, 2, cena::quadros_ms(50), NIVEL_BOM));
    c.quadro().tocar(0, p).tocar(0, p).fd_livre(p).espera(300).tocar(1, bom).espera(300);
    const auto r = c.roda(ambiente(caso.env));
    ASSERT_EQ(r.status, 0) << r.erro;
    EXPECT_TRUE(cena::Cena::queixas(r).empty()) << r.erro;
#ifdef SOM_VAZAMENTOS
    EXPECT_EQ(r.erro.find("LeakSanitizer"), std::string::npos) << r.erro;
#endif

    const auto cargas = c.chamadas("Mix_LoadWAV_RW");
    const auto tocas = c.chamadas("Mix_PlayChannelTimed");
    const Gravacao g = c.gravacao();
    const std::vector<Patamar> ouvido = patamares(g.esq);

    if (caso.causa != nullptr && std::string(caso.causa) == NAO_COMUM) {
        const std::string texto = "Couldn't open " + p + ": " + caso.causa;
        EXPECT_EQ(r.saida, cena::FALHA + texto + "\n" + cena::FALHA + texto + "\n");
        EXPECT_EQ(c.aberturas(p), 0) << "never opened";
        ASSERT_EQ(cargas.size(), 1u) << "only the good sound is loaded";
        ASSERT_EQ(tocas.size(), 1u) << "only the good sound is played";
        ASSERT_EQ(ouvido.size(), 1u);
    } else if (caso.quadros < 0) {
        const auto erros = c.chamadas("erro");
        ASSERT_EQ(erros.size(), 2u);
        std::string esperado;
        for (const auto& e : erros) {
            // The open's error and its cause, not the loader's word on a null stream.
            const std::string texto = caso.causa ? "Couldn't open " + p + ": " + caso.causa
                                                 : e.campos[0];
            EXPECT_FALSE(texto.empty());
            EXPECT_EQ(texto.find('\n'), std::string::npos);
            esperado += cena::FALHA + texto + "\n";
        }
        EXPECT_EQ(r.saida, esperado);
        EXPECT_EQ(c.aberturas(p), 2) << "tried again on the second call";
        ASSERT_EQ(cargas.size(), 3u);
        for (int i = 0; i < 2; i++) EXPECT_EQ(cargas[i].campos[1], "1");
        ASSERT_EQ(tocas.size(), 1u) << "only the good sound is played";
        ASSERT_EQ(ouvido.size(), 1u);
    } else {
        EXPECT_EQ(r.saida, "");
        EXPECT_EQ(c.aberturas(p), 1);
        ASSERT_EQ(cargas.size(), 2u);
        ASSERT_EQ(tocas.size(), 3u);
        // Both calls start in one frame: the frames there sound twice. When
        // the mixer runs between the two calls (a loaded machine), the
        // second starts a block later: once, twice, then once again.
        if (caso.quadros > 0) {
            ASSERT_GE(ouvido.size(), 2u);
            ASSERT_LE(ouvido.size(), 4u);
            long long soma = 0;
            for (size_t i = 0; i + 1 < ouvido.size(); i++) {
                EXPECT_TRUE(ouvido[i].valor == NIVEL_RUIM || ouvido[i].valor == 2 * NIVEL_RUIM)
                    << "level " << ouvido[i].valor;
                soma += static_cast<long long>(ouvido[i].valor) * static_cast<long long>(ouvido[i].quadros);
            }
            EXPECT_EQ(soma, 2LL * NIVEL_RUIM * caso.quadros);
            if (ouvido.size() == 2) {
                EXPECT_EQ(ouvido[0].valor, 2 * NIVEL_RUIM);
            }
        }
    }
    // The good sound still plays, whole, after the bad file.
    ASSERT_FALSE(ouvido.empty());
    EXPECT_EQ(ouvido.back().valor, NIVEL_BOM);
    EXPECT_EQ(ouvido.back().quadros, cena::quadros_ms(50));
}

INSTANTIATE_TEST_SUITE_P(Som, Arquivo, testing::ValuesIn(CASOS),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
