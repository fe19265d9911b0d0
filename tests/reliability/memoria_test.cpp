// Memory check of the real game: one full game under Xvfb, Space released
// every 1.5 s, then the window closed as a window manager would close it,
// run once under valgrind's memcheck and once as an AddressSanitizer build
// with LeakSanitizer. Either must end with status 0 and report no error and
// no leak beyond the system-library reports suppressed in the files beside
// this one.
//
// Built with the paths of: SKYRAZER (the game to run under valgrind, empty
// when the build is sanitized), SKYRAZER_ASAN (an ASan build of the game,
// empty when the compiler has none), VALGRIND, VALGRIND_SUPP, LSAN_SUPP
// and DRI_SWRAST (Mesa's software DRI driver, or empty).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "janelas.h"
#include "processo.h"

namespace {

using namespace std::chrono_literals;

constexpr double JOGO_S = 28;  // a whole game lasts at most 26 s

// Plays one game on the display: waits for the window, puts the pointer
// on it (with no window manager the keyboard goes where the pointer is),
// releases Space every 1.5 s for JOGO_S seconds, then asks the window to
// close. False when the window never showed up.
bool joga(const processo::Xvfb& x, processo::Fundo& f) {
    janelas::Janela w;
    const auto achada = janelas::acha(x, "Skyrazer", &f, &w);
    if (!achada) {
        ADD_FAILURE() << achada.message();
        return false;
    }
    EXPECT_TRUE(janelas::xdotool(x, {"mousemove", "400", "300"}));
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(JOGO_S);
    while (std::chrono::steady_clock::now() < fim) {
        EXPECT_TRUE(janelas::xdotool(x, {"key", "space"}));
        std::this_thread::sleep_for(1500ms);
    }
    const auto fechou = janelas::fecha(x.display, "Skyrazer", 10);
    EXPECT_TRUE(fechou);
    return fechou;
}

// Runs argv on a fresh display while a game is played on it; the status.
int roda_jogo(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& prefixo) {
    processo::Xvfb x(800, 600);
    EXPECT_TRUE(x.ok()) << x.porque;
    if (!x.ok()) return -1;
    std::vector<std::string> e(env);
    e.push_back(x.env());
    e.push_back("SDL_AUDIODRIVER=dummy");
    e.push_back("SDL_VIDEODRIVER=x11");
    processo::Fundo f(argv, e, "", prefixo + ".out", prefixo + ".err");
    EXPECT_GT(f.pid, 0) << f.porque;
    const bool jogou = joga(x, f);
    if (!f.espera(120)) {
        f.mata();
        ADD_FAILURE() << "the game did not end after its window was closed\n" << f.relato();
        return -1;
    }
    EXPECT_TRUE(jogou) << "the window never showed up, or could not be closed";
    return f.status;
}

// With Mesa's software driver preloaded it stays mapped until the process
// ends, so what it still holds at exit stays reachable from its globals and
// every frame in it has a name, instead of pointing into an unloaded object.
std::vector<std::string> mesa_carregado() {
    if (std::string(DRI_SWRAST).empty()) return {};
    return {"LD_PRELOAD=" DRI_SWRAST};
}

TEST(Memoria, Valgrind) {
    if (std::string(SKYRAZER).empty()) GTEST_SKIP() << "valgrind cannot run a sanitized build";
    const std::string log = std::string(SAIDA) + "/valgrind.log";
    const auto inicio = std::chrono::steady_clock::now();
    const int st = roda_jogo({VALGRIND, "--leak-check=full", "--show-leak-kinds=definite,indirect",
                              "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=99",
                              "--num-callers=40", "--keep-debuginfo=yes",
                              "--suppressions=" VALGRIND_SUPP, "--log-file=" + log, SKYRAZER},
                             mesa_carregado(), std::string(SAIDA) + "/valgrind");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    const std::string rel = processo::le_arquivo(log);
    std::printf("valgrind run: %.1f s\n", s);
    // One summary per process: the game's, and any fork of it that valgrind
    // followed (libdbus forks to launch a session bus).
    const std::regex resumo(
        "ERROR SUMMARY: ([0-9,]+) errors|(definitely|indirectly) lost: ([0-9,]+) bytes");
    int resumos = 0;
    for (std::sregex_iterator i(rel.begin(), rel.end(), resumo), fim; i != fim; ++i) {
        const std::smatch& m = *i;
        if (m[1].matched) {
            resumos++;
            std::printf("valgrind: %s\n", m[0].str().c_str());
            EXPECT_EQ(m[1].str(), "0") << rel;
        } else {
            EXPECT_EQ(m[3].str(), "0") << m[0].str() << "\n" << rel;
        }
    }
    EXPECT_GT(resumos, 0) << rel;
    EXPECT_EQ(st, 0) << rel;
}

TEST(Memoria, LeakSanitizer) {
    if (std::string(SKYRAZER_ASAN).empty()) GTEST_SKIP() << "no AddressSanitizer build";
    std::vector<std::string> env = mesa_carregado();
    // exitcode 23: a leak report, told apart from the game's own statuses.
    env.push_back("ASAN_OPTIONS=detect_leaks=1:exitcode=23:abort_on_error=0");
    env.push_back("LSAN_OPTIONS=suppressions=" LSAN_SUPP ":print_suppressions=1");
    const std::string prefixo = std::string(SAIDA) + "/lsan";
    const int st = roda_jogo({SKYRAZER_ASAN}, env, prefixo);
    const std::string erro = processo::le_arquivo(prefixo + ".err");
    std::printf("%s", erro.c_str());
    EXPECT_EQ(erro.find("ERROR: LeakSanitizer"), std::string::npos) << erro;
    EXPECT_EQ(erro.find("ERROR: AddressSanitizer"), std::string::npos) << erro;
    EXPECT_EQ(st, 0) << erro;
}

}  // namespace
