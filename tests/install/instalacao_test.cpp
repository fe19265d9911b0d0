// The installed framework as another game's developer meets it: the files
// in the prefix, a game built against it with CMake and with pkg-config,
// the header on its own, and the library's public symbols.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "processo.h"

namespace {

using Args = std::vector<std::string>;

const Args SANITIZE = GUI_SANITIZE ? Args{"-fsanitize=address,undefined"} : Args{};

std::string no_path(const std::string& nome) {
    const char* p = std::getenv("PATH");
    std::istringstream s(p ? p : "/usr/bin:/bin");
    for (std::string d; std::getline(s, d, ':');)
        if (access((d + "/" + nome).c_str(), X_OK) == 0) return d + "/" + nome;
    return nome;
}

bool existe(const std::string& caminho, bool executavel = false) {
    struct stat st;
    if (stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return !executavel || access(caminho.c_str(), X_OK) == 0;
}

using processo::Temporario;

void copia(const std::string& de, const std::string& para) {
    std::ifstream f(de, std::ios::binary);
    std::ofstream t(para, std::ios::binary);
    t << f.rdbuf();
}

std::string relato(const processo::Resultado& r) {
    return "status " + std::to_string(r.status) + (r.expirou ? " (timed out)" : "") + "\n" +
           r.saida + r.erro;
}

class Instalado : public testing::Test {
protected:
    static std::unique_ptr<Temporario> raiz;
    static std::string prefixo;
    static processo::Resultado instalacao;

    // One installation into a fresh prefix, shared by the cases.
    static void SetUpTestSuite() {
        raiz = std::make_unique<Temporario>("prefixo");
        prefixo = raiz->dir;
        instalacao = processo::executa({GUI_CMAKE, "--install", GUI_BUILD_DIR, "--prefix", prefixo},
                                       {}, 240);
    }
    static void TearDownTestSuite() { raiz.reset(); }
    void SetUp() override {
        ASSERT_FALSE(prefixo.empty());
        ASSERT_EQ(instalacao.status, 0) << relato(instalacao);
    }
    static std::string lib() { return prefixo + "/" GUI_LIBDIR; }

    // Copies the outside game's sources to d, a directory beyond the tree.
    static std::string fontes(const Temporario& d) {
        copia(GUI_FORA "/CMakeLists.txt", d.dir + "/CMakeLists.txt");
        copia(GUI_FORA "/jogo.cpp", d.dir + "/jogo.cpp");
        return d.dir;
    }

    // The game draws one frame, prints one line and ends with status 0.
    static void roda_jogo(const std::string& prog) {
        ASSERT_TRUE(existe(prog, true)) << prog;
        auto r = processo::executa({prog}, {}, 60);
        EXPECT_EQ(r.status, 0) << relato(r);
        EXPECT_EQ(r.saida, "um quadro\n");
    }
};

std::unique_ptr<Temporario> Instalado::raiz;
std::string Instalado::prefixo;
processo::Resultado Instalado::instalacao;

TEST_F(Instalado, ArquivosNoPrefixo) {
    EXPECT_TRUE(existe(lib() + "/libgui.a"));
    EXPECT_TRUE(existe(prefixo + "/include/gui.h"));
    EXPECT_TRUE(existe(prefixo + "/include/gui_ajuda.h"));
    EXPECT_TRUE(existe(lib() + "/cmake/gui/guiConfig.cmake"));
    EXPECT_TRUE(existe(lib() + "/pkgconfig/gui.pc"));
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
    ASSERT_EQ(i.status, 0) << relato(i);
    EXPECT_FALSE(existe(tmp.dir + "/include/gui.h")) << "the game's component has the framework in it";
    for (const char* f : {"/share/metainfo/" GUI_ID_APPSTREAM ".metainfo.xml",
                          "/share/applications/" GUI_ID_APPSTREAM ".desktop",
                          "/share/icons/hicolor/64x64/apps/skyrazer.png", "/share/man/man6/skyrazer.6.gz",
                          "/share/doc/skyrazer/copyright"})
        EXPECT_TRUE(existe(tmp.dir + f)) << f;
    auto r = processo::executa({tmp.dir + "/games/skyrazer", "ignorado"}, {"SDL_VIDEODRIVER=bogus"}, 60);
    EXPECT_EQ(r.status, 1) << relato(r);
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
    ASSERT_EQ(c.status, 0) << relato(c);
    auto v = processo::executa({prog}, {}, 60);
    EXPECT_EQ(v.saida, GUI_VERSAO_PROJETO " " GUI_VERSAO_PROJETO "\n");
    auto pc = processo::executa({no_path("pkg-config"), "--modversion", "gui"},
                                {"PKG_CONFIG_PATH=" + lib() + "/pkgconfig"}, 60);
    EXPECT_EQ(pc.saida, GUI_VERSAO_PROJETO "\n") << relato(pc);
    std::ifstream cv(lib() + "/cmake/gui/guiConfigVersion.cmake");
    std::stringstream t;
    t << cv.rdbuf();
    EXPECT_NE(t.str().find("set(PACKAGE_VERSION \"" GUI_VERSAO_PROJETO "\")"), std::string::npos) << t.str();
}

TEST_F(Instalado, JogoComFindPackage) {
    Temporario tmp("fora");
    const std::string src = fontes(tmp), bld = src + "/build";
    Args conf = {GUI_CMAKE, "-S", src, "-B", bld, "-DCMAKE_PREFIX_PATH=" + prefixo,
                 "-DVERSAO=" GUI_VERSAO_PROJETO,
                 "-DCMAKE_CXX_COMPILER=" GUI_CXX, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"};
    if (GUI_SANITIZE)
        conf.insert(conf.end(), {"-DCMAKE_CXX_FLAGS=" + SANITIZE[0], "-DCMAKE_EXE_LINKER_FLAGS=" + SANITIZE[0]});
    auto c = processo::executa(conf, {}, 240);
    ASSERT_EQ(c.status, 0) << relato(c);
    auto b = processo::executa({GUI_CMAKE, "--build", bld}, {}, 240);
    ASSERT_EQ(b.status, 0) << relato(b);
    roda_jogo(bld + "/g");
}

TEST_F(Instalado, JogoComPkgConfig) {
    const std::vector<std::string> env = {"PKG_CONFIG_PATH=" + lib() + "/pkgconfig"};
    auto pc = processo::executa({no_path("pkg-config"), "--cflags", "--libs", "gui"}, env, 60);
    ASSERT_EQ(pc.status, 0) << relato(pc);
    Temporario tmp("fora");
    const std::string src = fontes(tmp);
    Args cmd = {GUI_CXX, "-std=c++17", src + "/jogo.cpp", "-o", src + "/g"};
    std::istringstream s(pc.saida);
    for (std::string a; s >> a;) cmd.push_back(a);
    cmd.insert(cmd.end(), SANITIZE.begin(), SANITIZE.end());
    auto b = processo::executa(cmd, {}, 240);
    ASSERT_EQ(b.status, 0) << pc.saida << relato(b);
    roda_jogo(src + "/g");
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
        EXPECT_EQ(r.status, 0) << padrao << "\n" << relato(r);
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
            cmd.insert(cmd.end(), {"-fsyntax-only", "-Wall", "-Wextra", "-Wpedantic", "-Wshadow",
                                   "-Werror", "-I", prefixo + "/include", tu});
            if (cmd[3] == "c") cmd.insert(cmd.end(), {"-Wstrict-prototypes", "-Wmissing-prototypes"});
            auto r = processo::executa(cmd, {}, 120);
            EXPECT_EQ(r.status, 0) << cmd[0] << " " << cmd[1] << " " << tu << "\n" << relato(r);
        }
}

// The framework's only public definitions are the drawing calls, som_tocar,
// gui_quit and main; the five callbacks are left for the game.
TEST(Simbolos, SoAsChamadasDoFrameworkSaoPublicas) {
    auto r = processo::executa({GUI_NM, "-C", "-g", GUI_LIB}, {}, 60);
    ASSERT_EQ(r.status, 0) << relato(r);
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
