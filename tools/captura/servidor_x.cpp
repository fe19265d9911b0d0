// servidor_x.cpp -- gui-captura's X server: a private Xvfb that only the
// tool and the game can reach (a cookie of the run's own), its errors kept
// for the message, its end noticed, and what it leaves behind removed.
#include "estado.h"

#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

constexpr const char* COOKIE = "MIT-MAGIC-COOKIE-1";
constexpr size_t COOKIE_BYTES = 16;

// The path of the private display's socket.
void caminho_socket_x(long num, char* b, size_t n) {
    std::snprintf(b, n, "/tmp/.X11-unix/X%ld", num);
}

// An X error other than BadWindow (a window destroyed while being looked
// at: SDL replaces its first one) is kept for the message; Xlib's default
// would exit(1) with Xvfb and the game left running.
int ao_erro_x(Display* d, XErrorEvent* e) {
    Corrida* c = corrente;
    if (c == nullptr) return 0;
    Corrida& k = *c;
    if (e->error_code == BadWindow || k.erro_x[0] != '\0') return 0;
    char texto[256] = "", pedido[64], nome[256] = "";
    XGetErrorText(d, e->error_code, texto, sizeof texto);
    std::snprintf(pedido, sizeof pedido, "%d", e->request_code);
    XGetErrorDatabaseText(d, "XRequest", pedido, pedido, nome, sizeof nome);
    std::snprintf(k.erro_x, sizeof k.erro_x, "X error %s, request %s", texto, nome);
    return 0;
}

// The X server gone: Xlib exits after this returns, so it ends here.
int ao_fim_do_x(Display*) {
    Corrida* c = corrente;
    if (c == nullptr) std::exit(FALHA);
    Corrida& k = *c;
    k.dpy = nullptr;
    falha(k, "the connection to the X server broke: it ended or was killed during the run");
}

// The run's own X authority file: one random cookie, for any display
// number, in the private folder. Only the tool and the game know it.
bool escreve_autoridade(const std::string& caminho) {
    unsigned char c[COOKIE_BYTES];
    if (getrandom(c, sizeof c, 0) != static_cast<ssize_t>(sizeof c)) return false;
    std::string e;
    auto campo = [&](const void* b, size_t n) {
        e += static_cast<char>(n >> 8);
        e += static_cast<char>(n & 0xff);
        e.append(static_cast<const char*>(b), n);
    };
    e += "\xff\xff";  // FamilyWild: any address
    campo("", 0);      // address
    campo("", 0);      // display number: any
    campo(COOKIE, std::strlen(COOKIE));
    campo(c, sizeof c);
    const int fd = open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write(fd, e.data(), e.size()) == static_cast<ssize_t>(e.size());
    return close(fd) == 0 && ok;
}

}  // namespace

void trata_erros_x() {
    XSetErrorHandler(ao_erro_x);
    XSetIOErrorHandler(ao_fim_do_x);
}

