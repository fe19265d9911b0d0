// The window on a private X server of 1365 x 901: title, size, position
// from the screen's size, fixed size, and a window manager's close request
// ending the program with status 0.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "janelas.h"
#include "rastro.h"

namespace {

// A program running in the background, its standard output and error
// going to files.
struct Filho {
    pid_t pid = -1;
    rastro::Temporario tmp{"janela"};
    std::string saida, erro;

    Filho(const std::string& prog, const std::vector<std::string>& env) {
        saida = tmp.dir + "/saida";
        erro = tmp.dir + "/erro";
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            const int o = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int n = open("/dev/null", O_RDONLY);
            dup2(o, 1);
            dup2(e, 2);
            dup2(n, 0);
            for (const auto& s : env) putenv(strdup(s.c_str()));
            execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Filho() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Exit status, or -1 if still running after limite_s (then it is killed).
    int espera(double limite_s) {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(limite_s);
        while (std::chrono::steady_clock::now() < fim) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    static std::string le(const std::string& arq) {
        std::ifstream f(arq, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::vector<std::string> linhas() const {
        std::vector<std::string> v;
        std::istringstream s(le(erro));
        for (std::string l; std::getline(s, l);)
            if (rastro::comeca(l, "jogo ") || rastro::comeca(l, "espiao ")) v.push_back(l);
        return v;
    }
};

std::string no_path(const std::string& nome) {
    const char* p = std::getenv("PATH");
    std::istringstream s(p ? p : "/usr/bin:/bin");
    for (std::string d; std::getline(s, d, ':');)
        if (access((d + "/" + nome).c_str(), X_OK) == 0) return d + "/" + nome;
    return "";
}

int campo(const std::string& texto, const std::string& rotulo) {
    const auto p = texto.find(rotulo + ":");
    if (p == std::string::npos) return -99999;
    return std::atoi(texto.c_str() + p + rotulo.size() + 1);
}

struct Caso {
    const char* nome;
    const char* programa;
    std::vector<std::string> env;
    const char* titulo;
    int x, y, w, h;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const Caso CASOS[] = {
    {"Skyrazer", "skyrazer", {}, "Skyrazer", 282, 150, 800, 600},
    // 257 pixels wider than the screen: x = -257 / 2 = -128.
    {"WiderThanTheScreen", "jogo_traco",
     {"JOGO_TITULO=Larga", "JOGO_LARGURA=1622", "JOGO_JANELA=1"}, "Larga", -128, 150, 1622, 600},
};

class Janela : public testing::TestWithParam<Caso> {};

TEST_P(Janela, CentradaFixaEFechaComStatus0) {
    const auto& c = GetParam();
    const std::string xwininfo = no_path("xwininfo"), xprop = no_path("xprop");
    if (xwininfo.empty() || xprop.empty()) GTEST_SKIP() << "xwininfo and xprop (x11-utils) needed";
    processo::Xvfb x(1365, 901);
    ASSERT_TRUE(x.ok()) << x.porque;
    auto env = c.env;
    env.insert(env.end(), {x.env(), "SDL_VIDEODRIVER=x11"});
    for (auto& v : rastro::com_o_espiao()) env.push_back(v);
    Filho jogo(processo::programa(c.programa), env);
    const std::vector<std::string> xenv = {x.env()};
    const std::string janela_x = processo::programa("janela_x");

    janelas::Janela w;
    std::string porque;
    ASSERT_TRUE(janelas::espera(x.display, c.titulo, &w, &porque, [&] { return processo::vivo(jogo.pid); }))
        << porque << "It wrote:\n" << Filho::le(jogo.saida) << Filho::le(jogo.erro);

    auto info = processo::executa({xwininfo, "-name", c.titulo}, xenv, 30);
    EXPECT_EQ(campo(info.saida, "Absolute upper-left X"), c.x) << info.saida;
    EXPECT_EQ(campo(info.saida, "Absolute upper-left Y"), c.y) << info.saida;
    EXPECT_EQ(campo(info.saida, "Width"), c.w) << info.saida;
    EXPECT_EQ(campo(info.saida, "Height"), c.h) << info.saida;

    // Not resizable: the size hints pin the minimum and maximum to the size.
    auto hints = processo::executa({xprop, "-name", c.titulo, "WM_NORMAL_HINTS", "WM_NAME"}, xenv, 30);
    const std::string tam = std::to_string(c.w) + " by " + std::to_string(c.h);
    EXPECT_NE(hints.saida.find("program specified minimum size: " + tam), std::string::npos) << hints.saida;
    EXPECT_NE(hints.saida.find("program specified maximum size: " + tam), std::string::npos) << hints.saida;
    EXPECT_NE(hints.saida.find(std::string("WM_NAME(STRING) = \"") + c.titulo + "\""), std::string::npos)
        << hints.saida;

    auto fechou = processo::executa({janela_x, "fecha", c.titulo}, xenv, 60);
    EXPECT_EQ(fechou.status, 0);
    EXPECT_EQ(jogo.espera(60), 0) << Filho::le(jogo.erro);
    EXPECT_EQ(Filho::le(jogo.saida), "");

    const auto linhas = jogo.linhas();
    const std::string criada = std::string("espiao SDL_CreateWindow \"") + c.titulo + "\" " +
                               std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                               std::to_string(c.w) + " " + std::to_string(c.h) + " 0x4 -> ";
    bool achou = false;
    for (const auto& l : linhas) achou = achou || rastro::comeca(l, criada);
    EXPECT_TRUE(achou) << criada;
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_EQ(linhas[linhas.size() - 2], "espiao Mix_Quit");
    EXPECT_EQ(linhas.back(), "espiao SDL_Quit");

    // The program's own view of its window, where the game reports it.
    int relatos = 0;
    for (const auto& l : linhas) {
        char titulo[256];
        int px, py, pw, ph;
        unsigned long flags;
        if (std::sscanf(l.c_str(), "jogo janela \"%255[^\"]\" %d %d %d %d 0x%lx", titulo, &px, &py,
                        &pw, &ph, &flags) != 6)
            continue;
        relatos++;
        EXPECT_STREQ(titulo, c.titulo);
        EXPECT_EQ(px, c.x);
        EXPECT_EQ(py, c.y);
        EXPECT_EQ(pw, c.w);
        EXPECT_EQ(ph, c.h);
        EXPECT_TRUE(flags & 0x4) << "SDL_WINDOW_SHOWN";
        EXPECT_FALSE(flags & 0x20) << "SDL_WINDOW_RESIZABLE";
        EXPECT_FALSE(flags & 0x1) << "SDL_WINDOW_FULLSCREEN";
    }
    EXPECT_EQ(relatos, std::string(c.programa) == "jogo_traco" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tela1365x901, Janela, testing::ValuesIn(CASOS),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
