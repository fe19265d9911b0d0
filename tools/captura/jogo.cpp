// jogo.cpp -- the game's process: started in a process group of its own
// with the run's environment (the fixed clock and the game controllers
// preloaded), watched, reaped and ended; and the fixed clock's socket.
#include "estado.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "protocolo_pad.h"
#include "protocolo_relogio.h"

#ifndef RELOGIO_RELATIVO
// A path relative to the program's own folder, kept as a string literal because acha_biblioteca
// joins it to its neighbours at compile time.
#define RELOGIO_RELATIVO "../lib/gui"
#endif

namespace corrida {

// inicia_jogo sets these without overwriting, so a value already in the caller's environment wins.
const Padrao AMBIENTE_PADRAO[2] = {
    // The game's own launcher setting, read from cmake/packaging/ambiente.sh
    // by the build.
    {"LP_NUM_THREADS", LP_NUM_THREADS_PADRAO},
    // Mesa would otherwise keep a shader cache under $HOME.
    {"MESA_SHADER_CACHE_DISABLE", "true"},
};

namespace {

constexpr const char* RELOGIO_SO = "gui-relogio.so";  // the fixed clock, preloaded
constexpr const char* PAD_SO = "gui-pad.so";          // the game controllers, preloaded

// A library the tool preloads: beside the program in a build tree, in the
// library folder when installed.
bool acha_biblioteca(const char* nome, const char* o_que, std::string* caminho) {
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // program at /usr/bin/gui-captura gives the folder /usr/bin, and the library is then looked
    // for there and in RELOGIO_RELATIVO below it.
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

}  // namespace

// Opens the channels and the output file, finds the libraries, then forks: the child builds its
// environment and becomes the game, the parent keeps canal, canal_pad and pid_jogo. Each
// descriptor is opened close-on-exec, so the child passes on only what it duplicates on purpose.
bool inicia_jogo(Corrida& k) {
    int par[2] = {-1, -1};
    // par[0] stays with the tool and par[1] goes to the game. Without the fixed clock both remain
    // -1, and so does k.canal.
    if (k.op->fixo && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return false;
    k.canal = par[0];
    // O_EXCL makes an output file that already exists an error instead of overwriting it.
    const int out = open(k.saida_jogo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        std::fprintf(stderr, "gui-captura: cannot write %s: %s\n", k.saida_jogo.c_str(), std::strerror(errno));
        return false;
    }
    std::string relogio_so, pad_so;
    // Looked up before the fork, so a missing library is reported on the tool's own stderr and no
    // game is started.
    if (k.op->fixo && !acha_biblioteca(RELOGIO_SO, "the fixed clock", &relogio_so)) return false;
    if (k.pads > 0 && !acha_biblioteca(PAD_SO, "the game controllers' library", &pad_so)) return false;
    int tubo[2] = {-1, -1};
    if (k.pads > 0) {
        if (pipe2(tubo, O_CLOEXEC) != 0) return false;
        k.canal_pad = tubo[1];
        // A game that stops reading must not stop the tool.
        fcntl(k.canal_pad, F_SETFL, fcntl(k.canal_pad, F_GETFL) | O_NONBLOCK);
    }
    // Taken before the fork, since in the child getpid() gives the child's own number.
    const pid_t pai = getpid();
    k.pid_jogo = fork();
    if (k.pid_jogo == 0) {
        setpgid(0, 0);
        morre_com_o_pai(pai, SIGKILL);
        // A signal the tool ignores would stay ignored across exec; the game must start with the
        // default actions.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
        const int nulo = open("/dev/null", O_RDONLY);
        dup2(nulo, 0);
        // dup2 leaves the copies without close-on-exec, so they outlive exec. From here on the
        // child's own error messages land in k.saida_jogo too.
        dup2(out, 1);
        dup2(out, 2);
        if (!k.op->dir.empty() && chdir(k.op->dir.c_str()) != 0) {
            std::fprintf(stderr, "gui-captura: cannot enter %s: %s\n", k.op->dir.c_str(), std::strerror(errno));
            // _exit rather than exit: the stdio buffers and exit handlers copied from the tool
            // must not run a second time in the child.
            _exit(127);
        }
        for (const Padrao& p : AMBIENTE_PADRAO) setenv(p.nome, p.valor, 0);
        // putenv keeps the pointer itself, not a copy, so k.marca has to stay intact until exec.
        putenv(k.marca);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string raw = std::string(k.temporario) + "/audio.raw";
        // dup clears close-on-exec on the new descriptor; its number travels to the game as text.
        if (k.gravando) setenv(relogio::ENV_GRAVA, std::to_string(dup(k.grava_fd)).c_str(), 1);
        if (k.entrada_fd >= 0) setenv(relogio::ENV_ENTRADA, std::to_string(dup(k.entrada_fd)).c_str(), 1);
        if (k.op->disco && k.op->fixo) {
            // The clock feeds the audio by the frames into the file.
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv(relogio::ENV_AUDIO, raw.c_str(), 1);
        } else if (k.op->disco) {
            // On the real clock SDL's disk driver writes the sound, into the same raw file.
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        } else if (!k.gravando) {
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
                // This path has no space or colon. The loader resolves "self" after exec, in the
                // game, where the descriptor is still open under the same number.
                so = "/proc/self/fd/" + std::to_string(fd);
            }
            // Each library goes in front of what is there: with LD_PRELOAD=x.so, the clock and
            // then the pads give pads:clock:x.so.
            const char* antes = std::getenv("LD_PRELOAD");
            setenv("LD_PRELOAD", (so + (antes && *antes ? std::string(":") + antes : "")).c_str(), 1);
        };
        if (k.op->fixo) {
            const int c = dup(par[1]);  // without close-on-exec
            setenv(relogio::ENV_CANAL, std::to_string(c).c_str(), 1);
            setenv(relogio::ENV_JOGO, std::to_string(getpid()).c_str(), 1);  // exec keeps the pid
            setenv(relogio::ENV_PARAR, "1", 1);
            setenv(relogio::ENV_FPS, std::to_string(k.op->fps).c_str(), 1);
            precarrega(relogio_so, "the fixed clock");
        }
        if (k.pads > 0) {
            const int c = dup(tubo[0]);  // without close-on-exec
            setenv(pad::ENV_CANAL, std::to_string(c).c_str(), 1);
            setenv(pad::ENV_NUMERO, std::to_string(k.pads).c_str(), 1);
            precarrega(pad_so, "the game controllers' library");
        }
        std::vector<char*> argv;
        for (const std::string& a : k.op->jogo) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Returns only on failure, so the lines after it are the error path.
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "gui-captura: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(out);
    // The tool must drop its copy of the game's end: while it stayed open, the read in
    // espera_quadro would never see end of file after the game's death.
    if (par[1] >= 0) close(par[1]);
    if (tubo[0] >= 0) close(tubo[0]);
    if (k.pid_jogo <= 0) return false;
    // Done in the child as well: whichever process runs first, the group exists before the parent
    // goes on, and encerra_jogo can signal it.
    setpgid(k.pid_jogo, k.pid_jogo);
    diz_ao_guarda(k, "g " + std::to_string(k.pid_jogo));
    return true;
}

// Asks without blocking and reaps the game at its end. jogo_acabou then keeps the status and
// prevents a second wait on a pid that is already reaped.
bool vivo(Corrida& k) {
    if (k.jogo_acabou) return false;
    int st = 0;
    if (waitpid(k.pid_jogo, &st, WNOHANG) == k.pid_jogo) {
        k.jogo_acabou = true;
        k.status_jogo = st;
        return false;
    }
    return true;
}

// Gives a game that is about to end a fifth of FIM_S to do so, without signalling it; true also
// when it had ended before.
bool acaba_logo(Corrida& k) {
    int st = 0;
    if (!k.jogo_acabou && espera_fim(k.pid_jogo, FIM_S / 5, &st)) {
        k.jogo_acabou = true;
        k.status_jogo = st;
    }
    return k.jogo_acabou;
}

void encerra_jogo(Corrida& k) {
    // A failed fork leaves -1 here, and kill would read -1 or 0 as many processes, not one game.
    if (k.pid_jogo <= 1) return;
    kill(-k.pid_jogo, SIGKILL);
    kill(k.pid_jogo, SIGKILL);
    if (!k.jogo_acabou) {
        int st = 0;
        if (espera_fim(k.pid_jogo, FIM_S, &st)) {
            k.jogo_acabou = true;
            k.status_jogo = st;
        }
    }
    mata_marcados(k, true);
    // Makes a second call do nothing.
    k.pid_jogo = -1;
}

// Collects the clock's lines until one names frame q. False means the channel closed or failed; a
// refusal, another frame or the time limit goes to falha.
bool espera_quadro(Corrida& k, long q) {
    std::string linha;
    const double fim = agora_s() + k.op->limite_s;
    while (agora_s() < fim) {
        pollfd p = {k.canal, POLLIN, 0};
        // Waits in slices of 100 ms, so that the display server is checked while the game is
        // silent.
        if (poll(&p, 1, 100) <= 0) {
            confere_xvfb(k);
            continue;
        }
        char c;
        // One byte at a time: linha is local, so anything read past the line's end would be lost
        // to the next call.
        const ssize_t n = read(k.canal, &c, 1);
        if (n != 1) return false;
        if (c != relogio::FIM_DE_LINHA) {
            linha += c;
            continue;
        }
        if (!linha.empty() && linha[0] == relogio::RECUSA) falha(k, "the fixed clock: " + linha.substr(1));
        if (linha.size() == 1 && linha[0] == relogio::ESPERA) {
            // Only remembered, to choose the message if the limit runs out; the wait for q
            // continues.
            k.relogio_esperou = true;
            linha.clear();
            continue;
        }
        const size_t sep = linha.find(relogio::SEPARADOR);
        const std::string quadro = linha.substr(0, sep);
        if (quadro == std::to_string(q)) {
            // A line may carry a second number after the separator: for q = 12, a line of 12,
            // separator, 15 stores 15. Without a separator q itself is stored.
            k.quadro_relogio = sep == std::string::npos ? q : std::atol(linha.c_str() + sep + 1);
            return true;
        }
        falha(k, "the fixed clock stopped at frame " + quadro + ", not " + std::to_string(q));
    }
    const std::string limite = std::to_string(static_cast<long>(k.op->limite_s));
    if (k.relogio_esperou)
        falha(k, "no frame " + std::to_string(q) + " within " + limite +
              " s: the game busy-waits on the clock (it read SDL_GetTicks or time() again and again without "
              "presenting or sleeping), and the fixed clock advances only when a frame is presented or the game "
              "sleeps (SDL_Delay, nanosleep, usleep, sleep); --relogio real does without");
    falha(k, "no frame " + std::to_string(q) + " within " + limite +
          " s (the fixed clock needs a game that presents with SDL_RenderPresent from a shared SDL2; "
          "--relogio real does without)");
}

// Sends q back to the clock as one line; a partial write counts as failure.
bool responde(Corrida& k, long q) {
    const std::string s = std::to_string(q) + relogio::FIM_DE_LINHA;
    return write(k.canal, s.data(), s.size()) == static_cast<ssize_t>(s.size());
}

}  // namespace corrida
