// The installed framework as another game's developer meets it: the build
// installed with cmake --install (once per test run, by CTest's
// instala_framework); the files there;
// games copied out of the tree the way an author starts one (the template,
// a game in C, a bare C++ game), each built against the prefix through the
// CMake package, the template's Makefile or pkg-config, and then played;
// gui-captura and gui_teste_de_tela() from the prefix; the headers on
// their own, in C and C++; the library's public symbols.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fora.h"
#include "janelas.h"
#include "processo.h"

namespace {

using Args = std::vector<std::string>;

constexpr double LIMITE_S = 30;  // bound on every wait for a played game

// The sanitizer flags a game needs against a sanitized framework, or none.
Args sanitizadores() {
    Args v;
    std::istringstream s(GUI_SANITIZE_GAME_FLAGS);
    for (std::string f; s >> f;) v.push_back(f);
    return v;
}
const Args SANITIZE = sanitizadores();

bool existe(const std::string& caminho, bool executavel = false) {
    struct stat st;
    if (stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return !executavel || access(caminho.c_str(), X_OK) == 0;
}

using processo::descreve;
using processo::Temporario;

using fora::passo;
using fora::PASSO_S;

// The build installed once per test run into a fresh prefix (the CTest
// fixture gui_instalado), shared by every case, which only reads it.
class Instalado : public testing::Test {
protected:
    static inline const std::string prefixo = GUI_INSTALADO;

    void SetUp() override {
        ASSERT_TRUE(existe(prefixo + "/include/gui.h"))
            << "no framework installed in " << prefixo << " (ctest installs it first: instala_framework)";
    }
    static std::string lib() { return prefixo + "/" GUI_LIBDIR; }
};

TEST_F(Instalado, ArquivosNoPrefixo) {
    EXPECT_TRUE(existe(lib() + "/libgui.a"));
    EXPECT_TRUE(existe(prefixo + "/include/gui.h"));
    EXPECT_TRUE(existe(prefixo + "/include/gui_ajuda.h"));
    EXPECT_TRUE(existe(lib() + "/cmake/gui/guiConfig.cmake"));
    EXPECT_TRUE(existe(lib() + "/pkgconfig/gui.pc"));
    // The licence goes with the headers.
    EXPECT_NE(processo::le_arquivo(prefixo + "/share/doc/gui/LICENSE").find("Copyright"), std::string::npos);
    EXPECT_FALSE(existe(prefixo + "/include/fonte.h")) << "the font data stays inside the framework";
    // The framework's installation carries no game.
    for (const char* jogo : {"/bin/skyrazer", "/games/skyrazer", "/lib/games/skyrazer/skyrazer"})
        EXPECT_FALSE(existe(prefixo + jogo)) << jogo;
}

// The game is a component of its own: its command is a launcher that
// finds the program from its own place and passes its arguments and
// environment on; the program starts and fails as itself.
TEST(Componente, JogoSoQuandoPedido) {
    Temporario tmp("jogo");
    auto i = processo::executa({GUI_CMAKE, "--install", GUI_BUILD_DIR, "--prefix", tmp.dir,
                                "--component", "skyrazer"}, {}, 240);
    ASSERT_EQ(i.status, 0) << descreve(i);
    EXPECT_FALSE(existe(tmp.dir + "/include/gui.h")) << "the game's component has the framework in it";
    for (const char* f : {"/share/metainfo/" GUI_ID_APPSTREAM ".metainfo.xml",
                          "/share/applications/" GUI_ID_APPSTREAM ".desktop",
                          "/share/icons/hicolor/64x64/apps/skyrazer.png", "/share/man/man6/skyrazer.6.gz",
                          "/share/doc/skyrazer/copyright"})
        EXPECT_TRUE(existe(tmp.dir + f)) << f;
    auto r = processo::executa({tmp.dir + "/games/skyrazer", "ignorado"}, {"SDL_VIDEODRIVER=bogus"}, 60);
    EXPECT_EQ(r.status, 1) << descreve(r);
    EXPECT_EQ(r.saida.rfind("SDL_Init error: ", 0), 0u) << r.saida;
}

// One version everywhere: gui.h's macros, gui.pc, the CMake package.
TEST_F(Instalado, UmaVersao) {
    Temporario tmp("versao");
    const std::string tu = tmp.dir + "/v.c", prog = tmp.dir + "/v";
    std::ofstream(tu) << R"(#include <gui.h>
#include <stdio.h>
#if GUI_VERSAO != GUI_VERSAO_MAIOR * 10000 + GUI_VERSAO_MENOR * 100 + GUI_VERSAO_REVISAO
#error GUI_VERSAO is not made of its parts
#endif
int main(void) { printf("%s %d.%d.%d\n", GUI_VERSAO_TEXTO, GUI_VERSAO_MAIOR, GUI_VERSAO_MENOR, GUI_VERSAO_REVISAO); return 0; }
)";
    auto c = processo::executa({GUI_CC, "-std=c99", "-Wall", "-Werror", "-I", prefixo + "/include", tu, "-o", prog}, {}, 120);
    ASSERT_EQ(c.status, 0) << descreve(c);
    auto v = processo::executa({prog}, {}, 60);
    EXPECT_EQ(v.saida, GUI_VERSAO_PROJETO " " GUI_VERSAO_PROJETO "\n");
    auto pc = processo::executa({"pkg-config", "--modversion", "gui"},
                                {"PKG_CONFIG_PATH=" + lib() + "/pkgconfig"}, 60);
    EXPECT_EQ(pc.saida, GUI_VERSAO_PROJETO "\n") << descreve(pc);
    const std::string cv = processo::le_arquivo(lib() + "/cmake/gui/guiConfigVersion.cmake");
    EXPECT_NE(cv.find("set(PACKAGE_VERSION \"" GUI_VERSAO_PROJETO "\")"), std::string::npos) << cv;
}

// gui.h needs nothing before it and brings no library header with it: a
// game sees the framework's calls only.
TEST_F(Instalado, CabecalhoSozinho) {
    Temporario tmp("cabecalho");
    const std::string tu = tmp.dir + "/so_gui.cpp";
    std::ofstream(tu) << R"(#include <gui.h>
#if defined(SDL_h_) || defined(SDL_MIXER_H_) || defined(_SDL2_gfxPrimitives_h)
#error gui.h pulls in the libraries
#endif
void gui_init(String* titulo, int* largura, int* altura) { *titulo = "x"; *largura = *altura = 1; }
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}
void gui_desenhar() {
    tela_ret(0, 0, 1, 1, 1.0, 1.0, 1.0);
    tela_elipse(0, 0, 1, 1, 1.0, 1.0, 1.0);
    tela_circ(0, 0, 1, 1.0, 1.0, 1.0);
    tela_triang(0, 0, 1, 1, 2, 0, 1.0, 1.0, 1.0);
    tela_texto(0, 0, "x", 1.0, 1.0, 1.0);
    tela_letra(0, 0, 'x', 1.0, 1.0, 1.0);
    som_tocar("x.wav");
    gui_quit();
}
)";
    for (const char* padrao : {"-std=c++11", "-std=c++17"}) {
        auto r = processo::executa({GUI_CXX, padrao, "-fsyntax-only", "-Wall", "-Wextra", "-Wpedantic",
                                    "-Werror", "-I", prefixo + "/include", tu},
                                   {}, 120);
        EXPECT_EQ(r.status, 0) << padrao << "\n" << descreve(r);
    }
}

