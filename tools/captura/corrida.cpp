// corrida.cpp -- gui-captura's run: processes, Xvfb, the game, its window,
// XTest, the fixed clock's socket and the loop over the timeline.
//
// Nothing it starts outlives it: Xvfb and the game die with it
// (PR_SET_PDEATHSIG); the game runs in a process group of its own that is
// killed whole at the end of every run, with every process that carries
// the run's mark in its environment and every orphan handed to the tool
// (a child subreaper), so a child that left the group goes too; a small
// guard process does the same, and removes Xvfb's socket and the run's
// private folder, should the tool itself be killed outright.
//
// Everything is written into the run's private folder inside the output
// folder first and renamed into place when whole: nothing is written
// through a link already there, and a failed run leaves no half file.
#include "corrida.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "gif.h"
#include "imagem.h"
#include "protocolo_pad.h"
#include "protocolo_relogio.h"
#include "wav.h"

#ifndef RELOGIO_RELATIVO
#define RELOGIO_RELATIVO "../lib/gui"
#endif

namespace corrida {

const Padrao AMBIENTE_PADRAO[2] = {
    // The game's own launcher setting, read from cmake/packaging/ambiente.sh
    // by the build.
    {"LP_NUM_THREADS", LP_NUM_THREADS_PADRAO},
    // Mesa would otherwise keep a shader cache under $HOME.
    {"MESA_SHADER_CACHE_DISABLE", "true"},
};

namespace {

using imagem::Imagem;
using roteiro::Evento;
using roteiro::Tipo;

constexpr const char* RELOGIO_SO = "gui-relogio.so";  // the fixed clock, preloaded
constexpr const char* PAD_SO = "gui-pad.so";          // the game controllers, preloaded
// Real clock: a window is the game's once it has stayed viewable this long,
// seconds. SDL shows a first window, then replaces it for an OpenGL renderer.
constexpr double ESTAVEL_S = 1.0;
constexpr double FIM_S = 10;        // wait for the game to end after SIGTERM
constexpr int ESPIA_MS = 20;        // polling step while waiting
constexpr size_t GIF_BYTES_MAX = size_t{256} << 20;  // a GIF beyond this ends the run
// The disk audio driver and the fixed clock write what the framework opens:
// S16LE stereo 44100 Hz.
constexpr int AUDIO_FREQ = 44100, AUDIO_CANAIS = 2;
constexpr int AUDIO_BYTES = AUDIO_CANAIS * wav::BITS / 8;  // per sample frame
constexpr size_t COPIA_BYTES = size_t{1} << 20;   // audio copied at once
constexpr off_t RELATO_BYTES = 64 << 10;          // the game's output read for a message
constexpr int RELATO_LINHAS = 30;
// The run's mark in the environment of the game and all it starts.
constexpr const char* MARCA = "GUI_CAPTURA_CORRIDA";
constexpr int RODADAS_MAX = 200;   // rounds of ending what carries the mark
constexpr const char* COOKIE = "MIT-MAGIC-COOKIE-1";
constexpr size_t COOKIE_BYTES = 16;

struct Janela {
    Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// A window as the walk meets it: its _NET_WM_PID (-1 without one) and its
// attributes (lida false when they could not be read: it has gone).
struct JanelaX {
    Window id = 0;
    long pid = -1;
    bool lida = false;
    XWindowAttributes a = {};
};

// What the walk does after a window: go into the windows below it or not.
enum class Passo { DESCE, PULA };

// Every window below w down to niveis levels, each handed to visita(j,
// nivel) before those below it (nivel 0: w's children).
void percorre_janelas(Display* d, Window w, int niveis, const std::function<Passo(const JanelaX&, int)>& visita,
                      int nivel = 0) {
    Window raiz, pai, *filhos = nullptr;
    unsigned n = 0;
    if (nivel >= niveis || !XQueryTree(d, w, &raiz, &pai, &filhos, &n)) return;
    const Atom net_pid = XInternAtom(d, "_NET_WM_PID", False);
    for (unsigned i = 0; i < n; i++) {
        JanelaX j;
        j.id = filhos[i];
        Atom tipo;
        int formato;
        unsigned long ni, resta;
        unsigned char* dados = nullptr;
        if (XGetWindowProperty(d, j.id, net_pid, 0, 1, False, XA_CARDINAL, &tipo, &formato, &ni, &resta, &dados) ==
                Success && dados != nullptr) {
            if (ni == 1) j.pid = *reinterpret_cast<long*>(dados);
            XFree(dados);
        }
        j.lida = XGetWindowAttributes(d, j.id, &j.a) != 0;
        if (visita(j, nivel) == Passo::DESCE) percorre_janelas(d, j.id, niveis, visita, nivel + 1);
    }
    if (filhos) XFree(filhos);
}

// ---- Module state -------------------------------------------------------

const Opcoes* op = nullptr;
pid_t pid_xvfb = -1, pid_jogo = -1, pid_guarda = -1;
// For the guard and the signal handler, set before either can need them.
char temporario[4096] = "";  // the run's private folder
char marca[64] = "";         // MARCA=value, as the environment holds it
long num_x = -1;             // the private display's number
unsigned long ino_x = 0;     // and the inode of its socket
int guarda = -1;           // pipe to the guard; its end is the tool's
Display* dpy = nullptr;
Janela jan;
std::string saida_jogo;    // the game's output file, in the private folder
int canal = -1;            // fixed clock's socket
int pads = 0;              // game controllers of the timeline
int canal_pad = -1;        // the pipe to them, write end
bool jogo_acabou = false;  // reaped
int status_jogo = 0;
bool relogio_esperou = false;  // the clock said the game waits on it
long quadro_relogio = 0;       // the clock's frame at the last stop (ahead of it after sleeps)
char erro_x[512] = "";         // the first X error, for the message
bool gravando = false;         // recording a session on the caller's display
int grava_fd = -1;             // recording: the input the game took, as the clock writes it
int entrada_fd = -1;           // replay: the recorded input for the clock to give the game

// ---- Private helpers ------------------------------------------------------

double agora_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The last bytes of a file, at most n; *cortado when there was more.
std::string fim_do_arquivo(const std::string& caminho, off_t n, bool* cortado) {
    *cortado = false;
    const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat st;
    std::string r;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        const off_t ini = st.st_size > n ? st.st_size - n : 0;
        *cortado = ini > 0;
        r.resize(static_cast<size_t>(st.st_size - ini));
        const ssize_t k = pread(fd, &r[0], r.size(), ini);
        r.resize(k > 0 ? static_cast<size_t>(k) : 0);
    }
    close(fd);
    return r;
}

// The private folder's files and the folder itself removed; safe in a
// signal handler and in the guard.
void limpa_temporario() {
    if (temporario[0] == '\0') return;
    const int d = open(temporario, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    rmdir(temporario);
}

// The path of the private display's socket.
void caminho_socket_x(long num, char* b, size_t n) {
    std::snprintf(b, n, "/tmp/.X11-unix/X%ld", num);
}

// Xvfb's socket and lock file, once it has gone without removing them
// (killed outright): the socket only while it is the very one it made
// (inode ino) and nothing listens on it, the lock only while it names it.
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
bool marcado(pid_t pid) {
    char caminho[64];
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/environ", static_cast<long>(pid));
    const int fd = open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t m = std::strlen(marca);
    std::string e;
    char b[8192];
    for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;) e.append(b, static_cast<size_t>(n));
    close(fd);
    for (size_t i = 0; i < e.size();) {
        const size_t fim = e.find('\0', i);
        const size_t k = (fim == std::string::npos ? e.size() : fim) - i;
        if (k == m && e.compare(i, k, marca) == 0) return true;
        i += k + 1;
    }
    return false;
}

// Ends every process that carries the run's mark and, in the tool, every
// child but Xvfb and the guard (orphans come to it), reaping its own; true
// when none is left.
bool mata_marcados(bool na_ferramenta) {
    if (marca[0] == '\0') return true;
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
            if (pid == eu || pid == pid_xvfb || pid == pid_guarda || !estado(pid, &pai, &st)) continue;
            const bool filho = na_ferramenta && pai == eu;
            if (filho && st == 'Z') {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid && pid == pid_jogo) {
                    jogo_acabou = true;
                    status_jogo = status;
                }
                continue;
            }
            if (st == 'Z') continue;
            if (filho || marcado(pid)) {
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

std::string ultimas_linhas(const std::string& texto, int n) {
    size_t p = texto.size();
    if (p > 0 && texto[p - 1] == '\n') p--;
    for (int i = 0; i < n && p != std::string::npos && p > 0; i++) p = texto.rfind('\n', p - 1);
    if (p == std::string::npos) p = 0;
    std::string r = texto.substr(p == 0 ? 0 : p + 1);
    return p == 0 ? r : "...\n" + r;
}

std::string segundos(double s) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f s", s);
    return t;
}

std::string status_texto(int st) {
    if (WIFEXITED(st)) return "status " + std::to_string(WEXITSTATUS(st));
    if (WIFSIGNALED(st)) return std::string("signal ") + strsignal(WTERMSIG(st));
    return "state " + std::to_string(st);
}

// Waits up to limite_s for pid to end; true with its status once it has.
bool espera_fim(pid_t pid, double limite_s, int* st) {
    const double fim = agora_s() + limite_s;
    for (;;) {
        const pid_t r = waitpid(pid, st, WNOHANG);
        if (r == pid || r < 0) return true;
        if (agora_s() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// In a child: die with the tool; if it has gone already, go at once.
void morre_com_o_pai(pid_t pai, int sinal) {
    prctl(PR_SET_PDEATHSIG, sinal);
    if (getppid() != pai) _exit(127);
}

// The guard: waits on a pipe from the tool. The tool tells it the game's
// process group and Xvfb's pid; at the end of the pipe without "done" the
// tool was killed, and the guard ends them.
void inicia_guarda() {
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) return;
    pid_guarda = fork();
    if (pid_guarda != 0) {
        close(fd[0]);
        guarda = pid_guarda > 0 ? fd[1] : -1;
        if (pid_guarda < 0) close(fd[1]);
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
    mata_marcados(false);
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
    limpa_temporario();
    _exit(0);
}

void diz_ao_guarda(const std::string& linha) {
    if (guarda < 0) return;
    const std::string s = linha + "\n";
    if (write(guarda, s.data(), s.size()) != static_cast<ssize_t>(s.size())) {
        close(guarda);
        guarda = -1;
    }
}

// The game's process group (its pid) ended whole, the game reaped, and
// whatever it started elsewhere ended too.
void encerra_jogo() {
    if (pid_jogo <= 1) return;
    kill(-pid_jogo, SIGKILL);
    kill(pid_jogo, SIGKILL);
    if (!jogo_acabou) {
        int st = 0;
        if (espera_fim(pid_jogo, FIM_S, &st)) {
            jogo_acabou = true;
            status_jogo = st;
        }
    }
    mata_marcados(true);
    pid_jogo = -1;
}

void encerra_xvfb() {
    if (dpy != nullptr) {
        if (pid_xvfb > 0) XAutoRepeatOn(dpy);
        XCloseDisplay(dpy);
        dpy = nullptr;
    }
    if (pid_xvfb <= 1) return;
    kill(pid_xvfb, SIGTERM);
    int st = 0;
    if (!espera_fim(pid_xvfb, FIM_S, &st)) {
        kill(pid_xvfb, SIGKILL);
        espera_fim(pid_xvfb, FIM_S, &st);
    }
    limpa_x(num_x, pid_xvfb, ino_x);
    pid_xvfb = -1;
}

// Everything ended and reaped, the guard told so.
void encerra_tudo() {
    encerra_jogo();
    encerra_xvfb();
    if (canal >= 0) close(canal);
    canal = -1;
    diz_ao_guarda("done");
    if (guarda >= 0) close(guarda);
    guarda = -1;
    if (pid_guarda > 0) {
        int st = 0;
        espera_fim(pid_guarda, FIM_S, &st);
        pid_guarda = -1;
    }
    limpa_temporario();
}

// A file of the private folder renamed into the output folder (replacing
// what is there, a link included, never writing through it).
bool publica(const std::string& nome, std::string* porque) {
    const std::string de = std::string(temporario) + "/" + nome, para = op->saida + "/" + nome;
    if (rename(de.c_str(), para.c_str()) == 0) return true;
    *porque = std::strerror(errno);
    return false;
}

// Where the message says the game's output is.
std::string saida_mostrada() {
    return op->referencias ? "not kept with --referencias" : op->saida + "/saida.txt";
}

// What the game did, what it printed and which windows there were.
std::string relato() {
    std::string s;
    if (pid_jogo > 0 || jogo_acabou) {
        int st = 0;
        if (!jogo_acabou && pid_jogo > 0 && espera_fim(pid_jogo, FIM_S / 5, &st)) {
            jogo_acabou = true;
            status_jogo = st;
        }
        s += jogo_acabou ? "the game ended with " + status_texto(status_jogo) + "\n"
                         : "the game is still running (pid " + std::to_string(pid_jogo) + ")\n";
    }
    bool cortado = false;
    const std::string out = fim_do_arquivo(saida_jogo, RELATO_BYTES, &cortado);
    s += "--- what it printed (" + saida_mostrada() + ") ---\n";
    if (out.empty()) {
        s += "(nothing)\n";
    } else {
        std::string fim = ultimas_linhas(out, RELATO_LINHAS);
        if (cortado && fim.rfind("...\n", 0) != 0) fim = "...\n" + fim;
        s += fim + (out.back() == '\n' ? "" : "\n");
    }
    if (dpy != nullptr) {
        s += "--- windows on the display " + std::string(DisplayString(dpy)) + " ---\n";
        int listadas = 0;
        percorre_janelas(dpy, DefaultRootWindow(dpy), 1, [&](const JanelaX& j, int) {
            if (!j.lida) return Passo::PULA;
            char* nome = nullptr;
            XFetchName(dpy, j.id, &nome);
            char linha[512];
            std::snprintf(linha, sizeof linha, "0x%lx \"%s\" pid %ld %dx%d+%d+%d %s\n", j.id, nome ? nome : "", j.pid,
                          j.a.width, j.a.height, j.a.x, j.a.y, j.a.map_state == IsViewable ? "visible" : "not visible");
            if (nome) XFree(nome);
            s += linha;
            listadas++;
            return Passo::PULA;
        });
        if (listadas == 0) s += "(none)\n";
    }
    return s;
}

// The run failed: why, the report, everything ended, status 3. The game's
// output goes into place (not with --referencias); nothing else does.
[[noreturn]] void falha(const std::string& msg) {
    std::fflush(stdout);
    std::string porque;
    if (!op->referencias && access(saida_jogo.c_str(), F_OK) == 0 && publica("saida.txt", &porque))
        saida_jogo = op->saida + "/saida.txt";
    std::fprintf(stderr, "gui-captura: %s\n%s", msg.c_str(), relato().c_str());
    encerra_tudo();
    std::exit(FALHA);
}

// An X error other than BadWindow (a window destroyed while being looked
// at: SDL replaces its first one) is kept for the message; Xlib's default
// would exit(1) with Xvfb and the game left running.
int ao_erro_x(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow || erro_x[0] != '\0') return 0;
    char texto[256] = "", pedido[64], nome[256] = "";
    XGetErrorText(d, e->error_code, texto, sizeof texto);
    std::snprintf(pedido, sizeof pedido, "%d", e->request_code);
    XGetErrorDatabaseText(d, "XRequest", pedido, pedido, nome, sizeof nome);
    std::snprintf(erro_x, sizeof erro_x, "X error %s, request %s", texto, nome);
    return 0;
}

// The X server gone: Xlib exits after this returns, so it ends here.
int ao_fim_do_x(Display*) {
    dpy = nullptr;
    falha("the connection to the X server broke: it ended or was killed during the run");
}

void confere_x() {
    if (erro_x[0] != '\0') falha(std::string(erro_x) + " (the game's window changed or went during the run?)");
}

// Xvfb's end noticed between events.
void confere_xvfb() {
    int st = 0;
    if (pid_xvfb > 0 && waitpid(pid_xvfb, &st, WNOHANG) == pid_xvfb) {
        limpa_x(num_x, pid_xvfb, ino_x);
        pid_xvfb = -1;
        dpy = nullptr;  // its connection is gone with it
        falha("the X server ended during the run (" + status_texto(st) + ")");
    }
}

// The game has ended, or does within a moment: its socket closing comes
// a little before its exit.
bool acaba_logo() {
    int st = 0;
    if (!jogo_acabou && espera_fim(pid_jogo, FIM_S / 5, &st)) {
        jogo_acabou = true;
        status_jogo = st;
    }
    return jogo_acabou;
}

bool vivo() {
    if (jogo_acabou) return false;
    int st = 0;
    if (waitpid(pid_jogo, &st, WNOHANG) == pid_jogo) {
        jogo_acabou = true;
        status_jogo = st;
        return false;
    }
    return true;
}

// Sleeps until the steady clock reads t, watching Xvfb.
void dorme_ate(double t) {
    for (double falta = t - agora_s(); falta > 0; falta = t - agora_s()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(falta, ESPIA_MS / 1000.0)));
        confere_xvfb();
    }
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

bool inicia_xvfb() {
    const std::string autoridade = std::string(temporario) + "/xauthority";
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
    const int log = open(temporario, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const pid_t pai = getpid();
    pid_xvfb = fork();
    if (pid_xvfb == 0) {
        morre_com_o_pai(pai, SIGTERM);
        const int nulo = open("/dev/null", O_RDWR);
        dup2(nulo, 0);
        dup2(log >= 0 ? log : nulo, 1);
        dup2(log >= 0 ? log : nulo, 2);
        const int escrita = dup(fd[1]);  // without close-on-exec
        const std::string tela = std::to_string(op->tela_w) + "x" + std::to_string(op->tela_h) + "x24";
        const std::string dfd = std::to_string(escrita);
        execlp("Xvfb", "Xvfb", "-displayfd", dfd.c_str(), "-auth", autoridade.c_str(), "-screen", "0",
               tela.c_str(), "-nolisten", "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
        std::fprintf(stderr, "cannot run Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(fd[1]);
    if (pid_xvfb > 0) diz_ao_guarda("x " + std::to_string(pid_xvfb));
    std::string num;
    const double fim = agora_s() + op->limite_s;
    for (char c = 0; pid_xvfb > 0 && agora_s() < fim;) {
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
        const bool acabou = pid_xvfb > 0 && waitpid(pid_xvfb, &st, WNOHANG) == pid_xvfb;
        if (acabou) pid_xvfb = -1;
        const std::string porque = pid_xvfb < 0 && !acabou ? "cannot fork"
                                   : acabou && WIFEXITED(st) && WEXITSTATUS(st) == 127
                                       ? "it is not installed (the xvfb package)"
                                   : acabou ? "it ended with " + status_texto(st)
                                            : "no display number within " + segundos(op->limite_s);
        std::fprintf(stderr, "gui-captura: Xvfb did not start: %s\n%s", porque.c_str(), msg.c_str());
        if (log >= 0) close(log);
        return false;
    }
    if (log >= 0) close(log);
    num_x = std::atol(num.c_str());
    diz_ao_guarda("n " + num);
    char sock[64];
    caminho_socket_x(num_x, sock, sizeof sock);
    struct stat st_sock;
    if (lstat(sock, &st_sock) == 0 && S_ISSOCK(st_sock.st_mode)) {
        ino_x = st_sock.st_ino;
        diz_ao_guarda("s " + std::to_string(ino_x));
    }
    const std::string display = ":" + num;
    XSetErrorHandler(ao_erro_x);
    XSetIOErrorHandler(ao_fim_do_x);
    dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) {
        std::fprintf(stderr, "gui-captura: cannot open the private display %s\n", display.c_str());
        return false;
    }
    int ev, er, maior, menor;
    if (!XTestQueryExtension(dpy, &ev, &er, &maior, &menor)) {
        std::fprintf(stderr, "gui-captura: the X server has no XTEST extension\n");
        return false;
    }
    XAutoRepeatOff(dpy);  // a held key gives one press, whatever the run's pace
    XSync(dpy, False);
    if (erro_x[0] != '\0') {
        std::fprintf(stderr, "gui-captura: the X server failed: %s\n", erro_x);
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

// A library the tool preloads: beside the program in a build tree, in the
// library folder when installed.
bool acha_biblioteca(const char* nome, const char* o_que, std::string* caminho) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string pasta = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    pasta = pasta.substr(0, pasta.rfind('/'));
    for (const std::string& c : {pasta + "/" + nome, pasta + "/" RELOGIO_RELATIVO "/" + nome})
        if (access(c.c_str(), R_OK) == 0) {
            *caminho = c;
            return true;
        }
    std::fprintf(stderr, "gui-captura: %s %s is not beside %s nor in %s/%s\n", o_que, nome, pasta.c_str(),
                 pasta.c_str(), RELOGIO_RELATIVO);
    return false;
}

bool inicia_jogo() {
    int par[2] = {-1, -1};
    if (op->fixo && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return false;
    canal = par[0];
    const int out = open(saida_jogo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        std::fprintf(stderr, "gui-captura: cannot write %s: %s\n", saida_jogo.c_str(), std::strerror(errno));
        return false;
    }
    std::string relogio_so, pad_so;
    if (op->fixo && !acha_biblioteca(RELOGIO_SO, "the fixed clock", &relogio_so)) return false;
    if (pads > 0 && !acha_biblioteca(PAD_SO, "the game controllers' library", &pad_so)) return false;
    int tubo[2] = {-1, -1};
    if (pads > 0) {
        if (pipe2(tubo, O_CLOEXEC) != 0) return false;
        canal_pad = tubo[1];
        // A game that stops reading must not stop the tool.
        fcntl(canal_pad, F_SETFL, fcntl(canal_pad, F_GETFL) | O_NONBLOCK);
    }
    const pid_t pai = getpid();
    pid_jogo = fork();
    if (pid_jogo == 0) {
        setpgid(0, 0);
        morre_com_o_pai(pai, SIGKILL);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
        const int nulo = open("/dev/null", O_RDONLY);
        dup2(nulo, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (!op->dir.empty() && chdir(op->dir.c_str()) != 0) {
            std::fprintf(stderr, "gui-captura: cannot enter %s: %s\n", op->dir.c_str(), std::strerror(errno));
            _exit(127);
        }
        for (const Padrao& p : AMBIENTE_PADRAO) setenv(p.nome, p.valor, 0);
        putenv(marca);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string raw = std::string(temporario) + "/audio.raw";
        if (gravando) setenv(relogio::ENV_GRAVA, std::to_string(dup(grava_fd)).c_str(), 1);
        if (entrada_fd >= 0) setenv(relogio::ENV_ENTRADA, std::to_string(dup(entrada_fd)).c_str(), 1);
        if (op->disco && op->fixo) {
            // The clock feeds the audio by the frames into the file.
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv(relogio::ENV_AUDIO, raw.c_str(), 1);
        } else if (op->disco) {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        } else if (!gravando) {
            setenv("SDL_AUDIODRIVER", "dummy", 1);  // a recording plays its sound to the player
        }
        auto precarrega = [](std::string so, const char* o_que) {
            // The loader splits LD_PRELOAD at spaces and colons: a path
            // holding one is given as a descriptor open on the library.
            if (so.find_first_of(" \t:") != std::string::npos) {
                const int fd = open(so.c_str(), O_RDONLY);  // without close-on-exec
                if (fd < 0) {
                    std::fprintf(stderr, "gui-captura: cannot read %s %s: %s\n", o_que, so.c_str(),
                                 std::strerror(errno));
                    _exit(127);
                }
                so = "/proc/self/fd/" + std::to_string(fd);
            }
            const char* antes = std::getenv("LD_PRELOAD");
            setenv("LD_PRELOAD", (so + (antes && *antes ? std::string(":") + antes : "")).c_str(), 1);
        };
        if (op->fixo) {
            const int c = dup(par[1]);  // without close-on-exec
            setenv(relogio::ENV_CANAL, std::to_string(c).c_str(), 1);
            setenv(relogio::ENV_JOGO, std::to_string(getpid()).c_str(), 1);  // exec keeps the pid
            setenv(relogio::ENV_PARAR, "1", 1);
            setenv(relogio::ENV_FPS, std::to_string(op->fps).c_str(), 1);
            precarrega(relogio_so, "the fixed clock");
        }
        if (pads > 0) {
            const int c = dup(tubo[0]);  // without close-on-exec
            setenv(pad::ENV_CANAL, std::to_string(c).c_str(), 1);
            setenv(pad::ENV_NUMERO, std::to_string(pads).c_str(), 1);
            precarrega(pad_so, "the game controllers' library");
        }
        std::vector<char*> argv;
        for (const std::string& a : op->jogo) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "gui-captura: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(out);
    if (par[1] >= 0) close(par[1]);
    if (tubo[0] >= 0) close(tubo[0]);
    if (pid_jogo <= 0) return false;
    setpgid(pid_jogo, pid_jogo);
    diz_ao_guarda("g " + std::to_string(pid_jogo));
    return true;
}

// The game's visible top-level window, found by its _NET_WM_PID. After a
// presented frame (fixed clock) the window is final; before it, one is taken
// once it has stayed the same for ESTAVEL_S. A game showing more than one
// fails the run: which is meant cannot be told.
bool acha_janela(double limite_s) {
    // On the player's screen a window manager puts the game's window inside
    // a frame of its own, a few levels down.
    constexpr int NIVEIS_MOLDURA = 3;
    const double fim = agora_s() + limite_s;
    Janela candidata = {};
    double desde = 0;
    do {
        int visiveis = 0;
        jan = {};
        const int niveis = gravando ? 1 + NIVEIS_MOLDURA : 1;
        percorre_janelas(dpy, DefaultRootWindow(dpy), niveis, [&](const JanelaX& j, int nivel) {
            const bool do_jogo = j.pid == pid_jogo && j.lida && j.a.map_state == IsViewable;
            if (nivel == 0) {
                if (do_jogo && ++visiveis == 1) jan = {j.id, j.a.x, j.a.y, j.a.width, j.a.height};
                return j.pid != pid_jogo && jan.id == 0 ? Passo::DESCE : Passo::PULA;
            }
            if (jan.id != 0) return Passo::PULA;
            if (!do_jogo) return Passo::DESCE;
            jan = {j.id, j.a.x, j.a.y, j.a.width, j.a.height};
            return Passo::PULA;
        });
        confere_x();
        if (jan.id != candidata.id) {
            candidata = jan;
            desde = agora_s();
        }
        if (jan.id != 0 && (op->fixo || agora_s() - desde >= ESTAVEL_S)) {
            if (visiveis > 1)
                falha("the game shows " + std::to_string(visiveis) +
                      " windows: gui-captura shoots one, and cannot tell which is meant");
            return true;
        }
        if (!vivo()) return false;
        confere_xvfb();
        std::this_thread::sleep_for(std::chrono::milliseconds(ESPIA_MS));
    } while (agora_s() < fim);
    jan = {};
    return false;
}

// Fixed clock: waits until the game reports frame q on screen.
bool espera_quadro(long q) {
    std::string linha;
    const double fim = agora_s() + op->limite_s;
    while (agora_s() < fim) {
        pollfd p = {canal, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            confere_xvfb();
            continue;
        }
        char c;
        const ssize_t n = read(canal, &c, 1);
        if (n != 1) return false;
        if (c != relogio::FIM_DE_LINHA) {
            linha += c;
            continue;
        }
        if (!linha.empty() && linha[0] == relogio::RECUSA) falha("the fixed clock: " + linha.substr(1));
        if (linha.size() == 1 && linha[0] == relogio::ESPERA) {
            relogio_esperou = true;
            linha.clear();
            continue;
        }
        const size_t sep = linha.find(relogio::SEPARADOR);
        const std::string quadro = linha.substr(0, sep);
        if (quadro == std::to_string(q)) {
            quadro_relogio = sep == std::string::npos ? q : std::atol(linha.c_str() + sep + 1);
            return true;
        }
        falha("the fixed clock stopped at frame " + quadro + ", not " + std::to_string(q));
    }
    const std::string limite = std::to_string(static_cast<long>(op->limite_s));
    if (relogio_esperou)
        falha("no frame " + std::to_string(q) + " within " + limite +
              " s: the game busy-waits on the clock (it read SDL_GetTicks or time() again and again without "
              "presenting or sleeping), and the fixed clock advances only when a frame is presented or the game "
              "sleeps (SDL_Delay, nanosleep, usleep, sleep); --relogio real does without");
    falha("no frame " + std::to_string(q) + " within " + limite +
          " s (the fixed clock needs a game that presents with SDL_RenderPresent from a shared SDL2; "
          "--relogio real does without)");
}

bool responde(long q) {
    const std::string s = std::to_string(q) + relogio::FIM_DE_LINHA;
    return write(canal, s.data(), s.size()) == static_cast<ssize_t>(s.size());
}

// The window's place and size as they are now: it may have grown or moved.
// One no longer viewable keeps its last ones (reading its picture fails).
void rele_janela() {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, jan.id, &a) && a.map_state == IsViewable) {
        jan.x = a.x;
        jan.y = a.y;
        jan.w = a.width;
        jan.h = a.height;
    }
}

Imagem converte(XImage* x);

Imagem captura() {
    rele_janela();
    Imagem im;
    XImage* x = XGetImage(dpy, jan.id, 0, 0, static_cast<unsigned>(jan.w), static_cast<unsigned>(jan.h), AllPlanes,
                          ZPixmap);
    if (x == nullptr) {
        XSync(dpy, False);
        XWindowAttributes a;
        std::string agora = "it has gone";
        if (XGetWindowAttributes(dpy, jan.id, &a))
            agora = "it is now " + std::to_string(a.width) + "x" + std::to_string(a.height) +
                    (a.map_state == IsViewable ? ", visible" : ", not visible");
        falha("cannot read the window's picture (" + std::string(erro_x[0] ? erro_x : "no X error") + "): the window was " +
              std::to_string(jan.w) + "x" + std::to_string(jan.h) + ", " + agora);
    }
    im = converte(x);
    XDestroyImage(x);
    return im;
}

// An X image as RGBA.
Imagem converte(XImage* x) {
    Imagem im;
    auto desloca = [](unsigned long m) {
        int s = 0;
        while (m != 0 && !(m & 1)) m >>= 1, s++;
        return s;
    };
    const int sr = desloca(x->red_mask), sg = desloca(x->green_mask), sb = desloca(x->blue_mask);
    im.w = x->width;
    im.h = x->height;
    im.rgba.resize(static_cast<size_t>(im.w) * im.h * 4);
    for (int y = 0; y < im.h; y++)
        for (int xx = 0; xx < im.w; xx++) {
            const unsigned long p = XGetPixel(x, xx, y);
            uint8_t* d = im.px(xx, y);
            d[0] = static_cast<uint8_t>((p & x->red_mask) >> sr);
            d[1] = static_cast<uint8_t>((p & x->green_mask) >> sg);
            d[2] = static_cast<uint8_t>((p & x->blue_mask) >> sb);
            d[3] = 255;
        }
    return im;
}

void executa(const Evento& e, gif::Gif* g, std::vector<std::string>* fotos) {
    switch (e.tipo) {
    case Tipo::DESCE:
    case Tipo::SOBE: {
        const KeyCode k = XKeysymToKeycode(dpy, XStringToKeysym(e.simbolo.c_str()));
        XTestFakeKeyEvent(dpy, k, e.tipo == Tipo::DESCE, CurrentTime);
        break;
    }
    case Tipo::MOVE:
        rele_janela();
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), jan.x + e.x, jan.y + e.y, CurrentTime);
        break;
    case Tipo::APERTA:
    case Tipo::SOLTA:
        XTestFakeButtonEvent(dpy, static_cast<unsigned>(e.botao), e.tipo == Tipo::APERTA, CurrentTime);
        break;
    case Tipo::FOTO: {
        const std::string nome = e.nome + ".png", caminho = std::string(temporario) + "/" + nome;
        std::string porque;
        if (!imagem::escreve_png(caminho, captura(), &porque))
            falha("cannot write " + op->saida + "/" + nome + ": " + porque);
        // References go into place together, at the end of a good run.
        if (!op->referencias && !publica(nome, &porque)) falha("cannot write " + op->saida + "/" + nome + ": " + porque);
        fotos->push_back(e.nome);
        break;
    }
    case Tipo::GIF:
        g->quadro(captura());
        if (g->dados.size() > GIF_BYTES_MAX)
            falha("the GIF passed 256 MiB at frame " + std::to_string(static_cast<long>(e.quando)) +
                  ": lower --gif-fps or shorten the run");
        break;
    case Tipo::PAD_BOTAO:
    case Tipo::PAD_EIXO: {
        const std::string l = std::to_string(e.pad) + (e.tipo == Tipo::PAD_BOTAO ? " b " : " a ") +
                              std::to_string(e.controle) + " " + std::to_string(e.valor) + "\n";
        if (canal_pad < 0 || write(canal_pad, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            falha(e.onde + ": the game does not take its pad events");
        break;
    }
    case Tipo::FIM:
    case Tipo::RECEBE:  // the clock gives it inside the game
        break;
    }
    XSync(dpy, False);
    confere_x();
}

// audio.raw to audio.wav, copied a piece at a time. On the fixed clock it
// holds (fim + 1) / FPS s exactly: the clock writes a sample frame for
// every one of them (silence while no device is open), so less is a
// failure; more is cut. On the real clock it is what the disk driver wrote,
// none when the game opened no sound.
double grava_audio(double fim) {
    const std::string raw = std::string(temporario) + "/audio.raw", nome = "audio.wav",
                      wav_ = std::string(temporario) + "/" + nome, destino = op->saida + "/" + nome;
    const int in = open(raw.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    if (in < 0 && (op->fixo || errno != ENOENT)) falha("cannot read the sound " + raw + ": " + std::strerror(errno));
    if (in >= 0 && fstat(in, &st) != 0) falha("cannot read the sound " + raw + ": " + std::strerror(errno));
    const auto teto = static_cast<uint64_t>(AUDIO_MAX_S * AUDIO_FREQ) * AUDIO_BYTES;
    uint64_t bytes = std::min<uint64_t>(static_cast<uint64_t>(st.st_size) / AUDIO_BYTES * AUDIO_BYTES, teto);
    if (op->fixo) {
        const uint64_t quer = static_cast<uint64_t>((static_cast<long long>(fim) + 1) * AUDIO_FREQ / op->fps) *
                              AUDIO_BYTES;
        if (bytes < quer)
            falha("the fixed clock wrote " + segundos(static_cast<double>(bytes) / AUDIO_BYTES / AUDIO_FREQ) +
                  " of sound, not the " + segundos(static_cast<double>(quer) / AUDIO_BYTES / AUDIO_FREQ) +
                  " the run lasted");
        bytes = quer;
    }
    const auto h = wav::cabecalho(AUDIO_FREQ, AUDIO_CANAIS, static_cast<uint32_t>(bytes));
    const int out = open(wav_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = out >= 0 && write(out, h.data(), h.size()) == static_cast<ssize_t>(h.size());
    std::vector<char> b(COPIA_BYTES);
    for (uint64_t feito = 0; ok && feito < bytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(b.size(), bytes - feito));
        const ssize_t k = pread(in, b.data(), n, static_cast<off_t>(feito));
        if (k <= 0) {
            if (k == 0) errno = EIO;
            ok = false;
            break;
        }
        ok = write(out, b.data(), static_cast<size_t>(k)) == k;
        feito += static_cast<uint64_t>(k);
    }
    int causa = errno;
    if (out >= 0 && close(out) != 0 && ok) {
        ok = false;
        causa = errno;
    }
    if (in >= 0) close(in);
    unlink(raw.c_str());
    if (!ok) falha("cannot write " + destino + ": " + std::strerror(causa != 0 ? causa : EIO));
    return static_cast<double>(bytes) / AUDIO_BYTES / AUDIO_FREQ;
}

}  // namespace

void encerra_filhos() {
    if (pid_jogo > 1) {
        kill(-pid_jogo, SIGKILL);
        kill(pid_jogo, SIGKILL);
    }
    if (pid_xvfb > 1) kill(pid_xvfb, SIGTERM);
    limpa_temporario();
}

int roda(const Opcoes& o, const roteiro::Plano& plano, std::vector<std::string>* fotos) {
    op = &o;
    std::snprintf(temporario, sizeof temporario, "%s", o.temporario.c_str());
    saida_jogo = o.temporario + "/saida.txt";
    unsigned char r[8] = {};
    if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) std::memcpy(r, &o, std::min(sizeof r, sizeof &o));
    std::snprintf(marca, sizeof marca, "%s=%ld-%02x%02x%02x%02x%02x%02x%02x%02x", MARCA, static_cast<long>(getpid()),
                  r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    // Orphans of the game come to the tool, which ends them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    inicia_guarda();
    if (!inicia_xvfb()) {
        encerra_tudo();
        return FALHA;
    }
    for (const Evento& e : plano.eventos)
        if ((e.tipo == Tipo::DESCE || e.tipo == Tipo::SOBE) &&
            XKeysymToKeycode(dpy, XStringToKeysym(e.simbolo.c_str())) == 0) {
            encerra_tudo();
            std::fprintf(stderr, "gui-captura: %s: the X server has no key for \"%s\"\n", e.onde.c_str(),
                         e.tecla.c_str());
            return USO;
        }
    pads = plano.pads;
    std::string recebidos;
    for (const Evento& e : plano.eventos)
        if (e.tipo == Tipo::RECEBE)
            recebidos += "frame " + std::to_string(static_cast<long>(e.quando)) + " " + relogio::RECEBE + " " +
                         e.nome + "\n";
    if (!recebidos.empty()) {
        entrada_fd = open(temporario, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (entrada_fd < 0 || write(entrada_fd, recebidos.data(), recebidos.size()) !=
                                  static_cast<ssize_t>(recebidos.size()) || lseek(entrada_fd, 0, SEEK_SET) != 0)
            falha("cannot write the recorded input into a file without a name in " + o.temporario + ": " +
                  std::strerror(errno));
    }
    if (!inicia_jogo()) falha("cannot start the game");
    if (entrada_fd >= 0) close(entrada_fd);
    entrada_fd = -1;

    gif::Gif g;
    if (!o.gif.empty()) g.atraso_cs = plano.gif_atraso_cs;
    const double fim = plano.fim;
    auto acabou_antes = [&](const Evento& e) {
        falha("the game ended before " + (e.onde.empty() ? std::string("the end of the run") : e.onde) + " (" +
              (o.fixo ? "frame " + std::to_string(static_cast<long>(e.quando)) : segundos(e.quando)) + ")");
    };
    const std::string limite = std::to_string(static_cast<long>(o.limite_s));
    if (o.fixo) {
        if (!espera_quadro(1))
            falha(acaba_logo() ? "the game presented no frame" : "the fixed clock's socket closed before frame 1");
        if (!acha_janela(o.limite_s)) falha("the game presented a frame but has no visible window");
    } else if (!acha_janela(o.limite_s)) {
        falha(jogo_acabou ? "the game ended before opening a window"
                          : "the game opened no window within " + limite + " s");
    }
    const Screen* tela = DefaultScreenOfDisplay(dpy);
    if (jan.x < 0 || jan.y < 0 || jan.x + jan.w > tela->width || jan.y + jan.h > tela->height)
        falha("the window does not fit on the " + std::to_string(tela->width) + "x" + std::to_string(tela->height) +
              " screen: give a bigger one with --tela");
    // With no window manager the keyboard follows the pointer: start inside.
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), jan.x + jan.w / 2, jan.y + jan.h / 2, CurrentTime);
    XSync(dpy, False);
    confere_x();
    const double t0 = agora_s();
    long quadro = 1;
    for (const Evento& e : plano.eventos) {
        if (e.tipo == Tipo::RECEBE && e.quando < fim) continue;
        if (o.fixo) {
            const long q = static_cast<long>(e.quando);
            if (q > quadro) {
                if (!responde(q) || !espera_quadro(q)) acabou_antes(e);
                quadro = q;
            }
        } else {
            dorme_ate(t0 + e.quando);
            if (!vivo()) acabou_antes(e);
        }
        executa(e, &g, fotos);
    }
    if (!o.fixo) dorme_ate(t0 + fim);

    // SDL turns SIGTERM into a quit request; the fixed clock lets it run on.
    if (o.fixo) responde(relogio::NENHUM);
    if (vivo()) kill(pid_jogo, SIGTERM);
    if (!jogo_acabou) {
        if (!espera_fim(pid_jogo, FIM_S, &status_jogo))
            falha("the game did not end within " + std::to_string(static_cast<int>(FIM_S)) + " s of SIGTERM");
        jogo_acabou = true;
    }
    // Whatever the game left behind in its process group goes with it.
    encerra_jogo();
    if (canal >= 0) close(canal);
    canal = -1;
    if (canal_pad >= 0) close(canal_pad);
    canal_pad = -1;
    const bool por_sigterm = WIFSIGNALED(status_jogo) && WTERMSIG(status_jogo) == SIGTERM;
    if (!(WIFEXITED(status_jogo) && WEXITSTATUS(status_jogo) == 0) && !por_sigterm)
        falha("the run ended badly");

    // Everything whole in the private folder first, then into place: the
    // references as one set, so a failed remake leaves the old one.
    std::string porque;
    const double audio_s =
        o.disco ? grava_audio(o.fixo ? static_cast<double>(std::max(quadro_relogio, static_cast<long>(fim))) : fim) : 0;
    if (!o.gif.empty() && !g.grava(std::string(temporario) + "/" + o.gif, &porque))
        falha("cannot write " + o.saida + "/" + o.gif + ": " + porque);
    if (!o.referencias) {
        if (!publica("saida.txt", &porque)) falha("cannot write " + o.saida + "/saida.txt: " + porque);
        saida_jogo = o.saida + "/saida.txt";
    }
    std::vector<std::string> nomes;
    if (o.referencias)
        for (const std::string& n : *fotos) nomes.push_back(n + ".png");
    if (o.disco) nomes.push_back("audio.wav");
    if (!o.gif.empty()) nomes.push_back(o.gif);
    for (const std::string& n : nomes)
        if (!publica(n, &porque)) falha("cannot write " + o.saida + "/" + n + ": " + porque);
    if (o.disco) std::printf("wrote %s/audio.wav (%.2f s)\n", o.saida.c_str(), audio_s);
    if (!o.gif.empty()) std::printf("wrote %s/%s\n", o.saida.c_str(), o.gif.c_str());
    for (const std::string& n : *fotos) std::printf("wrote %s/%s.png\n", o.saida.c_str(), n.c_str());
    encerra_tudo();
    return OK;
}

std::string identidade(const std::string& programa) {
    std::string caminho = programa;
    if (programa.find('/') == std::string::npos) {
        const char* path = std::getenv("PATH");
        std::stringstream p(path != nullptr ? path : "");
        for (std::string d; std::getline(p, d, ':');)
            if (!d.empty() && access((d + "/" + programa).c_str(), X_OK) == 0) {
                caminho = d + "/" + programa;
                break;
            }
    }
    std::ifstream f(caminho, std::ios::binary);
    if (!f) return "";
    // FNV-1a, 64 bits: enough to tell one build from another.
    uint64_t h = 0xcbf29ce484222325ULL;
    uint64_t n = 0;
    char bloco[1 << 16];
    while (f.read(bloco, sizeof bloco) || f.gcount() > 0) {
        const std::streamsize k = f.gcount();
        for (std::streamsize i = 0; i < k; i++) {
            h ^= static_cast<unsigned char>(bloco[i]);
            h *= 0x100000001b3ULL;
        }
        n += static_cast<uint64_t>(k);
        if (k < static_cast<std::streamsize>(sizeof bloco)) break;
    }
    char t[64];
    std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(h));
    return caminho.substr(caminho.rfind('/') + 1) + ": " + std::to_string(n) + " bytes, checksum " + t;
}

namespace {

constexpr const char* FOTO_FIM = "fim";  // the recording's shot of the last frame

// Recording: the game's window as the player's screen has it now, or
// null (moved off, unmapped): the previous picture is kept then.
XImage* le_janela() {
    XWindowAttributes a;
    XImage* x = nullptr;
    if (XGetWindowAttributes(dpy, jan.id, &a) && a.map_state == IsViewable)
        x = XGetImage(dpy, jan.id, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                      ZPixmap);
    XSync(dpy, False);
    erro_x[0] = '\0';  // a window that could not be read is not the recording's failure
    return x;
}

// Writes texto to caminho through a file beside it, moved over it whole.
bool escreve_arquivo(const std::string& caminho, const std::string& texto, std::string* porque) {
    const std::string tmp = caminho + ".tmp-" + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
    const int causa = errno;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), caminho.c_str()) != 0) ok = false;
    if (!ok) {
        *porque = std::strerror(causa != 0 ? causa : errno);
        std::remove(tmp.c_str());
    }
    return ok;
}

}  // namespace

int grava(const Opcoes& o) {
    op = &o;
    gravando = true;
    std::snprintf(temporario, sizeof temporario, "%s", o.temporario.c_str());
    saida_jogo = o.temporario + "/saida.txt";
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "gui-captura: --gravar plays the game on your screen, and DISPLAY is not set\n");
        limpa_temporario();
        return FALHA;
    }
    unsigned char r[8] = {};
    if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) std::memcpy(r, &o, std::min(sizeof r, sizeof &o));
    std::snprintf(marca, sizeof marca, "%s=%ld-%02x%02x%02x%02x%02x%02x%02x%02x", MARCA, static_cast<long>(getpid()),
                  r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    inicia_guarda();
    XSetErrorHandler(ao_erro_x);
    XSetIOErrorHandler(ao_fim_do_x);
    dpy = XOpenDisplay(display);
    if (dpy == nullptr) {
        std::fprintf(stderr, "gui-captura: cannot open the display %s\n", display);
        encerra_tudo();
        return FALHA;
    }
    grava_fd = open(temporario, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (grava_fd < 0) falha("cannot make a file without a name in " + o.temporario + ": " + std::strerror(errno));
    if (!inicia_jogo()) falha("cannot start the game");
    if (!espera_quadro(1))
        falha(acaba_logo() ? "the game presented no frame" : "the fixed clock's socket closed before frame 1");
    if (!acha_janela(o.limite_s)) falha("the game presented a frame but has no visible window");
    std::printf("recording into %s: play, then close the game's window or end the game\n", o.gravar.c_str());

    // Frame by frame, its picture kept: the last one is the recording's
    // shot. Frame N is not shown before N/FPS s, so the game keeps the
    // player's pace.
    const double t0 = agora_s();
    long q = 1;
    XImage* ultima = nullptr;
    for (;;) {
        if (XImage* x = le_janela()) {
            if (ultima != nullptr) XDestroyImage(ultima);
            ultima = x;
        }
        dorme_ate(t0 + static_cast<double>(quadro_relogio - 1) / o.fps);
        if (!responde(q + 1) || !espera_quadro(q + 1)) break;
        q++;
    }
    if (!acaba_logo()) {
        if (!espera_fim(pid_jogo, FIM_S, &status_jogo)) falha("the game closed its clock's socket but did not end");
        jogo_acabou = true;
    }
    encerra_jogo();
    if (canal >= 0) close(canal);
    canal = -1;
    if (ultima == nullptr) falha("the game's window could not be read at its last frame");
    const Imagem im = converte(ultima);
    XDestroyImage(ultima);

    // The input taken by frame q is the session's; what came after it
    // reached no frame.
    std::string entrada, depois;
    {
        std::string texto;
        char bloco[1 << 16];
        lseek(grava_fd, 0, SEEK_SET);
        for (ssize_t n; (n = read(grava_fd, bloco, sizeof bloco)) > 0;) texto.append(bloco, static_cast<size_t>(n));
        std::stringstream linhas(texto);
        for (std::string l; std::getline(linhas, l);)
            (std::atol(l.c_str() + std::strlen("frame ")) <= q ? entrada : depois) += l + "\n";
    }
    close(grava_fd);
    grava_fd = -1;
    std::string roteiro = "# A session recorded with gui-captura --gravar. Replay it, frame for frame, with\n"
                          "#   gui-captura --saida DIR --roteiro THIS_FILE --esperado " + o.saida +
                          (o.disco ? " --audio disco" : "") + " -- GAME\n";
    const std::string id = identidade(o.jogo[0]);
    roteiro += "# recorded from " + (id.empty() ? o.jogo[0] + ": unreadable" : id) + "; " +
               std::to_string(o.fps) + " fps\n";
    roteiro += entrada;
    if (!depois.empty()) {
        roteiro += "# taken after the last frame, so in none:\n";
        std::stringstream d(depois);
        for (std::string l; std::getline(d, l);) roteiro += "#   " + l + "\n";
    }
    roteiro += "frame " + std::to_string(q) + " shot " + FOTO_FIM + "\n";
    roteiro += "frame " + std::to_string(q) + " end\n";

    const std::string nome_png = std::string(FOTO_FIM) + ".png", png = o.saida + "/" + nome_png;
    std::string porque;
    if (!imagem::escreve_png(std::string(temporario) + "/" + nome_png, im, &porque))
        falha("cannot write " + png + ": " + porque);
    if (o.disco) grava_audio(static_cast<double>(quadro_relogio));
    for (const std::string& n : {nome_png, std::string("saida.txt"), std::string(o.disco ? "audio.wav" : "")})
        if (!n.empty() && !publica(n, &porque)) falha("cannot write " + o.saida + "/" + n + ": " + porque);
    saida_jogo = o.saida + "/saida.txt";
    if (!escreve_arquivo(o.gravar, roteiro, &porque)) falha("cannot write " + o.gravar + ": " + porque);
    if (!(WIFEXITED(status_jogo) && WEXITSTATUS(status_jogo) == 0))
        std::fprintf(stderr, "gui-captura: warning: the game ended with %s; its replay will end so too\n",
                     status_texto(status_jogo).c_str());
    std::printf("wrote %s (%ld frames)\nwrote %s\n", o.gravar.c_str(), q, png.c_str());
    if (o.disco) std::printf("wrote %s/audio.wav\n", o.saida.c_str());
    encerra_tudo();
    return OK;
}

}  // namespace corrida
