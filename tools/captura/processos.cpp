// processos.cpp -- nothing gui-captura starts outlives it: Xvfb and the
// game die with it (PR_SET_PDEATHSIG); the game runs in a process group of
// its own that is killed whole at the end of every run, with every process
// that carries the run's mark in its environment and every orphan handed to
// the tool (a child subreaper), so a child that left the group goes too; a
// small guard process does the same, and removes Xvfb's socket and the
// run's private folder, should the tool itself be killed outright.
#include "estado.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace corrida {

namespace {

// The run's mark in the environment of the game and all it starts.
constexpr const char* MARCA = "GUI_CAPTURA_CORRIDA";
constexpr int RODADAS_MAX = 200;  // rounds of ending what carries the mark

// A process's parent and state from /proc; false once it has gone.
bool estado(pid_t pid, pid_t* pai, char* st) {
    char caminho[64], b[512];
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/stat", static_cast<long>(pid));
    const int fd = open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = read(fd, b, sizeof b - 1);
    close(fd);
    if (n <= 0) return false;
    b[n] = '\0';
    const char* p = std::strrchr(b, ')');  // the command may hold spaces and parentheses
    long pp = 0;
    if (p == nullptr || std::sscanf(p + 1, " %c %ld", st, &pp) != 2) return false;
    *pai = static_cast<pid_t>(pp);
    return true;
}

// Whether the process's environment holds the run's mark.
bool marcado(Corrida& k, pid_t pid) {
    char caminho[64];
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/environ", static_cast<long>(pid));
    const int fd = open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t m = std::strlen(k.marca);
    std::string e;
    char b[8192];
    for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;) e.append(b, static_cast<size_t>(n));
    close(fd);
    for (size_t i = 0; i < e.size();) {
        const size_t fim = e.find('\0', i);
        const size_t tam = (fim == std::string::npos ? e.size() : fim) - i;
        if (tam == m && e.compare(i, tam, k.marca) == 0) return true;
        i += tam + 1;
    }
    return false;
}

// The guard: waits on a pipe from the tool. The tool tells it the game's
// process group and Xvfb's pid; at the end of the pipe without "done" the
// tool was killed, and the guard ends them.
void inicia_guarda(Corrida& k) {
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) return;
    k.pid_guarda = fork();
    if (k.pid_guarda != 0) {
        close(fd[0]);
        k.guarda = k.pid_guarda > 0 ? fd[1] : -1;
        if (k.pid_guarda < 0) close(fd[1]);
        return;
    }
    // A group of its own: whoever ends the tool's whole group (a job
    // runner, a shell) must not end the guard before it has done its work.
    setpgid(0, 0);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_IGN);
    close(fd[1]);
    // Nothing else of the tool's stays open in it, not even the caller's
    // pipes on its standard output.
    const int nulo = open("/dev/null", O_RDWR);
    for (int f = 0; f < 3; f++) dup2(nulo, f);
    for (int f = 3; f < 1024; f++)
        if (f != fd[0]) close(f);
    long grupo = 0, xvfb = 0, num = -1;
    unsigned long ino = 0;
    std::string linha;
    for (char c = 0;;) {
        const ssize_t n = read(fd[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) break;
        if (c != '\n') {
            linha += c;
            continue;
        }
        if (linha == "done") _exit(0);
        if (linha.size() > 2 && linha[0] == 'g') grupo = std::atol(linha.c_str() + 2);
        if (linha.size() > 2 && linha[0] == 'x') xvfb = std::atol(linha.c_str() + 2);
        if (linha.size() > 2 && linha[0] == 'n') num = std::atol(linha.c_str() + 2);
        if (linha.size() > 2 && linha[0] == 's') ino = std::strtoul(linha.c_str() + 2, nullptr, 10);
        linha.clear();
    }
    if (grupo > 1) kill(static_cast<pid_t>(-grupo), SIGKILL);
    mata_marcados(k, false);
    // SIGTERM first: Xvfb removes its socket itself; what it leaves is
    // removed here once it has gone.
    if (xvfb > 1) {
        kill(static_cast<pid_t>(xvfb), SIGTERM);
        pid_t pai = 0;
        char st = 0;
        const double fim = agora_s() + FIM_S / 2;
        while (estado(static_cast<pid_t>(xvfb), &pai, &st) && st != 'Z' && agora_s() < fim)
            std::this_thread::sleep_for(std::chrono::milliseconds(ESPIA_MS));
        kill(static_cast<pid_t>(xvfb), SIGKILL);
        while (estado(static_cast<pid_t>(xvfb), &pai, &st) && st != 'Z' && agora_s() < fim + FIM_S / 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(ESPIA_MS));
        limpa_x(num, xvfb, ino);
    }
    limpa_temporario(k);
    _exit(0);
}

}  // namespace