// gui.h and gui_ajuda.h are C as well: each on its own, as C and as C++,
// with every helper used once.
TEST_F(Instalado, CabecalhosEmCEmCpp) {
    Temporario tmp("cabecalho_c");
    const std::string so_gui = tmp.dir + "/so_gui.c", ajuda = tmp.dir + "/ajuda.c";
    std::ofstream(so_gui) << R"(#include <gui.h>
void gui_init(String* titulo, int* largura, int* altura) { *titulo = "x"; *largura = *altura = 1; }
void gui_tecla(String t, int s) { (void)t; (void)s; }
void gui_mouse(int x, int y, int b, int s) { (void)x; (void)y; (void)b; (void)s; }
void gui_tique(double dt) { (void)dt; }
void gui_desenhar(void) { tela_letra(0, 0, 'x', 1.0, 1.0, 1.0); som_tocar("x.wav"); gui_quit(); }
)";
    std::ofstream(ajuda) << R"(#include <gui_ajuda.h>
static AjudaTeclas teclas;
static AjudaSons sons;
static AjudaPassoFixo fisica = {1.0 / 120, 8, 0};
int usa(void);
int usa(void) {
    char pasta[64], latin1[8];
    int n = 0;
    ajuda_teclas_evento(&teclas, "Shift-Left", 0);
    n += ajuda_teclas_segura(&teclas, "Left") + ajuda_teclas_apertou(&teclas, "A") + ajuda_teclas_soltou(&teclas, "A");
    ajuda_teclas_fim_do_quadro(&teclas);
    n += ajuda_texto_largura("x") + ajuda_utf8_para_latin1(latin1, (int)sizeof latin1, "\xc3\xa9");
    ajuda_texto_centrado(0, 0, latin1, 1.0, 1.0, 1.0);
    n += ajuda_pasta_do_executavel(pasta, (int)sizeof pasta);
    ajuda_sons_tocar(&sons, pasta, "x.wav");
    n += ajuda_passo_fixo(&fisica, 0.016) + (int)ajuda_passo_fixo_fracao(&fisica) + (ajuda_tecla_base("Ctrl-A")[0] == 'A');
    return n + (ajuda_sons_nome(&sons, "", "x.wav") != 0);
}
)";
    const std::vector<Args> compila = {
        {GUI_CC, "-std=c99", "-x", "c"}, {GUI_CC, "-std=c11", "-x", "c"},
        {GUI_CXX, "-std=c++11", "-x", "c++"}, {GUI_CXX, "-std=c++17", "-x", "c++"},
    };
    for (const auto& tu : {so_gui, ajuda})
        for (Args cmd : compila) {
            if (cmd[0].empty()) continue;  // no C compiler
            cmd.insert(cmd.end(), {"-fsyntax-only", "-Wall", "-Wextra", "-Wpedantic", "-Wshadow",
                                   "-Werror", "-I", prefixo + "/include", tu});
            if (cmd[3] == "c") cmd.insert(cmd.end(), {"-Wstrict-prototypes", "-Wmissing-prototypes"});
            auto r = processo::executa(cmd, {}, 120);
            EXPECT_EQ(r.status, 0) << cmd[0] << " " << cmd[1] << " " << tu << "\n" << descreve(r);
        }
}

