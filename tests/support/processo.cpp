// Running programs from tests, and the files, folders and X server they use.
#include "processo.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

// This process's own environment, from which ambiente builds the one given to a child.
extern char** environ;

namespace processo {

namespace {

using Relogio = std::chrono::steady_clock;

// argv and envp as exec wants them; the strings stay owned by the vectors.
struct Exec {
    // The pointers in envp lead into these strings, and those in argv into the caller's vector, so
    // both must outlive the exec. Building this before the fork leaves the child no memory to
    // allocate for it.
    std::vector<std::string> env;
    std::vector<char*> argv, envp;
    Exec(const std::vector<std::string>& a, const std::vector<std::string>& extra) : env(ambiente(extra)) {
        for (auto& s : a) argv.push_back(const_cast<char*>(s.c_str()));
        // exec finds the end of each array by its null pointer.
        argv.push_back(nullptr);
        for (auto& s : env) envp.push_back(const_cast<char*>(s.c_str()));
        envp.push_back(nullptr);
    }
    // In the child: a path runs as it is, a name is looked up on $PATH.
    [[noreturn]] void roda() {
        // The $PATH searched is the one of this process, not one passed in envp. A successful exec
        // does not return.
        if (argv[0] != nullptr) execvpe(argv[0], argv.data(), envp.data());
        // Status 127 is what a shell gives for a command it cannot run. Using _exit skips the exit
        // handlers and the stdio buffers copied from the parent.
        _exit(127);
    }
};

// Follows the shell's convention: exit 3 gives 3, and death by SIGKILL (9) gives 128 + 9 = 137. No
// ended program gets a negative status, which leaves that for one still running.
int status_de(int st) {
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

double desde(Relogio::time_point t) {
    return std::chrono::duration<double>(Relogio::now() - t).count();
}

// Compares field by field, because padding inside the structure could differ between two equal
// settings.
bool mesmo_termios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace

/* ---- The environment, files and programs -------------------------------- */

std::vector<std::string> ambiente(const std::vector<std::string>& extra) {
    // Keyed by name, so an extra entry replaces the inherited one rather than adding a second with
    // the same name.
    std::map<std::string, std::string> m;
    for (char** e = environ; *e; e++) {
        std::string s = *e;
        auto eq = s.find('=');
        m[s.substr(0, eq)] = s;
    }
    for (const auto& s : extra) {
        auto eq = s.find('=');
        std::string k = s.substr(0, eq);
        // An entry "NAME=" removes the variable from the child, while "NAME=x" sets it. The npos
        // test matters for an empty string, where npos + 1 wraps to 0 and equals its size.
        if (eq + 1 == s.size() && eq != std::string::npos)
            m.erase(k);
        else
            m[k] = s;
    }
    std::vector<std::string> v;
    for (auto& [k, s] : m) v.push_back(s);
    return v;
}

// Reads to the end of the stream without asking for the size, which suits the /proc files read
// below. A file that cannot be opened gives an empty string.
std::string le_arquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> linhas(const std::string& texto) {
    std::vector<std::string> v;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) {
        // Output from a terminal ends its lines in "\r\n"; dropping the '\r' makes "a\r\nb\n" give
        // "a" and "b", as plain text would.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        v.push_back(l);
    }
    return v;
}

// Lists folders as well as files, by paths relative to dir. An error ends the walk with what was
// found so far, so a missing folder gives an empty list.
std::vector<std::string> arquivos(const std::string& dir) {
    std::vector<std::string> v;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        v.push_back(std::filesystem::relative(it->path(), dir).string());
    // Directory order is unspecified; sorting lets two listings be compared.
    std::sort(v.begin(), v.end());
    return v;
}

std::string no_path(const std::string& nome) {
    // A name with a slash is already a path and is not searched for, as in a shell.
    if (nome.find('/') != std::string::npos) return access(nome.c_str(), X_OK) == 0 ? nome : "";
    const char* p = std::getenv("PATH");
    std::istringstream s(p ? p : "/usr/bin:/bin");
    for (std::string d; std::getline(s, d, ':');) {
        // An empty element of $PATH stands for the current folder.
        const std::string c = (d.empty() ? "." : d) + "/" + nome;
        // Folders usually pass the X_OK test too, so they are ruled out separately.
        if (access(c.c_str(), X_OK) == 0 && !std::filesystem::is_directory(c)) return c;
    }
    return "";
}

std::string programa(const std::string& nome) {
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the length returned.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string eu(buf, n > 0 ? static_cast<size_t>(n) : 0);
    // Test programs live in build/tests/<area>/; look beside them, then up.
    std::string dir = eu.substr(0, eu.rfind('/'));
    // Looks in four folders at most: for /b/tests/area/t they are /b/tests/area, /b/tests, /b and
    // the root. When none has it, the bare name is returned and exec looks on $PATH.
    for (int i = 0; i < 4; i++) {
        std::string p = dir + "/" + nome;
        if (access(p.c_str(), X_OK) == 0) return p;
        dir = dir.substr(0, dir.rfind('/'));
    }
    return nome;
}

Temporario::Temporario(const std::string& nome) {
    std::string modelo = "/tmp/gui-" + nome + "-XXXXXX";
    // mkdtemp replaces the X's in place, so modelo then holds the real name. On failure dir stays
    // empty, which is what callers check.
    if (mkdtemp(modelo.data())) dir = modelo;
}

Temporario::~Temporario() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when something cannot be removed.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

bool espera(const std::function<bool()>& ok, double limite_s) {
    const auto fim = Relogio::now() + std::chrono::duration<double>(limite_s);
    for (;;) {
        // The condition comes before the clock, so it is tested at least once even with a limit of
        // 0; Fundo::espera(0) relies on this to poll without a real wait.
        if (ok()) return true;
        if (Relogio::now() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/* ---- Programs ------------------------------------------------------------ */

std::string descreve(const Resultado& r) {
    return (r.status < 0 ? std::string("still running") : "status " + std::to_string(r.status)) +
           (r.expirou ? " (timed out)" : "") + "\n--- stdout\n" + r.saida + "--- stderr\n" + r.erro;
}

Resultado executa(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  double limite_s) {
    Resultado res;
    int out[2], err[2];
    if (pipe(out) != 0) return res;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return res;
    }
    // Prepared before the fork, so that the child has little left to do but set up its descriptors
    // and exec.
    Exec x(argv, env);
    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own lets kill(-pid) reach the programs this one starts as well. The
        // parent makes the same call, since either side may run first.
        setpgid(0, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        // A program that reads its input gets an end of file at once instead of waiting on the
        // test's terminal.
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        x.roda();
    }
    if (pid > 0) setpgid(pid, pid);
    // The parent has to drop its copies of the write ends, or reading would not reach an end of
    // file after the child exits.
    close(out[1]);
    close(err[1]);
    auto fim = Relogio::now() + std::chrono::duration<double>(limite_s);
    // Both pipes are watched together, because a child blocked on a full stderr would hang if just
    // stdout were being read.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int abertos = pid > 0 ? 2 : 0;
    // Ends when both pipes reach end of file, which needs every holder of the write ends to close
    // them: a background process that inherited them prolongs the wait up to the limit.
    while (abertos > 0) {
        auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
        if (resta <= 0) {
            res.expirou = true;
            kill(-pid, SIGKILL);
            break;
        }
        // Covers both a timeout and an interrupted call; the next round works out the time left
        // again.
        if (poll(fds, 2, static_cast<int>(resta)) <= 0) continue;
        for (int i = 0; i < 2; i++) {
            // A pipe closed with nothing left to read may report POLLHUP alone. The read then
            // returns 0 and the pipe is retired.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                abertos--;
            } else {
                (i == 0 ? res.saida : res.erro).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    if (pid <= 0) return res;
    int st = 0;
    waitpid(pid, &st, 0);
    // Whatever it left behind in its group goes with it.
    kill(-pid, SIGKILL);
    res.status = status_de(st);
    return res;
}

Fundo::Fundo(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir, const std::string& saida_, const std::string& erro_)
    : saida(saida_), erro(erro_) {
    // With neither path given, both outputs go to a folder made here. With just saida given, the
    // error output joins it in the same file.
    if (saida.empty() && erro.empty()) {
        std::string modelo = "/tmp/gui-fundo-XXXXXX";
        if (!mkdtemp(modelo.data())) {
            porque = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        // Remembered apart from the paths, so the destructor removes a folder made here and leaves
        // files named by the caller alone.
        proprio_ = modelo;
        saida = proprio_ + "/saida";
        erro = proprio_ + "/erro";
    }
    Exec x(argv, env);
    // The files are made here, so a program that does not start leaves them
    // empty rather than missing.
    const int o = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The close-on-exec flag closes these descriptors in the program, while the copies made by
    // dup2 on 1 and 2 lack the flag and stay open.
    const int e = erro.empty() ? -1 : open(erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (o < 0 || (!erro.empty() && e < 0)) {
        porque = "cannot write " + (o < 0 ? saida : erro) + ": " + std::strerror(errno);
        if (o >= 0) close(o);
        return;
    }
    pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        // A folder that cannot be entered shows up as a program that ended with status 127, not as
        // a failed start in porque.
        if (in < 0 || (!dir.empty() && chdir(dir.c_str()) != 0)) _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        // Copying o shares its file offset, so the two outputs follow one another in the order
        // written instead of overwriting each other.
        dup2(e >= 0 ? e : o, 2);
        x.roda();
    }
    if (pid > 0) setpgid(pid, pid);
    else porque = std::string("fork: ") + std::strerror(errno);
    close(o);
    if (e >= 0) close(e);
}

Fundo::~Fundo() {
    // A program that has ended may have left a server to others (Wine's):
    // only a running one takes its group with it.
    if (!espera(0)) mata();
    std::error_code ec;
    if (!proprio_.empty()) std::filesystem::remove_all(proprio_, ec);
}

bool Fundo::espera(double limite_s) {
    // waitpid can collect a child just once, so the status is kept and later calls answer from it.
    if (status >= 0) return true;
    if (pid <= 0) return false;
    return processo::espera(
        [&] {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) != pid) return false;
            status = status_de(st);
            return true;
        },
        limite_s);
}

// Not a pure query: when the program has ended, this also collects it and fills in status.
bool Fundo::vivo() { return pid > 0 && !espera(0); }

void Fundo::mata() {
    // With pid 0, kill(-pid) would signal the test's own group, so a program that did not start is
    // left out here.
    if (pid <= 0) return;
    // The group's id is not given to another process while any member of
    // the group lives, so this reaches only what it started.
    kill(-pid, SIGKILL);
    // A known status means the child was already collected, and there is nothing left to wait for.
    if (status < 0) {
        int st = 0;
        if (waitpid(pid, &st, 0) == pid) status = status_de(st);
    }
}

std::string Fundo::saida_escrita() const { return le_arquivo(saida); }

std::string Fundo::erro_escrito() const { return erro.empty() ? "" : le_arquivo(erro); }

Resultado Fundo::resultado() {
    Resultado r;
    // Refreshes the status without waiting. For a program still running the status stays negative,
    // and the files give the output so far.
    espera(0);
    r.status = status;
    r.saida = saida_escrita();
    r.erro = erro_escrito();
    return r;
}

std::string Fundo::relato() {
    if (pid <= 0) return "it did not start: " + porque + "\n";
    return descreve(resultado());
}

namespace {

// Calls visita with every process's pid.
void processos(const std::function<void(pid_t)>& visita) {
    DIR* d = opendir("/proc");
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        const std::string nome = e->d_name;
        // Processes appear in /proc as folders with purely numeric names; other entries are passed
        // over.
        if (nome.empty() || nome.find_first_not_of("0123456789") != std::string::npos) continue;
        visita(static_cast<pid_t>(std::atoi(nome.c_str())));
    }
    closedir(d);
}

}  // namespace

std::vector<pid_t> com_ambiente(const std::string& entrada) {
    std::vector<pid_t> v;
    processos([&](pid_t pid) {
        // The entries are separated by zero bytes. A process that has gone, or whose environment
        // may not be read, gives an empty text and so no match.
        const std::string env = le_arquivo("/proc/" + std::to_string(pid) + "/environ");
        bool tem = false;
        for (size_t i = 0; i < env.size() && !tem;) {
            const size_t f = env.find('\0', i);
            // Compares the whole entry, so "A=1" matches neither "A=12" nor "XA=1".
            tem = env.compare(i, (f == std::string::npos ? env.size() : f) - i, entrada) == 0;
            i = f == std::string::npos ? env.size() : f + 1;
        }
        // Leaves out a process that ended meanwhile or is a zombie.
        if (tem && vivo(pid)) v.push_back(pid);
    });
    return v;
}

std::vector<pid_t> do_grupo(pid_t g) {
    std::vector<pid_t> v;
    processos([&](pid_t pid) {
        // /proc/<pid>/stat: pid (comm) state ppid pgrp session ...; comm may
        // hold spaces and parentheses, so read from the last ')'.
        std::string st = le_arquivo("/proc/" + std::to_string(pid) + "/stat");
        const auto fecha = st.rfind(')');
        // The process ended between the listing and the read.
        if (fecha == std::string::npos) return;
        std::istringstream campos(st.substr(fecha + 1));
        char estado = 0;
        long ppid = 0, pgrp = 0, sessao = 0;
        campos >> estado >> ppid >> pgrp >> sessao;
        // The session is compared too, which finds a process that moved to another group but
        // stayed in the session g started.
        if (pgrp == g || sessao == g) v.push_back(pid);
    });
    return v;
}

Terminal em_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     double limite_s) {
    Terminal t;
    int mestre = -1, escravo = -1;
    winsize ws{24, 80, 0, 0};
    if (openpty(&mestre, &escravo, nullptr, nullptr, &ws) != 0) return t;
    termios antes{}, depois{};
    winsize ws_antes{}, ws_depois{};
    // Taken before the fork, so the comparison at the end covers whatever the program changes.
    tcgetattr(escravo, &antes);
    ioctl(escravo, TIOCGWINSZ, &ws_antes);
    Exec x(argv, env);
    const pid_t pid = fork();
    if (pid == 0) {
        close(mestre);
        // The new session takes the child's pid as its id and its group's id. TIOCSCTTY needs a
        // session leader, and the later kill(-pid) and do_grupo(pid) depend on those ids.
        setsid();
        ioctl(escravo, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; fd++) dup2(escravo, fd);
        if (escravo > 2) close(escravo);
        x.roda();
    }
    // The slave stays open here, so the master reads until the program ends
    // and then whatever is left, never an end of file.
    auto le = [&](int ms) {
        pollfd p{mestre, POLLIN, 0};
        // Goes on until the terminal has been quiet for ms, so it both drains the output, which
        // could otherwise block the program, and paces the loop below.
        while (poll(&p, 1, ms) > 0) {
            char buf[4096];
            const ssize_t n = read(mestre, buf, sizeof buf);
            if (n <= 0) break;
            t.escrito.append(buf, static_cast<size_t>(n));
        }
    };
    const auto fim = Relogio::now() + std::chrono::duration<double>(limite_s);
    int st = 0;
    for (;;) {
        le(20);
        if (waitpid(pid, &st, WNOHANG) == pid) break;
        if (Relogio::now() > fim) {
            kill(-pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
    }
    // Picks up what was written between the last read and the end of the program.
    le(200);
    t.status = status_de(st);
    tcgetattr(escravo, &depois);
    ioctl(escravo, TIOCGWINSZ, &ws_depois);
    t.termios_igual = mesmo_termios(antes, depois);
    t.tamanho_igual = std::memcmp(&ws_antes, &ws_depois, sizeof ws_antes) == 0;
    // Recorded before the kill below, so the caller learns which processes outlived the program.
    t.restos = do_grupo(pid);
    for (pid_t r : t.restos) kill(r, SIGKILL);
    close(escravo);
    close(mestre);
    return t;
}

bool vivo(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linha;
    // A process without a stat file has ended; a zombie still has one, hence the state check
    // below.
    if (pid <= 0 || !std::getline(stat, linha)) return false;
    // The state follows the command name in parentheses.
    const auto fecha = linha.rfind(')');
    return fecha != std::string::npos && fecha + 2 < linha.size() && linha[fecha + 2] != 'Z';
}

/* ---- A private X server -------------------------------------------------- */

Xvfb::Xvfb(int largura, int altura) {
    int fd[2];
    if (pipe(fd) != 0) {
        porque = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Its own messages go to a file, for the reason when it does not start.
    std::string log = "/tmp/gui-xvfb-XXXXXX";
    const int saida = mkstemp(log.data());
    pid = fork();
    if (pid == 0) {
        close(fd[0]);
        // Without a log file the server keeps the test's own outputs and still runs.
        if (saida >= 0) {
            dup2(saida, 1);
            dup2(saida, 2);
        }
        // Width, height and depth as Xvfb expects them: 800 by 600 gives "800x600x24".
        std::string tela = std::to_string(largura) + "x" + std::to_string(altura) + "x24";
        // With -displayfd the server chooses a free display number itself and writes it to this
        // descriptor, so test runs side by side do not compete for one.
        std::string dfd = std::to_string(fd[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", dfd.c_str(), "-screen", "0", tela.c_str(),
               "-nolisten", "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once this copy is closed, a server that dies early gives an end of file, which ends the loop
    // below at once instead of at the limit.
    close(fd[1]);
    if (saida >= 0) close(saida);
    // The number comes once the server listens; a loaded machine can take long.
    std::string num;
    char c;
    pollfd p = {fd[0], POLLIN, 0};
    const auto inicio = Relogio::now();
    // Reads one byte at a time up to the newline. The limit applies to the wait for each byte, not
    // to the whole number.
    while (poll(&p, 1, static_cast<int>(LIMITE_XVFB_S * 1000)) > 0 && read(fd[0], &c, 1) == 1 && c != '\n')
        num += c;
    close(fd[0]);
    if (!num.empty()) {
        display = ":" + num;
    } else {
        int st = 0;
        const bool acabou = pid > 0 && waitpid(pid, &st, WNOHANG) == pid;
        porque = "Xvfb gave no display number after " + std::to_string(desde(inicio)) + " s; " +
                 (acabou ? "it ended with status " + std::to_string(status_de(st))
                         : std::string("it is still running")) +
                 ". It printed:\n" + le_arquivo(log);
        // The child has been collected, so its pid must not be signalled or waited for again by
        // the destructor.
        if (acabou) pid = -1;
    }
    // The log is removed in both cases, since on failure its text is already in porque.
    if (saida >= 0) unlink(log.c_str());
}

Xvfb::~Xvfb() {
    if (pid > 0) {
        // SIGTERM, unlike SIGKILL, lets the server remove its lock and socket files. The wait then
        // collects it, so no zombie stays behind.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace processo
