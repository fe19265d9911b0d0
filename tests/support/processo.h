// Running programs from tests: in the foreground with the output kept, in
// the background with the output in files, on a pseudo-terminal; each in
// its own process group, which is ended as a whole. Also the small pieces
// every area needs: temporary folders, whole files, programs on the PATH
// and in the build tree, and a private Xvfb.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace processo {

/* ---- The environment, files and programs -------------------------------- */

// The current environment plus extra, as execve wants it: "NAME=value"
// sets NAME, "NAME=" alone removes it.
std::vector<std::string> ambiente(const std::vector<std::string>& extra);

// The whole content of a file; empty when it cannot be read.
std::string le_arquivo(const std::string& caminho);

// The lines of a text, without their ends ("\n", or "\r\n" as a Windows
// program writes them).
std::vector<std::string> linhas(const std::string& texto);

// Every file and folder under dir, by its path from there, sorted.
std::vector<std::string> arquivos(const std::string& dir);

// The path of the program nome on $PATH; empty when there is none.
std::string no_path(const std::string& nome);

// Path of a built program, from the directory of the running test binary
// and up to four levels above it; nome itself when none is found.
std::string programa(const std::string& nome);

// A new directory /tmp/gui-<nome>-XXXXXX, removed with its contents at the end.
struct Temporario {
    explicit Temporario(const std::string& nome = "teste");
    ~Temporario();
    Temporario(const Temporario&) = delete;
    Temporario& operator=(const Temporario&) = delete;
    std::string dir;  // empty when it could not be made
};

// Calls ok() every 20 ms until it holds, up to limite_s; whether it held.
bool espera(const std::function<bool()>& ok, double limite_s);

/* ---- Programs ------------------------------------------------------------ */

struct Resultado {
    int status = -1;      // exit status, or 128 + signal when killed
    bool expirou = false; // killed because it ran past the time limit
    std::string saida;    // everything written to standard output
    std::string erro;     // everything written to standard error
};

// "status N" (or "still running", or "timed out"), then what it printed.
std::string descreve(const Resultado& r);

// Runs argv (argv[0] a path, or a name looked up on $PATH) in the
// foreground with the current environment plus env, standard input from
// /dev/null, up to limite_s; then its whole process group is ended.
Resultado executa(const std::vector<std::string>& argv,
                  const std::vector<std::string>& env = {}, double limite_s = 60);

// A program running in the background in its own process group: started
// in dir (the current one when empty) with the current environment plus
// env, standard input from /dev/null, standard output into the file saida
// and standard error into erro (into saida as well when erro is empty; into
// a temporary folder of its own when both are). The destructor ends its
// whole process group and reaps it while it still runs; mata() does so at
// any time.
struct Fundo {
    Fundo(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
          const std::string& dir = "", const std::string& saida = "", const std::string& erro = "");
    ~Fundo();
    Fundo(const Fundo&) = delete;
    Fundo& operator=(const Fundo&) = delete;

    // Waits up to limite_s for the end: true once it has ended, with its
    // status (128 + signal when killed by one) in status.
    bool espera(double limite_s);
    // True while it runs.
    bool vivo();
    // Ends the whole process group (SIGKILL) and reaps the program.
    void mata();
    std::string saida_escrita() const;  // what it wrote on standard output so far
    std::string erro_escrito() const;   // and on standard error (empty when shared)
    // Its status, or that it is still running, and what it wrote.
    Resultado resultado();
    std::string relato();

    int pid = -1;
    int status = -1;
    std::string saida, erro;  // paths of the files with its output
    std::string porque;       // why it did not start, when pid is -1

  private:
    std::string proprio_;  // its own temporary folder, when it has one
};

// Processes whose process group or session is g.
std::vector<pid_t> do_grupo(pid_t g);

// Processes alive (zombies aside) whose environment holds the entry
// "NAME=value" given: what a run marked so has left.
std::vector<pid_t> com_ambiente(const std::string& entrada);

// A run on a new pseudo-terminal, as from an interactive shell: the program
// leads a session, standard input, output and error all on the terminal.
struct Terminal {
    int status = -1;
    std::string escrito;        // everything written to the terminal
    bool termios_igual = false; // the terminal's settings as before
    bool tamanho_igual = false; // and its size
    std::vector<pid_t> restos;  // processes left in the program's session
};
Terminal em_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     double limite_s = 60);

// True while process pid runs: it exists and is not a zombie. Reaps nothing.
bool vivo(int pid);

/* ---- A private X server -------------------------------------------------- */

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
