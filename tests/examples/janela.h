// Playing a program the way a user does, on a private X server: start it in
// the background, find its window, click and type with xdotool, and read the
// window's picture back from the screen.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "janelas.h"
#include "processo.h"
#include "tela.h"

namespace janela {

// A program running in the background in directory dir, with the current
// environment plus env ("NAME=value"; "NAME=" removes NAME) and its output
// in the file saida. Killed, with its process group, on destruction.
struct Fundo {
    Fundo(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& dir, const std::string& saida);
    ~Fundo();
    Fundo(const Fundo&) = delete;
    Fundo& operator=(const Fundo&) = delete;
    // Waits up to limite_s for the end: true once it has ended, with its
    // status (128 + signal when killed by one) in status.
    bool espera(double limite_s);
    int pid = -1;
    int status = -1;
    std::string saida;  // path of the file with its output
};

// A top-level window: its X id and its place on the screen.
struct Janela {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;
};

// The visible window named titulo on the server x, polled up to limite_s;
// gives up early when the program dono has ended. A failure says whether
// it was still running, what it printed and which windows there were.
testing::AssertionResult acha(const processo::Xvfb& x, const std::string& titulo, Fundo* dono,
                              Janela* j, double limite_s = janelas::LIMITE_S);

// xdotool with args on the server x; true when it ends with status 0.
bool xdotool(const processo::Xvfb& x, const std::vector<std::string>& args);

// The window's picture as the screen shows it; empty when it cannot be read.
tela::Quadro captura(const processo::Xvfb& x, const Janela& j);

// Captures the window until pronto accepts a picture, up to limite_s; the
// last picture taken goes to ultimo. True when accepted.
bool espera_quadro(const processo::Xvfb& x, const Janela& j,
                   const std::function<bool(const tela::Quadro&)>& pronto,
                   tela::Quadro* ultimo = nullptr, double limite_s = 30);

// Waits until ok() holds, polling every 20 ms up to limite_s.
bool espera(const std::function<bool()>& ok, double limite_s);

// The whole content of a file; empty when it cannot be read.
std::string le_arquivo(const std::string& caminho);

// A new empty directory under the system's temporary directory, removed
// with its contents on destruction.
struct DirTemp {
    DirTemp();
    ~DirTemp();
    DirTemp(const DirTemp&) = delete;
    DirTemp& operator=(const DirTemp&) = delete;
    std::string caminho;
};

/* ---- Games built out of the tree against the installed framework ------ */

constexpr double BUILD_S = 600;  // bound on one configure or build step

// Runs a build step, its result in *saida when given; on failure the
// command and its output become the assertion message.
testing::AssertionResult passo(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env = {},
                               processo::Resultado* saida = nullptr);

// One way of building a game folder against an installed prefix; constroi
// gives the program's path.
struct Modo {
    const char* nome;
    std::string (*constroi)(const std::string& dir, const std::string& prefix);
};
void PrintTo(const Modo& m, std::ostream* os);

// The build in build_dir installed into tmp/prefixo, and the game folder
// origem copied to tmp/jogo, as an author starts.
struct ForaDaArvore {
    DirTemp tmp;
    std::string prefix, dir;
};
testing::AssertionResult instala_e_copia(const std::string& build_dir, const std::string& origem,
                                         ForaDaArvore* f);

}  // namespace janela
