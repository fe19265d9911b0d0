// Faults on real programs: a stalled process, a flood of events, the
// millisecond counter wrapping, and each start-up failure run on a
// terminal.
//
// Built with the paths of SKYRAZER (the game), JOGO_ENXURRADA and
// JOGO_VOLTA (the test games beside this file) and FALHA_SDL (the
// preloadable library that makes one SDL call fail).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "filho.h"
#include "janelas.h"
#include "processo.h"

namespace {

using namespace std::chrono_literals;

/* ---- A stall ------------------------------------------------------------ */

// The helicopter's red box on the screen: top row and leftmost visible column.
bool helicoptero(const std::string& display, int* x, int* y) {
    const filho::Imagem img = filho::captura(display);
    int x1 = 0, y1 = 0;
    return img.caixa(255, 0, 0, x, y, &x1, &y1);
}

// A process stopped for 5 s gets one tick of about 5 s when it goes on:
// the helicopter wraps once, whatever the distance flown, so it comes back
// at the left edge exactly 20 px lower.
TEST(Falhas, ParadaDaUmTiqueLongoComUmaSoVolta) {
    processo::Xvfb x(800, 600);  // the window covers the screen at (0, 0)
    ASSERT_TRUE(x.ok()) << x.porque;
    const std::string pre = std::string(SAIDA) + "/parada";
    const filho::Filho f = filho::inicia(
        {SKYRAZER}, {x.env(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, pre);
    janelas::Janela w;
    std::string porque;
    if (!janelas::espera(x.display, "Skyrazer", &w, &porque, [&] { return processo::vivo(f.pid); })) {
        filho::mata(f);
        FAIL() << porque << "It wrote:\n" << filho::le_arquivo(f.saida) << filho::le_arquivo(f.erro);
    }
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
    const int st = filho::espera(f, 30);
    if (st < 0) filho::mata(f);
    ASSERT_TRUE(visto) << "no helicopter after the stall";
    std::printf("before the stall: x %d, y %d; after: x %d, y %d\n", ax, ay, bx, by);
    EXPECT_EQ(by, ay + 20);
    // Back from -30 at 800 px/s for well under half a second.
    EXPECT_LT(bx, 400);
    EXPECT_EQ(st, 0) << filho::le_arquivo(pre + ".err");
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

/* ---- Start-up failures on a terminal ------------------------------------ */

struct Terminal {
    int status = -1;
    std::string escrito;       // everything written to the terminal
    bool termios_igual = false;
    bool tamanho_igual = false;
    std::vector<pid_t> restos;  // processes left in the program's session
};

bool mesmo_termios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Runs argv as the session leader on a new pseudo-terminal, standard input,
// output and error all on it, as from an interactive shell, with env
// ("NAME=value"; "NAME=" removes NAME) on top of the current environment.
Terminal roda_em_terminal(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env) {
    Terminal t;
    int mestre = -1, escravo = -1;
    winsize ws{24, 80, 0, 0};
    if (openpty(&mestre, &escravo, nullptr, nullptr, &ws) != 0) return t;
    termios antes{}, depois{};
    winsize ws_antes{}, ws_depois{};
    tcgetattr(escravo, &antes);
    ioctl(escravo, TIOCGWINSZ, &ws_antes);
    const pid_t pid = fork();
    if (pid == 0) {
        close(mestre);
        setsid();
        ioctl(escravo, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; fd++) dup2(escravo, fd);
        if (escravo > 2) close(escravo);
        // "NAME=" alone removes NAME.
        for (const auto& s : env)
            if (s.back() == '=')
                unsetenv(s.substr(0, s.size() - 1).c_str());
            else
                putenv(strdup(s.c_str()));
        std::vector<char*> cargv;
        for (const auto& s : argv) cargv.push_back(const_cast<char*>(s.c_str()));
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    // The slave stays open here, so the master reads until the program ends
    // and then whatever is left, never an end of file.
    auto le = [&](int ms) {
        pollfd p{mestre, POLLIN, 0};
        while (poll(&p, 1, ms) > 0) {
            char buf[4096];
            const ssize_t n = read(mestre, buf, sizeof buf);
            if (n <= 0) break;
            t.escrito.append(buf, static_cast<size_t>(n));
        }
    };
    const auto fim = std::chrono::steady_clock::now() + 60s;
    int st = 0;
    for (;;) {
        le(20);
        if (waitpid(pid, &st, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > fim) {
            kill(-pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
    }
    le(200);
    t.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    tcgetattr(escravo, &depois);
    ioctl(escravo, TIOCGWINSZ, &ws_depois);
    t.termios_igual = mesmo_termios(antes, depois);
    t.tamanho_igual = std::memcmp(&ws_antes, &ws_depois, sizeof ws_antes) == 0;
    t.restos = filho::do_grupo(pid);
    close(escravo);
    close(mestre);
    return t;
}

struct Partida {
    const char* nome;
    std::vector<std::string> env;
    std::string mensagem;  // a regex of the whole output, line end as the terminal shows it
};

class FalhaNaPartida : public testing::TestWithParam<Partida> {};

TEST_P(FalhaNaPartida, UmaMensagemStatus1NadaDeixado) {
    const Partida& p = GetParam();
    std::vector<std::string> env{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                 "ASAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), p.env.begin(), p.env.end());
    const Terminal t = roda_em_terminal({SKYRAZER}, env);
    EXPECT_EQ(t.status, 1) << t.escrito;
    EXPECT_TRUE(std::regex_match(t.escrito, std::regex(p.mensagem)))
        << "written: \"" << t.escrito << "\"";
    EXPECT_TRUE(t.termios_igual) << "terminal settings changed";
    EXPECT_TRUE(t.tamanho_igual) << "terminal size changed";
    EXPECT_TRUE(t.restos.empty()) << t.restos.size() << " process(es) left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Partida, FalhaNaPartida,
    testing::Values(
        Partida{"SemVideo", {"SDL_VIDEODRIVER=bogus"}, "SDL_Init error: [^\r\n]+\r\n"},
        // With no driver asked for, SDL would fall back to its offscreen
        // driver and the game would run unseen. XDG_RUNTIME_DIR is set as
        // in a desktop session; without it libwayland adds a line of its own.
        Partida{"SemDisplay", {"SDL_VIDEODRIVER=", "DISPLAY=", "XDG_RUNTIME_DIR=/tmp"},
                "SDL_Init error: no display to open a window on \\(DISPLAY is not set\\)\r\n"},
        Partida{"DisplayInexistente", {"SDL_VIDEODRIVER=", "DISPLAY=:999", "XDG_RUNTIME_DIR=/tmp"},
                "SDL_Init error: no display to open a window on \\(DISPLAY=\":999\"\\)\r\n"},
        Partida{"SemAudio",
                {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent/dir/audio.raw"},
                "SDL_mixer Error: [^\r\n]+\r\n"},
        // No line end after this one.
        Partida{"SemTela", {"LD_PRELOAD=" FALHA_SDL, "FALHA_SDL=tela"},
                "SDL_GetDisplayBounds failed: no display bounds \\(injected\\)"},
        Partida{"SemJanela", {"LD_PRELOAD=" FALHA_SDL, "FALHA_SDL=janela"},
                "SDL_CreateWindow error: no window \\(injected\\)\r\n"},
        // The dummy driver has no accelerated renderer.
        Partida{"SemRenderer", {"SDL_VIDEODRIVER=dummy"}, "SDL_CreateRenderer error: [^\r\n]+\r\n"}),
    [](const testing::TestParamInfo<Partida>& i) { return std::string(i.param.nome); });

}  // namespace