double agora_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool espera_fim(pid_t pid, double limite_s, int* st) {
    const double fim = agora_s() + limite_s;
    for (;;) {
        const pid_t r = waitpid(pid, st, WNOHANG);
        if (r == pid || r < 0) return true;
        if (agora_s() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void morre_com_o_pai(pid_t pai, int sinal) {
    prctl(PR_SET_PDEATHSIG, sinal);
    if (getppid() != pai) _exit(127);
}

void limpa_temporario(Corrida& k) {
    if (k.temporario[0] == '\0') return;
    const int d = open(k.temporario, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        char buf[4096];
        for (;;) {
            const long n = syscall(SYS_getdents64, d, buf, sizeof buf);
            if (n <= 0) break;
            for (long i = 0; i < n;) {
                const dirent64* e = reinterpret_cast<const dirent64*>(buf + i);
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    unlinkat(d, e->d_name, 0);
                i += e->d_reclen;
            }
        }
        close(d);
    }
    rmdir(k.temporario);
}

bool mata_marcados(Corrida& k, bool na_ferramenta) {
    if (k.marca[0] == '\0') return true;
    const pid_t eu = getpid();
    for (int rodada = 0; rodada < RODADAS_MAX; rodada++) {
        bool algum = false;
        DIR* d = opendir("/proc");
        if (d == nullptr) return false;
        while (const dirent* e = readdir(d)) {
            char* fim = nullptr;
            const long n = std::strtol(e->d_name, &fim, 10);
            if (*fim != '\0' || n <= 1) continue;
            const pid_t pid = static_cast<pid_t>(n);
            pid_t pai = 0;
            char st = 0;
            if (pid == eu || pid == k.pid_xvfb || pid == k.pid_guarda || !estado(pid, &pai, &st)) continue;
            const bool filho = na_ferramenta && pai == eu;
            if (filho && st == 'Z') {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid && pid == k.pid_jogo) {
                    k.jogo_acabou = true;
                    k.status_jogo = status;
                }
                continue;
            }
            if (st == 'Z') continue;
            if (filho || marcado(k, pid)) {
                kill(pid, SIGKILL);
                algum = true;
            }
        }
        closedir(d);
        if (!algum) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void marca_e_guarda(Corrida& k) {
    unsigned char r[8] = {};
    if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) std::memcpy(r, &k, std::min(sizeof r, sizeof &k));
    std::snprintf(k.marca, sizeof k.marca, "%s=%ld-%02x%02x%02x%02x%02x%02x%02x%02x", MARCA,
                  static_cast<long>(getpid()), r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    // Orphans of the game come to the tool, which ends them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    inicia_guarda(k);
}

void diz_ao_guarda(Corrida& k, const std::string& linha) {
    if (k.guarda < 0) return;
    const std::string s = linha + "\n";
    if (write(k.guarda, s.data(), s.size()) != static_cast<ssize_t>(s.size())) {
        close(k.guarda);
        k.guarda = -1;
    }
}

void encerra_filhos() {
    Corrida* c = corrente;
    if (c == nullptr) return;
    Corrida& k = *c;
    if (k.pid_jogo > 1) {
        kill(-k.pid_jogo, SIGKILL);
        kill(k.pid_jogo, SIGKILL);
    }
    if (k.pid_xvfb > 1) kill(k.pid_xvfb, SIGTERM);
    limpa_temporario(k);
}

}  // namespace corrida