/* ---- Games built out of the tree ---------------------------------------- */

// How a game folder is built against the prefix.
enum class Como {
    CMAKE,       // its CMakeLists.txt, finding the installed package
    MAKE,        // its Makefile, finding gui through pkg-config
    PKG_CONFIG,  // the compiler by hand, with pkg-config's flags
};

// What a case's play step is given.
struct Contexto {
    std::string programa;  // the program built
    std::string dir;       // the game's folder, where it is started
    std::string tmp;       // the case's own temporary folder
    std::string prefixo;   // the installed framework
};

// One game folder built one way, then run or played.
struct Fora {
    const char* nome;
    const char* fonte;       // the folder copied out of the tree
    Como como;
    const char* lingua;      // "C" or "CXX": the compiler that builds the game
    const char* flags;       // its flags: CMAKE_<lingua>_FLAGS, CFLAGS or CXXFLAGS, or
                             // the options of a PKG_CONFIG build's command
    Args definicoes;         // -D arguments of a CMAKE build beyond the usual ones
    const char* arquivo;     // the source file of a PKG_CONFIG build
    const char* programa;    // the program built, from the folder
    void (*prepara)(const std::string& dir);  // changes the copy before the build, or null
    void (*joga)(const Contexto& c);           // runs or plays the program
};
void PrintTo(const Fora& f, std::ostream* os) { *os << f.nome; }

