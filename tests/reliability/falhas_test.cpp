// Faults on real programs: a stalled process, a flood of events and the
// millisecond counter wrapping. (The start-up failures, on a terminal too,
// are tests/shell/partida_test.cpp's.)
//
// Built with the paths of SKYRAZER (the game), JOGO_ENXURRADA and
// JOGO_VOLTA (the test games beside this file).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "janelas.h"
#include "processo.h"

namespace {

using namespace std::chrono_literals;

/* ---- A stall ------------------------------------------------------------ */

// The helicopter's red box on the screen: top row and leftmost visible column.
bool helicoptero(const std::string& display, int* x, int* y) {
    const tela::Caixa k = tela::caixa_de(janelas::captura(display), {255, 0, 0});
    *x = k.x0;
    *y = k.y0;
    return !k.vazia();
}

// A process stopped for 5 s gets one tick of about 5 s when it goes on:
// the helicopter wraps once, whatever the distance flown, so it comes back
// at the left edge exactly 20 px lower.
TEST(Falhas, ParadaDaUmTiqueLongoComUmaSoVolta) {
    processo::Xvfb x(800, 600);  // the window covers the screen at (0, 0)
    ASSERT_TRUE(x.ok()) << x.porque;
    const std::string pre = std::string(SAIDA) + "/parada";
    processo::Fundo f({SKYRAZER}, {x.env(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, "",
                      pre + ".out", pre + ".err");
    janelas::Janela w;
    ASSERT_TRUE(janelas::acha(x, "Skyrazer", &f, &w));
    // Stop it in the left part of a pass, so the stop cannot fall between a
    // wrap and the frame that would show it.
    int ax = -1, ay = -1;
    for (int tentativa = 0; tentativa < 20; tentativa++) {
        std::this_thread::sleep_for(100ms);
        kill(f.pid, SIGSTOP);
        if (helicoptero(x.display, &ax, &ay) && ax < 500) break;
        ax = -1;
        kill(f.pid, SIGCONT);
    }
    ASSERT_GE(ax, 0) << "no helicopter on screen";
    std::this_thread::sleep_for(5s);
    kill(f.pid, SIGCONT);
    std::this_thread::sleep_for(150ms);
    kill(f.pid, SIGSTOP);
    int bx = -1, by = -1;
    const bool visto = helicoptero(x.display, &bx, &by);
    kill(f.pid, SIGCONT);
    kill(f.pid, SIGTERM);  // SDL turns it into a close request
    const bool acabou = f.espera(30);
    ASSERT_TRUE(visto) << "no helicopter after the stall";
    std::printf("before the stall: x %d, y %d; after: x %d, y %d\n", ax, ay, bx, by);
    EXPECT_EQ(by, ay + 20);
    // Back from -30 at 800 px/s for well under half a second.
    EXPECT_LT(bx, 400);
    EXPECT_TRUE(acabou) << "still running 30 s after SIGTERM\n" << f.relato();
    EXPECT_EQ(f.status, 0) << f.relato();
}

/* ---- A flood of events -------------------------------------------------- */

// More events in one frame than SDL's queue holds: SDL refuses the excess,
// and every event it accepted reaches the callbacks in order.
TEST(Falhas, EnxurradaDeEventosChegaInteiraEEmOrdem) {
    auto r = processo::executa({JOGO_ENXURRADA}, {"SDL_VIDEODRIVER=offscreen"}, 60);
    ASSERT_EQ(r.status, 0) << r.saida << r.erro;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.saida, m,
                                  std::regex("pushed ([0-9]+) received ([0-9]+) stray ([0-9]+)")))
        << r.saida;
    std::printf("%s", r.saida.c_str());
    const int n = std::stoi(m[1]);
    EXPECT_GT(n, 65000);  // the queue holds at most 65535
    EXPECT_LE(n, 65535);
    EXPECT_EQ(std::stoi(m[2]), n);
    EXPECT_EQ(std::stoi(m[3]), 0);
}

/* ---- The counter wrapping ----------------------------------------------- */

// SDL_GetTicks starting 300 ms before 0xFFFFFFFF: the game's ticks stay
// small and add up to the time elapsed, and the game flies on as usual.
TEST(Falhas, VoltaDoContadorDeMilissegundos) {
    auto r = processo::executa({JOGO_VOLTA}, {"SDL_VIDEODRIVER=offscreen"}, 60);
    ASSERT_EQ(r.status, 0) << r.saida << r.erro;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.saida, m,
        std::regex("ticks ([0-9]+) min (\\S+) max (\\S+) sum (\\S+) first ([0-9]+) last ([0-9]+) "
                   "heli (\\S+) (\\S+) over ([01])")))
        << r.saida;
    std::printf("%s", r.saida.c_str());
    EXPECT_EQ(std::stoul(m[5]), 0xFFFFFFFFul - 300);
    EXPECT_LT(std::stoul(m[6]), 5000ul) << "the counter did not wrap";
    EXPECT_GT(std::stoi(m[1]), 10);
    EXPECT_GE(std::stod(m[2]), 0.0);
    EXPECT_LT(std::stod(m[3]), 0.25);
    EXPECT_GE(std::stod(m[4]), 1.5);
    EXPECT_LT(std::stod(m[4]), 1.75);
    // 1.5 s: the first pass (1 s) is over, the second under way.
    EXPECT_GE(std::stod(m[7]), -30.0);
    EXPECT_LE(std::stod(m[7]), 800.0);
    EXPECT_EQ(std::stod(m[8]), 120.0);
    EXPECT_EQ(m[9], "0");
}

}  // namespace
