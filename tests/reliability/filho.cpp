/*
 * Runs programs under test as background children, each leading its own process group with its
 * output in files, and inspects what they leave behind. A caller starts a child, then polls it for
 * an exit status or kills its whole group; the group id equals the child's pid, so that pid also
 * serves to look up the group's processes in /proc. Screen capture and xdotool calls go through
 * processo::executa instead, which returns their result directly.
 */
#include "filho.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "processo.h"

namespace filho {

Filho inicia(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& prefixo) {
    Filho f;
    f.saida = prefixo + ".out";
    f.erro = prefixo + ".err";
    std::vector<std::string> envs(env);
    pid_t pid = fork();
    if (pid == 0) {
        // Parent and child both set the group, so it exists whichever runs first after the fork;
        // otherwise an early kill of the group could find none.
        setpgid(0, 0);
        for (const auto& s : envs) putenv(strdup(s.c_str()));
        int in = open("/dev/null", O_RDONLY);
        int out = open(f.saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(f.erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> cargv;
        for (const auto& s : argv) cargv.push_back(const_cast<char*>(s.c_str()));
        cargv.push_back(nullptr);
        execvp(cargv[0], cargv.data());
        // Reached only when execvp fails; _exit skips the stdio buffers and exit handlers copied
        // from the parent.
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    f.pid = pid;
    return f;
}

// Polls every 20 ms and reaps the child once it ends. Death by signal gives 128 plus the signal
// number, so SIGKILL (9) gives 137; running out of time gives -1 and leaves the child running.
int espera(const Filho& f, double limite_s) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(limite_s);
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(f.pid, &st, WNOHANG);
        if (r == f.pid) {
            if (WIFEXITED(st)) return WEXITSTATUS(st);
            if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
        }
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() >= fim) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void mata(const Filho& f) {
    // Negating 0 or -1 would aim the signal at the caller's own group or at process 1.
    if (f.pid <= 0) return;
    kill(-f.pid, SIGKILL);
    waitpid(f.pid, nullptr, 0);
}

std::string le_arquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<pid_t> do_grupo(pid_t g) {
    std::vector<pid_t> v;
    DIR* d = opendir("/proc");
    if (d == nullptr) return v;
    while (dirent* e = readdir(d)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        // Names that are not numbers, such as "self", become 0 here.
        if (pid <= 0) continue;
        // /proc/<pid>/stat: pid (comm) state ppid pgrp session ...; comm may
        // hold spaces and parentheses, so read from the last ')'.
        std::string st = le_arquivo("/proc/" + std::string(e->d_name) + "/stat");
        const auto fecha = st.rfind(')');
        // A process that ended since readdir yields an empty string and is skipped.
        if (fecha == std::string::npos) continue;
        std::istringstream campos(st.substr(fecha + 1));
        char estado = 0;
        long ppid = 0, pgrp = 0, sessao = 0;
        campos >> estado >> ppid >> pgrp >> sessao;
        if (pgrp == g || sessao == g) v.push_back(pid);
    }
    closedir(d);
    return v;
}

bool Imagem::caixa(unsigned char r, unsigned char g, unsigned char b, int* x0, int* y0, int* x1,
                   int* y1) const {
    *x0 = *y0 = *x1 = *y1 = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            if (p[0] != r || p[1] != g || p[2] != b) continue;
            // -1 means no match yet. Rows are scanned downwards, so the first match fixes y0 and
            // the latest sets y1, while x0 and x1 need comparing on each match.
            if (*x0 < 0 || x < *x0) *x0 = x;
            if (*y0 < 0) *y0 = y;
            if (x > *x1) *x1 = x;
            *y1 = y;
        }
    return *x0 >= 0;
}

// ImageMagick's import writes the root window as a binary PPM (P6), 8 bits
// a channel.
Imagem captura(const std::string& display) {
    Imagem img;
    auto r = processo::executa({"/usr/bin/import", "-display", display, "-window", "root",
                                "-depth", "8", "ppm:-"}, {}, 30);
    if (r.status != 0) return img;
    std::istringstream in(r.saida);
    std::string magia;
    int max = 0;
    in >> magia >> img.w >> img.h >> max;
    // Drops exactly one whitespace byte after the header; skipping more could eat pixels whose
    // values look like whitespace.
    in.get();
    if (magia != "P6" || max != 255 || img.w <= 0 || img.h <= 0) return Imagem{};
    img.rgb.resize(static_cast<size_t>(img.w) * img.h * 3);
    in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    if (in.gcount() != static_cast<std::streamsize>(img.rgb.size())) return Imagem{};
    return img;
}

bool xdotool(const std::string& display, const std::vector<std::string>& args, double limite_s) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return processo::executa(argv, {"DISPLAY=" + display}, limite_s).status == 0;
}

}  // namespace filho
