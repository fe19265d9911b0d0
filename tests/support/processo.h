// Running programs from tests: captured output, exit status, a private Xvfb.
#pragma once
#include <string>
#include <vector>

namespace processo {

struct Resultado {
    int status = -1;      // exit status, or 128 + signal when killed
    bool expirou = false; // killed because it ran past the time limit
    std::string saida;    // everything written to standard output
    std::string erro;     // everything written to standard error
};

// Runs argv[0] with argv, the current environment plus env ("NAME=value";
// "NAME=" alone removes NAME), and a limit in seconds.
Resultado executa(const std::vector<std::string>& argv,
                  const std::vector<std::string>& env = {}, double limite_s = 60);

// True while process pid runs: it exists and is not a zombie. Reaps nothing.
bool vivo(int pid);

// The current environment plus extra, as execve wants it: "NAME=value"
// sets NAME, "NAME=" alone removes it.
std::vector<std::string> ambiente(const std::vector<std::string>& extra);

// A new directory /tmp/gui-<nome>-XXXXXX, removed with its contents at the end.
struct Temporario {
    explicit Temporario(const std::string& nome);
    ~Temporario();
    Temporario(const Temporario&) = delete;
    Temporario& operator=(const Temporario&) = delete;
    std::string dir;  // empty when it could not be made
};

// Path of a built program, from the directory of the running test binary.
std::string programa(const std::string& nome);

// How long a private X server may take to start on a loaded machine.
constexpr double LIMITE_XVFB_S = 120;

// A private X server of the given screen size, killed on destruction.
struct Xvfb {
    Xvfb(int largura, int altura);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool ok() const { return pid > 0 && !display.empty(); }
    std::string env() const { return "DISPLAY=" + display; }
    int pid = -1;
    std::string display;  // ":N"
    std::string porque;   // why it did not start, with what it printed
};

}  // namespace processo