// The template: the ball and the hint centred at the top; the ball goes
// where the left button is clicked and further while the Right arrow is
// held; releasing Escape ends the game with status 0.
void joga_modelo(const Contexto& ctx) {
    constexpr tela::Cor PRETO = {0, 0, 0};
    constexpr tela::Cor CINZA = {127, 127, 127};  // the hint's colour, (0.5, 0.5, 0.5)
    constexpr int BOLA_R = 20;                    // the template's ball
    constexpr int DICA_Y = 10, DICA_BYTES = 24;   // the hint: its top and its length
    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;
    processo::Fundo jogo({ctx.programa}, {x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"}, ctx.dir,
                         ctx.tmp + "/saida.txt");
    janelas::Janela j;
    ASSERT_TRUE(janelas::acha(x, "Meu jogo", &jogo, &j));
    EXPECT_EQ(j.w, 640);
    EXPECT_EQ(j.h, 480);

    // The ball (everything neither black nor the hint's grey) where pronto
    // wants it.
    const auto bola = [&](const std::function<bool(const tela::Caixa&)>& pronto) {
        tela::Quadro q;
        tela::Caixa k;
        const bool ok = janelas::espera_quadro(
            x, j,
            [&](const tela::Quadro& f) {
                k = tela::caixa(f, [&](tela::Cor c) { return c != PRETO && c != CINZA; });
                return pronto(k);
            },
            &q, LIMITE_S);
        EXPECT_TRUE(ok) << "drawn in " << k.x0 << "," << k.y0 << " .. " << k.x1 << "," << k.y1;
        return q;
    };
    const auto bola_em = [&](int cx, int cy) {
        return bola([&](const tela::Caixa& k) {
            return k.x0 == cx - BOLA_R && k.y0 == cy - BOLA_R && k.x1 == cx + BOLA_R && k.y1 == cy + BOLA_R;
        });
    };
    // First in the middle, under the hint centred in its cells at the top.
    const tela::Quadro q = bola_em(320, 240);
    const tela::Caixa dica = tela::caixa_de(q, CINZA);
    EXPECT_GE(dica.x0, 320 - 12 * DICA_BYTES);
    EXPECT_LE(dica.x1, 320 + 12 * DICA_BYTES - 1);
    EXPECT_GE(dica.y0, DICA_Y);
    EXPECT_LE(dica.y1, DICA_Y + 38);
    EXPECT_GT(dica.x1 - dica.x0, 20 * DICA_BYTES) << "the hint is missing";
    // Then where the click was.
    ASSERT_TRUE(janelas::xdotool(x, {"mousemove", std::to_string(j.x + 100), std::to_string(j.y + 90),
                                     "click", "1"}));
    bola_em(100, 90);
    // Then to the right while Right is held.
    ASSERT_TRUE(janelas::xdotool(x, {"windowfocus", "--sync", j.id, "keydown", "Right"}));
    bola([](const tela::Caixa& k) { return k.x0 >= 100 - BOLA_R + 60 && k.y0 == 90 - BOLA_R; });
    ASSERT_TRUE(janelas::xdotool(x, {"keyup", "Right"}));

    ASSERT_TRUE(janelas::xdotool(x, {"key", "Escape"}));
    ASSERT_TRUE(jogo.espera(LIMITE_S)) << "still running after Escape\n" << jogo.relato();
    EXPECT_EQ(jogo.status, 0) << jogo.relato();
}

// The game in C: the box is red, turns green on Space, the "C" sits in its
// centred cell, and releasing Escape prints "fim" and ends it with status 0.
void joga_c(const Contexto& ctx) {
    constexpr tela::Cor VERMELHO = {255, 0, 0}, VERDE = {0, 255, 0}, BRANCO = {255, 255, 255};
    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;
    const std::string log = ctx.tmp + "/saida.txt";
    processo::Fundo jogo({ctx.programa}, {x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"}, ctx.dir, log);
    janelas::Janela j;
    ASSERT_TRUE(janelas::acha(x, "jogo em C", &jogo, &j));
    EXPECT_EQ(j.w, 320);
    EXPECT_EQ(j.h, 200);

    // The box in the given colour, and the "C" inside its centred cell.
    const auto quadro_com = [&](tela::Cor caixa) {
        tela::Quadro q;
        const bool ok = janelas::espera_quadro(
            x, j, [&](const tela::Quadro& f) { return f.em(10, 10) == caixa && f.em(30, 30) == caixa; },
            &q, LIMITE_S);
        EXPECT_TRUE(ok) << "box at (10, 10) is " << (q.w ? tela::to_string(q.em(10, 10)) : "unread");
        const tela::Caixa c = tela::caixa_de(q, BRANCO);
        EXPECT_GE(c.x0, 160 - 12);
        EXPECT_LE(c.x1, 160 + 11);
        EXPECT_GE(c.y0, 100);
        EXPECT_LE(c.y1, 100 + 38);
        EXPECT_LT(c.x0, c.x1) << "no text drawn";
    };
    quadro_com(VERMELHO);
    ASSERT_TRUE(janelas::xdotool(x, {"windowfocus", "--sync", j.id}));
    ASSERT_TRUE(janelas::xdotool(x, {"key", "space"}));
    quadro_com(VERDE);

    ASSERT_TRUE(janelas::xdotool(x, {"key", "Escape"}));
    ASSERT_TRUE(jogo.espera(LIMITE_S)) << "still running after Escape\n" << jogo.relato();
    EXPECT_EQ(jogo.status, 0);
    EXPECT_NE(processo::le_arquivo(log).find("fim\n"), std::string::npos) << processo::le_arquivo(log);
}

// The bare game draws one frame, prints one line and ends with status 0.
void roda_um_quadro(const Contexto& c) {
    auto r = processo::executa({c.programa}, {}, 60);
    EXPECT_EQ(r.status, 0) << c.dir << "\n" << descreve(r);
    EXPECT_EQ(r.saida, "um quadro\n");
}

#if GUI_COM_CAPTURA
// The template with a screen test: a timeline that drags the ball to
// (100, 90), and gui_teste_de_tela() in its CMakeLists.txt.
void prepara_teste_de_tela(const std::string& dir) {
    std::ofstream(dir + "/tela.roteiro") << "frame 1 shot inicio\nframe 5 drag left 320 240 100 90 5\nframe 60 shot fim\n";
    std::ofstream(dir + "/CMakeLists.txt", std::ios::app)
        << "\nenable_testing()\n"
           "gui_teste_de_tela(NOME tela ALVO jogo ROTEIRO tela.roteiro REFERENCIAS ref)\n";
    std::filesystem::create_directory(dir + "/ref");
}

// gui-captura runs from the prefix with its fixed clock (the tree's
// Skyrazer references match); the template's screen test passes in CTest
// with the frames of a first run as references, and fails, with a
// difference image, once a reference is changed.
void testa_tela(const Contexto& c) {
    namespace fs = std::filesystem;
    const std::string ferramenta = c.prefixo + "/bin/gui-captura";
    ASSERT_TRUE(existe(ferramenta, true)) << ferramenta;
    auto r = processo::executa({ferramenta, "--saida", c.tmp + "/s", "--roteiro", GUI_ROTEIROS_DIR "/skyrazer.roteiro",
                                "--esperado", GUI_ROTEIROS_DIR "/referencias/skyrazer", "--", GUI_SKYRAZER},
                               {}, PASSO_S);
    ASSERT_EQ(r.status, 0) << descreve(r);

    auto p = processo::executa({ferramenta, "--saida", c.tmp + "/primeira", "--roteiro", c.dir + "/tela.roteiro",
                                "--", c.programa},
                               {}, PASSO_S);
    ASSERT_EQ(p.status, 0) << descreve(p);
    for (const char* n : {"inicio.png", "fim.png"}) fs::copy_file(c.tmp + "/primeira/" + n, c.dir + "/ref/" + n);
    ASSERT_NE(processo::le_arquivo(c.dir + "/ref/inicio.png"), processo::le_arquivo(c.dir + "/ref/fim.png"))
        << "the ball did not move";

    auto t = processo::executa({GUI_CTEST, "--test-dir", c.dir + "/build", "--output-on-failure"}, {}, PASSO_S);
    EXPECT_EQ(t.status, 0) << descreve(t);
    EXPECT_NE(t.saida.find("100% tests passed"), std::string::npos) << descreve(t);

    fs::copy_file(c.dir + "/ref/inicio.png", c.dir + "/ref/fim.png", fs::copy_options::overwrite_existing);
    auto f = processo::executa({GUI_CTEST, "--test-dir", c.dir + "/build", "--output-on-failure"}, {}, PASSO_S);
    EXPECT_NE(f.status, 0) << descreve(f);
    EXPECT_NE(f.saida.find("fim: DIFFERS"), std::string::npos) << descreve(f);
    EXPECT_TRUE(fs::exists(c.dir + "/build/tela/fim.diff.png"));
}
#endif

// The game in C with the template's own CMakeLists.txt and Makefile (and
// the data folder its CMakeLists declares), as main.c: both build it as C,
// with the C compiler.
void como_modelo(const std::string& dir) {
    namespace fs = std::filesystem;
    for (const char* f : {"CMakeLists.txt", "Makefile"})
        fs::copy_file(std::string(GUI_MODELO_DIR) + "/" + f, dir + "/" + f, fs::copy_options::overwrite_existing);
    fs::copy(std::string(GUI_MODELO_DIR) + "/dados", dir + "/dados", fs::copy_options::recursive);
    fs::rename(dir + "/jogo.c", dir + "/main.c");
}

// The words of a text.
Args palavras(const std::string& s) {
    Args v;
    std::istringstream in(s);
    for (std::string p; in >> p;) v.push_back(p);
    return v;
}

const char* const C99 = "-std=c99 -Wall -Wextra -Wpedantic -Werror";

// Each case needs what its build and its play need; those whose tools are
// missing are left out when the test is configured.
std::vector<Fora> casos() {
    std::vector<Fora> v = {
        // The bare game accepts this version of the package alone, and no game target.
        {"SemJanela_PacoteCMake", GUI_FORA_DIR, Como::CMAKE, "CXX", "", {"-DVERSAO=" GUI_VERSAO_PROJETO}, "",
         "build/g", nullptr, roda_um_quadro},
        {"SemJanela_PkgConfig", GUI_FORA_DIR, Como::PKG_CONFIG, "CXX", "-std=c++17", {}, "jogo.cpp", "g", nullptr,
         roda_um_quadro},
    };
#if GUI_COM_XDOTOOL
    const bool com_make = std::string(GUI_MAKE).size() > 0, com_cc = std::string(GUI_CC).size() > 0;
    v.push_back({"Modelo_PacoteCMake", GUI_MODELO_DIR, Como::CMAKE, "CXX", "", {}, "", "build/jogo", nullptr,
                 joga_modelo});
    if (com_make)
        v.push_back({"Modelo_MakefilePkgConfig", GUI_MODELO_DIR, Como::MAKE, "CXX", "-std=c++17 -O2 -Wall -Wextra",
                     {}, "", "jogo", nullptr, joga_modelo});
    if (com_cc) {
        v.push_back({"JogoEmC_PacoteCMake", GUI_JOGO_C_DIR, Como::CMAKE, "C", "", {}, "", "build/jogo", nullptr,
                     joga_c});
        v.push_back({"JogoEmC_PkgConfig", GUI_JOGO_C_DIR, Como::PKG_CONFIG, "C", C99, {}, "jogo.c", "jogo", nullptr,
                     joga_c});
        v.push_back({"JogoEmC_ModeloCMake", GUI_JOGO_C_DIR, Como::CMAKE, "C", "-Wall -Wextra -Wpedantic -Werror",
                     {}, "", "build/jogo", como_modelo, joga_c});
    }
    if (com_cc && com_make)
        v.push_back({"JogoEmC_ModeloMake", GUI_JOGO_C_DIR, Como::MAKE, "C", C99, {}, "", "jogo", como_modelo,
                     joga_c});
#endif
#if GUI_COM_CAPTURA
    v.push_back({"Modelo_TesteDeTela", GUI_MODELO_DIR, Como::CMAKE, "CXX", "", {}, "", "build/jogo",
                 prepara_teste_de_tela, testa_tela});
#endif
    return v;
}

class ForaDaArvore : public Instalado, public testing::WithParamInterface<Fora> {};

TEST_P(ForaDaArvore, ConstroiContraOInstaladoERoda) {
    const Fora& f = GetParam();
    Temporario tmp("fora");
    ASSERT_FALSE(tmp.dir.empty()) << "no temporary folder";
    const std::string dir = tmp.dir + "/jogo";
    ASSERT_TRUE(fora::copia(f.fonte, dir));
    if (f.prepara) f.prepara(dir);
    const bool em_c = std::string(f.lingua) == "C";
    const std::string compilador = em_c ? GUI_CC : GUI_CXX;
    const Args pc_env = {"PKG_CONFIG_PATH=" + lib() + "/pkgconfig"};
    const std::string san = GUI_SANITIZE_GAME_FLAGS;
    const std::string flags = std::string(f.flags) + (san.empty() ? "" : " " + san);
    processo::Resultado b;

    switch (f.como) {
    case Como::CMAKE: {
        // Both compilers are named: a C game may come with a C++ project's
        // CMakeLists.txt, the template's.
        Args conf = {GUI_CMAKE, "-S", dir, "-B", dir + "/build", "-DCMAKE_PREFIX_PATH=" + prefixo,
                     "-DCMAKE_CXX_COMPILER=" GUI_CXX, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"};
        if (em_c) conf.push_back("-DCMAKE_C_COMPILER=" + compilador);
        conf.insert(conf.end(), f.definicoes.begin(), f.definicoes.end());
        if (!palavras(flags).empty()) conf.push_back(std::string("-DCMAKE_") + f.lingua + "_FLAGS=" + flags);
        if (!san.empty()) conf.push_back("-DCMAKE_EXE_LINKER_FLAGS=" + san);
        ASSERT_TRUE(passo(conf));
        // The package found is the one just installed.
        const std::string cache = processo::le_arquivo(dir + "/build/CMakeCache.txt");
        EXPECT_NE(cache.find("gui_DIR:PATH=" + lib() + "/cmake/gui"), std::string::npos) << cache;
        ASSERT_TRUE(passo({GUI_CMAKE, "--build", dir + "/build", "--verbose"}, {}, &b));
        EXPECT_NE(b.saida.find(compilador), std::string::npos) << "not compiled with " << compilador << "\n" << b.saida;
        break;
    }
    case Como::MAKE: {
        ASSERT_FALSE(palavras(f.flags).empty()) << "a make case gives its flags";
        const std::string cc = em_c ? "CC=" : "CXX=", cflags = em_c ? "CFLAGS=" : "CXXFLAGS=";
        ASSERT_TRUE(passo({GUI_MAKE, "-C", dir, cc + compilador, cflags + flags, "LDFLAGS=" + san}, pc_env, &b));
        const std::string primeiro = palavras(f.flags).empty() ? "" : " " + palavras(f.flags)[0];
        EXPECT_NE(b.saida.find(compilador + primeiro), std::string::npos) << b.saida;
        // Cleaning needs no pkg-config path and says nothing of it; then it
        // builds again with flags of the author's own.
        processo::Resultado c;
        EXPECT_TRUE(passo({GUI_MAKE, "-C", dir, "-s", "clean"}, {"PKG_CONFIG_PATH="}, &c));
        EXPECT_EQ(c.erro, "");
        ASSERT_TRUE(passo({GUI_MAKE, "-C", dir, cc + compilador, cflags + palavras(f.flags)[0] + " " + san,
                           "LDFLAGS=" + san},
                          pc_env));
        break;
    }
    case Como::PKG_CONFIG: {
        processo::Resultado pc;
        ASSERT_TRUE(passo({"pkg-config", "--cflags", "--libs", "gui"}, pc_env, &pc));
        Args cmd = {compilador};
        for (const auto& a : palavras(f.flags)) cmd.push_back(a);
        cmd.insert(cmd.end(), {dir + "/" + f.arquivo, "-o", dir + "/" + f.programa});
        for (const auto& a : palavras(pc.saida)) cmd.push_back(a);
        cmd.insert(cmd.end(), SANITIZE.begin(), SANITIZE.end());
        ASSERT_TRUE(passo(cmd)) << pc.saida;
        break;
    }
    }
    const std::string programa = dir + "/" + f.programa;
    ASSERT_TRUE(existe(programa, true)) << programa;
    f.joga({programa, dir, tmp.dir, prefixo});
}

INSTANTIATE_TEST_SUITE_P(Jogos, ForaDaArvore, testing::ValuesIn(casos()),
                         [](const testing::TestParamInfo<Fora>& i) { return std::string(i.param.nome); });

// gui_teste_de_tela() from the prefix, and gui_add_screen_test(), its
// former name with the English keywords, which stays for a release: the
// same call either way gives the same test; each says what is missing or
// unknown in its own words.
TEST_F(Instalado, TesteDeTelaComAsPalavrasNovasEAsAntigas) {
    struct Caso {
        const char* chamada;
        const char* erro;  // what configuring must print, or null when it configures
    };
    const std::string novo =
        "gui_teste_de_tela(NOME tela ALVO jogo ROTEIRO r.roteiro REFERENCIAS ref TOLERANCIA 3 MASCARA m.png "
        "PASTA d OPCOES --fps 30 ARGUMENTOS a b)";
    const std::string antigo =
        "gui_add_screen_test(NAME tela TARGET jogo TIMELINE r.roteiro REFERENCE ref TOLERANCE 3 MASK m.png "
        "WORKING_DIRECTORY d OPTIONS --fps 30 ARGS a b)";
    const Caso casos[] = {
        {novo.c_str(), nullptr},
        {antigo.c_str(), nullptr},
        {"gui_teste_de_tela(ALVO jogo ROTEIRO r.roteiro REFERENCIAS ref)", "gui_teste_de_tela: NOME is required"},
        {"gui_add_screen_test(NAME tela TARGET jogo REFERENCE ref)", "gui_add_screen_test: TIMELINE is required"},
        {"gui_teste_de_tela(NOME tela ALVO jogo ROTEIRO r.roteiro REFERENCIAS ref MASK m.png)",
         "gui_teste_de_tela: unknown arguments: MASK;m.png"},
        {"gui_add_screen_test(NAME tela TARGET jogo TIMELINE r.roteiro REFERENCE ref MASCARA m.png)",
         "gui_add_screen_test: unknown arguments: MASCARA;m.png"},
    };
    Temporario tmp("palavras");
    ASSERT_FALSE(tmp.dir.empty()) << "no temporary folder";
    std::vector<std::string> comandos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chamada);
        std::ofstream(tmp.dir + "/CMakeLists.txt", std::ios::trunc)
            << "cmake_minimum_required(VERSION 3.16)\nproject(p LANGUAGES CXX)\nfind_package(gui REQUIRED)\n"
               "enable_testing()\nadd_executable(jogo " GUI_FORA_DIR "/jogo.cpp)\n"
               "target_link_libraries(jogo PRIVATE gui::gui)\n"
            << c.chamada << "\n";
        const std::string b = tmp.dir + "/b" + std::to_string(comandos.size());
        auto r = processo::executa({GUI_CMAKE, "-S", tmp.dir, "-B", b, "-DCMAKE_PREFIX_PATH=" + prefixo,
                                    "-DCMAKE_CXX_COMPILER=" GUI_CXX},
                                   {}, PASSO_S);
        if (c.erro) {
            EXPECT_NE(r.status, 0) << descreve(r);
            EXPECT_NE(r.erro.find(c.erro), std::string::npos) << descreve(r);
            continue;
        }
        ASSERT_EQ(r.status, 0) << descreve(r);
        auto j = processo::executa({GUI_CTEST, "--test-dir", b, "--show-only=json-v1"}, {}, PASSO_S);
        ASSERT_EQ(j.status, 0) << descreve(j);
        const auto i = j.saida.find("\"command\" : \n");
        ASSERT_NE(i, std::string::npos) << j.saida;
        std::string cmd = j.saida.substr(i, j.saida.find(']', i) - i);
        for (std::string::size_type k; (k = cmd.find(b)) != std::string::npos;) cmd.replace(k, b.size(), "BUILD");
        comandos.push_back(cmd);
    }
    ASSERT_EQ(comandos.size(), 2u);
    EXPECT_EQ(comandos[0], comandos[1]);
    // Every keyword reached gui-captura, in its place.
    std::string resto = comandos[0];
    for (const std::string& p : Args{"--saida", "BUILD/tela", "--roteiro", tmp.dir + "/r.roteiro", "--esperado",
                                 tmp.dir + "/ref", "--tolerancia", "3", "--mascara", tmp.dir + "/m.png", "--dir",
                                 tmp.dir + "/d", "--fps", "30", "--", "BUILD/jogo", "a", "b"}) {
        const auto k = resto.find("\"" + p + "\"");
        ASSERT_NE(k, std::string::npos) << p << " missing or out of place in " << comandos[0];
        resto = resto.substr(k + p.size() + 2);
    }
}

// Another project adds the tree with add_subdirectory(): it gets the
// framework alone, built with its own warnings and no package of ours, and
// its game links with gui::gui and runs.
TEST(Subprojeto, SoOFramework) {
    Temporario tmp("sub");
    ASSERT_FALSE(tmp.dir.empty()) << "no temporary folder";
    const std::string b = tmp.dir + "/build";
    Args conf = {GUI_CMAKE, "-S", GUI_SUBPROJETO_DIR, "-B", b, "-DGUI_RAIZ=" GUI_RAIZ,
                 "-DJOGO=" GUI_FORA_DIR "/jogo.cpp", "-DCMAKE_CXX_COMPILER=" GUI_CXX,
                 "-DCMAKE_BUILD_TYPE=Debug"};
    const std::string san = GUI_SANITIZE_GAME_FLAGS;
    if (!san.empty()) conf.push_back("-DCMAKE_EXE_LINKER_FLAGS=" + san);
    processo::Resultado c;
    ASSERT_TRUE(passo(conf, {}, &c));
    EXPECT_FALSE(existe(b + "/CPackConfig.cmake")) << "CPack is set up in the other project";
    // The other project's own settings are its own.
    const std::string cache = processo::le_arquivo(b + "/CMakeCache.txt");
    EXPECT_NE(cache.find("CMAKE_BUILD_TYPE:STRING=Debug"), std::string::npos);
    processo::Resultado n;
    ASSERT_TRUE(passo({GUI_CTEST, "--test-dir", b, "-N"}, {}, &n));
    EXPECT_NE(n.saida.find("Total Tests: 0"), std::string::npos) << "the framework's tests came along\n" << n.saida;
    processo::Resultado m;
    ASSERT_TRUE(passo({GUI_CMAKE, "--build", b, "--verbose"}, {}, &m));
    // The framework's warnings are on its own targets, not on the other project's.
    const auto linha_de = [&](const std::string& fonte) {
        std::istringstream in(m.saida);
        for (std::string l; std::getline(in, l);)
            if (l.find(fonte) != std::string::npos && l.find(" -c ") != std::string::npos) return l;
        return std::string();
    };
    const std::string gui_cpp = linha_de("gui.cpp"), jogo_cpp = linha_de("jogo.cpp");
    EXPECT_NE(gui_cpp.find("-Wshadow"), std::string::npos) << "gui.cpp: " << gui_cpp;
    EXPECT_NE(jogo_cpp, "") << m.saida;
    EXPECT_EQ(jogo_cpp.find("-Wshadow"), std::string::npos) << "jogo.cpp: " << jogo_cpp;
    auto r = processo::executa({b + "/g"}, {}, 60);
    EXPECT_EQ(r.status, 0) << descreve(r);
    EXPECT_EQ(r.saida, "um quadro\n");
}

// The framework's only public definitions are the drawing calls, som_tocar,
// gui_quit and main; the five callbacks are left for the game.
TEST(Simbolos, SoAsChamadasDoFrameworkSaoPublicas) {
    auto r = processo::executa({GUI_NM, "-C", "-g", GUI_LIB}, {}, 60);
    ASSERT_EQ(r.status, 0) << descreve(r);
    std::set<std::string> definidos, indefinidos;
    std::istringstream s(r.saida);
    for (std::string l; std::getline(s, l);) {
        // "<address> <type> <name>" for definitions, "<spaces> U <name>" otherwise.
        if (l.size() < 3 || l.back() == ':') continue;
        std::istringstream c(l);
        std::string a, b;
        c >> a;
        std::string tipo = a, nome;
        if (a != "U" && a != "w" && a != "v") c >> tipo;
        std::getline(c >> std::ws, nome);
        // UBSan's function check adds weak typeinfo for every function type.
        if (GUI_SANITIZE && nome.rfind("typeinfo ", 0) == 0) continue;
        nome = nome.substr(0, nome.find('('));
        if (tipo == "U")
            indefinidos.insert(nome);
        else if (tipo == "T")
            definidos.insert(nome);
        else
            definidos.insert(nome + " [" + tipo + "]");
    }
    const std::set<std::string> publicos = {"tela_ret",   "tela_elipse", "tela_circ",
                                            "tela_triang", "tela_texto", "tela_letra",
                                            "som_tocar",  "gui_quit",    "main"};
    EXPECT_EQ(definidos, publicos) << r.saida;
    for (const char* cb : {"gui_init", "gui_tecla", "gui_mouse", "gui_tique", "gui_desenhar"})
        EXPECT_EQ(indefinidos.count(cb), 1u) << cb << " must come from the game";
}

}  // namespace
