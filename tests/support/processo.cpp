#include "processo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

extern char** environ;

namespace processo {

std::vector<std::string> ambiente(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> m;
    for (char** e = environ; *e; e++) {
        std::string s = *e;
        auto eq = s.find('=');
        m[s.substr(0, eq)] = s;
    }
    for (const auto& s : extra) {
        auto eq = s.find('=');
        std::string k = s.substr(0, eq);
        if (eq + 1 == s.size() && eq != std::string::npos)
            m.erase(k);
        else
            m[k] = s;
    }
    std::vector<std::string> v;
    for (auto& [k, s] : m) v.push_back(s);
    return v;
}

bool vivo(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linha;
    if (pid <= 0 || !std::getline(stat, linha)) return false;
    // The state follows the command name in parentheses.
    const auto fecha = linha.rfind(')');
    return fecha != std::string::npos && fecha + 2 < linha.size() && linha[fecha + 2] != 'Z';
}

Temporario::Temporario(const std::string& nome) {
    std::string modelo = "/tmp/gui-" + nome + "-XXXXXX";
    if (mkdtemp(modelo.data())) dir = modelo;
}

Temporario::~Temporario() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

Resultado executa(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  double limite_s) {
    Resultado res;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return res;
    auto envs = ambiente(env);
    std::vector<char*> cargv, cenv;
    for (auto& s : argv) cargv.push_back(const_cast<char*>(s.c_str()));
    cargv.push_back(nullptr);
    for (auto& s : envs) cenv.push_back(const_cast<char*>(s.c_str()));
    cenv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(limite_s);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int abertos = 2;
    while (abertos > 0) {
        auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                         fim - std::chrono::steady_clock::now()).count();
        if (resta <= 0) {
            res.expirou = true;
            kill(-pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(resta)) <= 0) continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                abertos--;
            } else {
                (i == 0 ? res.saida : res.erro).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st))
        res.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        res.status = 128 + WTERMSIG(st);
    return res;
}

std::string programa(const std::string& nome) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string eu(buf, n > 0 ? static_cast<size_t>(n) : 0);
    // Test programs live in build/tests/<area>/; look beside them, then up.
    std::string dir = eu.substr(0, eu.rfind('/'));
    for (int i = 0; i < 4; i++) {
        std::string p = dir + "/" + nome;
        if (access(p.c_str(), X_OK) == 0) return p;
        dir = dir.substr(0, dir.rfind('/'));
    }
    return nome;
}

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
        if (saida >= 0) {
            dup2(saida, 1);
            dup2(saida, 2);
        }
        std::string tela = std::to_string(largura) + "x" + std::to_string(altura) + "x24";
        std::string dfd = std::to_string(fd[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", dfd.c_str(), "-screen", "0", tela.c_str(),
               "-nolisten", "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd[1]);
    if (saida >= 0) close(saida);
    // The number comes once the server listens; a loaded machine can take long.
    std::string num;
    char c;
    pollfd p = {fd[0], POLLIN, 0};
    const auto inicio = std::chrono::steady_clock::now();
    while (poll(&p, 1, static_cast<int>(LIMITE_XVFB_S * 1000)) > 0 && read(fd[0], &c, 1) == 1 && c != '\n')
        num += c;
    close(fd[0]);
    if (!num.empty()) {
        display = ":" + num;
    } else {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        int st = 0;
        const bool acabou = pid > 0 && waitpid(pid, &st, WNOHANG) == pid;
        porque = "Xvfb gave no display number after " + std::to_string(s) + " s; " +
                 (acabou ? "it ended with status " + std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st))
                         : std::string("it is still running")) +
                 ". It printed:\n";
        std::ifstream f(log);
        porque += std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        if (acabou) pid = -1;
    }
    if (saida >= 0) unlink(log.c_str());
}

Xvfb::~Xvfb() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace processo