void limpa_x(long num, long pid, unsigned long ino) {
    if (num < 0 || pid <= 1) return;
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    caminho_socket_x(num, a.sun_path, sizeof a.sun_path);
    struct stat st;
    if (ino != 0 && lstat(a.sun_path, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == ino) {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno == ECONNREFUSED)
            unlink(a.sun_path);
        if (s >= 0) close(s);
    }
    char trava[64], b[32] = "";
    std::snprintf(trava, sizeof trava, "/tmp/.X%ld-lock", num);
    const int fd = open(trava, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    const ssize_t n = read(fd, b, sizeof b - 1);
    close(fd);
    if (n > 0 && std::atol(b) == pid) unlink(trava);
}

bool inicia_xvfb(Corrida& k) {
    const std::string autoridade = std::string(k.temporario) + "/xauthority";
    if (!escreve_autoridade(autoridade)) {
        std::fprintf(stderr, "gui-captura: cannot write the X server's cookie %s: %s\n", autoridade.c_str(),
                     std::strerror(errno));
        return false;
    }
    setenv("XAUTHORITY", autoridade.c_str(), 1);
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) return false;
    // Xvfb's messages go to a file without a name in the private folder,
    // read back only when it fails.
    const int log = open(k.temporario, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const pid_t pai = getpid();
    k.pid_xvfb = fork();
    if (k.pid_xvfb == 0) {
        morre_com_o_pai(pai, SIGTERM);
        const int nulo = open("/dev/null", O_RDWR);
        dup2(nulo, 0);
        dup2(log >= 0 ? log : nulo, 1);
        dup2(log >= 0 ? log : nulo, 2);
        const int escrita = dup(fd[1]);  // without close-on-exec
        const std::string tela = std::to_string(k.op->tela_w) + "x" + std::to_string(k.op->tela_h) + "x24";
        const std::string dfd = std::to_string(escrita);
        execlp("Xvfb", "Xvfb", "-displayfd", dfd.c_str(), "-auth", autoridade.c_str(), "-screen", "0",
               tela.c_str(), "-nolisten", "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
        std::fprintf(stderr, "cannot run Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(fd[1]);
    if (k.pid_xvfb > 0) diz_ao_guarda(k, "x " + std::to_string(k.pid_xvfb));
    std::string num;
    const double fim = agora_s() + k.op->limite_s;
    for (char c = 0; k.pid_xvfb > 0 && agora_s() < fim;) {
        pollfd p = {fd[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        if (read(fd[0], &c, 1) != 1 || c == '\n') break;
        num += c;
    }
    close(fd[0]);
    if (num.empty()) {
        std::string msg;
        if (log >= 0) {
            char buf[4096];
            const ssize_t n = pread(log, buf, sizeof buf - 1, 0);
            if (n > 0) msg.assign(buf, static_cast<size_t>(n));
        }
        int st = 0;
        const bool acabou = k.pid_xvfb > 0 && waitpid(k.pid_xvfb, &st, WNOHANG) == k.pid_xvfb;
        if (acabou) k.pid_xvfb = -1;
        const std::string porque = k.pid_xvfb < 0 && !acabou ? "cannot fork"
                                     : acabou && WIFEXITED(st) && WEXITSTATUS(st) == 127
                                         ? "it is not installed (the xvfb package)"
                                     : acabou ? "it ended with " + status_texto(st)
                                              : "no display number within " + segundos(k.op->limite_s);
        std::fprintf(stderr, "gui-captura: Xvfb did not start: %s\n%s", porque.c_str(), msg.c_str());
        if (log >= 0) close(log);
        return false;
    }
    if (log >= 0) close(log);
    k.num_x = std::atol(num.c_str());
    diz_ao_guarda(k, "n " + num);
    char sock[64];
    caminho_socket_x(k.num_x, sock, sizeof sock);
    struct stat st_sock;
    if (lstat(sock, &st_sock) == 0 && S_ISSOCK(st_sock.st_mode)) {
        k.ino_x = st_sock.st_ino;
        diz_ao_guarda(k, "s " + std::to_string(k.ino_x));
    }
    const std::string display = ":" + num;
    trata_erros_x();
    k.dpy = XOpenDisplay(display.c_str());
    if (k.dpy == nullptr) {
        std::fprintf(stderr, "gui-captura: cannot open the private display %s\n", display.c_str());
        return false;
    }
    int ev, er, maior, menor;
    if (!XTestQueryExtension(k.dpy, &ev, &er, &maior, &menor)) {
        std::fprintf(stderr, "gui-captura: the X server has no XTEST extension\n");
        return false;
    }
    XAutoRepeatOff(k.dpy);  // a held key gives one press, whatever the run's pace
    XSync(k.dpy, False);
    if (k.erro_x[0] != '\0') {
        std::fprintf(stderr, "gui-captura: the X server failed: %s\n", k.erro_x);
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

void encerra_xvfb(Corrida& k) {
    if (k.dpy != nullptr) {
        if (k.pid_xvfb > 0) XAutoRepeatOn(k.dpy);
        XCloseDisplay(k.dpy);
        k.dpy = nullptr;
    }
    if (k.pid_xvfb <= 1) return;
    kill(k.pid_xvfb, SIGTERM);
    int st = 0;
    if (!espera_fim(k.pid_xvfb, FIM_S, &st)) {
        kill(k.pid_xvfb, SIGKILL);
        espera_fim(k.pid_xvfb, FIM_S, &st);
    }
    limpa_x(k.num_x, k.pid_xvfb, k.ino_x);
    k.pid_xvfb = -1;
}

void confere_x(Corrida& k) {
    if (k.erro_x[0] != '\0') falha(k, std::string(k.erro_x) + " (the game's window changed or went during the run?)");
}

void confere_xvfb(Corrida& k) {
    int st = 0;
    if (k.pid_xvfb > 0 && waitpid(k.pid_xvfb, &st, WNOHANG) == k.pid_xvfb) {
        limpa_x(k.num_x, k.pid_xvfb, k.ino_x);
        k.pid_xvfb = -1;
        k.dpy = nullptr;  // its connection is gone with it
        falha(k, "the X server ended during the run (" + status_texto(st) + ")");
    }
}

void dorme_ate(Corrida& k, double t) {
    for (double falta = t - agora_s(); falta > 0; falta = t - agora_s()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(falta, ESPIA_MS / 1000.0)));
        confere_xvfb(k);
    }
}

}  // namespace corrida
