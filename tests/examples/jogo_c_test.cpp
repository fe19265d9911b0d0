// A game written in C, built with the C compiler against the framework
// installed with cmake --install, once through its CMake package (a C-only
// project) and once with pkg-config, then played on a real window: the box
// is red, turns green on Space, and releasing Escape ends the game with
// status 0. It uses gui_ajuda.h, so the helpers are C as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <sstream>

#include "janela.h"

namespace {

constexpr double LIMITE_S = 30;
// Pixels are compared for equality, so a blended edge pixel counts as none of these.
constexpr tela::Cor VERMELHO = {255, 0, 0}, VERDE = {0, 255, 0}, BRANCO = {255, 255, 255};

using janela::Modo;
using janela::passo;

// No flags gives an empty list, so the compiler never receives an empty argument. Otherwise the
// whole string is a single element, not split at spaces.
std::vector<std::string> san() {
    return std::string(SAN_FLAGS).empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{SAN_FLAGS};
}

// Configures and builds the game folder with its own CMakeLists.txt. The path is returned even
// when a step failed, because EXPECT only records the failure; the test must check HasFailure
// before running the program.
std::string com_cmake(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> conf = {CMAKE, "-S", dir, "-B", dir + "/build",
                                     "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_C_COMPILER=" CC};
    // The flags go to both compiling and linking. san() holds at most one element, so neither
    // variable is set twice.
    for (const auto& f : san()) {
        conf.push_back("-DCMAKE_C_FLAGS=" + f);
        conf.push_back("-DCMAKE_EXE_LINKER_FLAGS=" + f);
    }
    EXPECT_TRUE(passo(conf));
    EXPECT_TRUE(passo({CMAKE, "--build", dir + "/build"}));
    return dir + "/build/jogo";
}

// Asks pkg-config for the flags and compiles the single source file directly, with no build
// system. With -Werror, a warning while compiling the game fails the test.
std::string com_pkg_config(const std::string& dir, const std::string& prefix) {
    processo::Resultado pc;
    // The search path points into the fresh prefix, so the installed gui.pc is looked for there
    // before the system directories.
    EXPECT_TRUE(passo({"/usr/bin/env", "pkg-config", "--cflags", "--libs", "gui"},
                      {"PKG_CONFIG_PATH=" + prefix + "/" LIBDIR "/pkgconfig"}, &pc));
    std::vector<std::string> cmd = {CC, "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                                    dir + "/jogo.c", "-o", dir + "/jogo"};
    // Splits the answer at white space, one argument each: "-I/p/include -L/p/lib -lgui" becomes
    // three. They follow jogo.c because a linker takes from a static library only what earlier
    // inputs still need.
    std::istringstream s(pc.saida);
    for (std::string a; s >> a;) cmd.push_back(a);
    for (const auto& f : san()) cmd.push_back(f);
    EXPECT_TRUE(passo(cmd));
    return dir + "/jogo";
}

// The template's own CMakeLists.txt and Makefile with the game as main.c:
// both build it as C, with the C compiler.
void como_modelo(const std::string& dir) {
    namespace fs = std::filesystem;
    // Overwriting is needed because the game folder brings its own CMakeLists.txt. The folder is
    // this test's private copy, so neither this nor the rename touches the source tree.
    for (const char* f : {"CMakeLists.txt", "Makefile"})
        fs::copy_file(std::string(MODELO_DIR) + "/" + f, dir + "/" + f, fs::copy_options::overwrite_existing);
    fs::rename(dir + "/jogo.c", dir + "/main.c");
}

// Builds the game through the template's CMakeLists.txt. The warning flags and SAN_FLAGS share one
// CMAKE_C_FLAGS argument, since a second definition would replace the first.
std::string modelo_cmake(const std::string& dir, const std::string& prefix) {
    como_modelo(dir);
    std::vector<std::string> conf = {CMAKE, "-S", dir, "-B", dir + "/build", "-DCMAKE_PREFIX_PATH=" + prefix,
                                     "-DCMAKE_C_COMPILER=" CC, "-DCMAKE_CXX_COMPILER=" CXX,
                                     "-DCMAKE_C_FLAGS=-Wall -Wextra -Wpedantic -Werror " SAN_FLAGS};
    if (!san().empty()) conf.push_back("-DCMAKE_EXE_LINKER_FLAGS=" SAN_FLAGS);
    processo::Resultado b;
    EXPECT_TRUE(passo(conf));
    // The verbose build prints the compiler commands, which the next check searches for the C
    // compiler.
    EXPECT_TRUE(passo({CMAKE, "--build", dir + "/build", "--verbose"}, {}, &b));
    EXPECT_NE(b.saida.find(CC), std::string::npos) << "main.c not compiled with the C compiler\n" << b.saida;
    return dir + "/build/jogo";
}

// Builds with the template's Makefile, cleans, then builds again. The path returned is that of the
// second build, so the test also plays a program made after a clean.
std::string modelo_make(const std::string& dir, const std::string& prefix) {
    como_modelo(dir);
    processo::Resultado b;
    // Variables given on make's command line override plain assignments in the Makefile. Each is
    // one argument, spaces included.
    EXPECT_TRUE(passo({MAKE, "-C", dir, "CC=" CC, "CFLAGS=-std=c99 -Wall -Wextra -Wpedantic -Werror " SAN_FLAGS,
                       "LDFLAGS=" SAN_FLAGS},
                      {"PKG_CONFIG_PATH=" + prefix + "/" LIBDIR "/pkgconfig"}, &b));
    // Matches the command make echoes, so the Makefile must put CFLAGS right after the compiler.
    EXPECT_NE(b.saida.find(std::string(CC) + " -std=c99"), std::string::npos) << b.saida;
    // Cleaning needs no pkg-config path and says nothing of it.
    processo::Resultado c;
    EXPECT_TRUE(passo({MAKE, "-C", dir, "-s", "clean"}, {"PKG_CONFIG_PATH="}, &c));
    EXPECT_EQ(c.erro, "");
    EXPECT_TRUE(passo({MAKE, "-C", dir, "CC=" CC, "CFLAGS=-std=c99 " SAN_FLAGS, "LDFLAGS=" SAN_FLAGS},
                      {"PKG_CONFIG_PATH=" + prefix + "/" LIBDIR "/pkgconfig"}));
    return dir + "/jogo";
}

class JogoEmC : public testing::TestWithParam<Modo> {};

// Runs once for each Modo, each with its own prefix and game copy, so the builds cannot see each
// other's files.
TEST_P(JogoEmC, ConstroiContraOInstaladoERoda) {
    // Declared before the X server and the game, so it is destroyed last: the game is killed
    // first, then its directory is removed.
    janela::ForaDaArvore fora;
    ASSERT_TRUE(janela::instala_e_copia(BUILD_DIR, JOGO_C_DIR, &fora));
    const std::string &prefix = fora.prefix, &dir = fora.dir;
    const janela::DirTemp& tmp = fora.tmp;

    const std::string programa = GetParam().constroi(dir, prefix);
    // The builders only record failures, so this stops the test before it starts a program that
    // may not exist.
    ASSERT_FALSE(HasFailure());

    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;
    const std::string log = tmp.caminho + "/saida.txt";
    // The empty SDL_VIDEODRIVER drops any inherited choice, so the game opens a real window; the
    // dummy audio driver needs no sound device.
    janela::Fundo jogo({programa}, {x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"}, dir, log);
    janela::Janela j;
    ASSERT_TRUE(janela::acha(x, "jogo em C", &jogo, &j));
    EXPECT_EQ(j.w, 320);
    EXPECT_EQ(j.h, 200);

    // The box in the given colour, and the "C" inside its centred cell.
    const auto quadro_com = [&](tela::Cor caixa) {
        tela::Quadro q;
        // Polls because the window can be found before its first frame, or before a key press has
        // changed the colour.
        const bool ok = janela::espera_quadro(
            x, j, [&](const tela::Quadro& f) { return f.em(10, 10) == caixa && f.em(30, 30) == caixa; },
            &q, LIMITE_S);
        EXPECT_TRUE(ok) << "box at (10, 10) is " << (q.w ? tela::to_string(q.em(10, 10)) : "unread");
        // Bounding box of the white pixels. It starts inverted, so with no white at all x0 is 320
        // and x1 is -1, and the last check fails.
        int x0 = q.w, x1 = -1, y0 = q.h, y1 = -1;
        for (int py = 0; py < q.h; py++)
            for (int px = 0; px < q.w; px++)
                if (q.em(px, py) == BRANCO) {
                    x0 = std::min(x0, px), x1 = std::max(x1, px);
                    y0 = std::min(y0, py), y1 = std::max(y1, py);
                }
        // The text must stay within columns 148 to 171, 24 columns around the middle of the 320
        // pixel window, and rows 100 to 138.
        EXPECT_GE(x0, 160 - 12);
        EXPECT_LE(x1, 160 + 11);
        EXPECT_GE(y0, 100);
        EXPECT_LE(y1, 100 + 38);
        EXPECT_LT(x0, x1) << "no text drawn";
    };
    quadro_com(VERMELHO);
    // Keys go to the focused window, so --sync waits for the focus before Space is sent.
    ASSERT_TRUE(janela::xdotool(x, {"windowfocus", "--sync", j.id}));
    ASSERT_TRUE(janela::xdotool(x, {"key", "space"}));
    quadro_com(VERDE);

    ASSERT_TRUE(janela::xdotool(x, {"key", "Escape"}));
    ASSERT_TRUE(jogo.espera(LIMITE_S)) << "still running after Escape";
    EXPECT_EQ(jogo.status, 0);
    // Read only after the game has ended: output to a file is normally buffered and may not be
    // written before exit.
    EXPECT_NE(janela::le_arquivo(log).find("fim\n"), std::string::npos) << janela::le_arquivo(log);
}

// The generator turns each nome into part of the test's name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(JogoEmC, JogoEmC,
                         testing::Values(Modo{"PacoteCMake", com_cmake}, Modo{"PkgConfig", com_pkg_config},
                                         Modo{"ModeloCMake", modelo_cmake}, Modo{"ModeloMake", modelo_make}),
                         [](const testing::TestParamInfo<Modo>& i) { return std::string(i.param.nome); });

}  // namespace
