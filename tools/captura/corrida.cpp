// corrida.cpp -- gui-captura's run: the loop over the timeline and the
// recording of a session, their outputs put into place, and a failure's
// message with what the game did, printed and showed.
//
// Everything is written into the run's private folder inside the output
// folder first and renamed into place when whole: nothing is written
// through a link already there, and a failed run leaves no half file.
#include "estado.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "protocolo_relogio.h"

namespace corrida {

// Null until comeca points it at uma_corrida with the paths already filled in. encerra_tudo does
// not clear it, so a reader can still find the run after its end.
std::atomic<Corrida*> corrente{nullptr};

namespace {

using imagem::Imagem;
using roteiro::Evento;
using roteiro::Tipo;

// executa checks this after a frame is added, so the data can pass it by one frame. Its message
// spells the limit out as 256 MiB and has to change with it.
constexpr size_t GIF_BYTES_MAX = size_t{256} << 20;  // a GIF beyond this ends the run
constexpr off_t RELATO_BYTES = 64 << 10;             // the game's output read for a message
constexpr int RELATO_LINHAS = 30;
// grava uses the name twice, for the PNG it leaves in the output folder and for the shot line in
// the script, so a replay makes a file of the same name to compare.
constexpr const char* FOTO_FIM = "fim";  // the recording's shot of the last frame

// The process's one run.
Corrida uma_corrida;

// The last bytes of a file, at most n; *cortado when there was more.
std::string fim_do_arquivo(const std::string& caminho, off_t n, bool* cortado) {
    *cortado = false;
    // A file that cannot be opened gives the same empty string as an empty one; relato prints
    // "(nothing)" for both.
    const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat st;
    std::string r;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        // A file of 100000 bytes read with n = 65536 starts at byte 34464 and counts as cut; one
        // of 65536 bytes or less is read from 0.
        const off_t ini = st.st_size > n ? st.st_size - n : 0;
        *cortado = ini > 0;
        r.resize(static_cast<size_t>(st.st_size - ini));
        const ssize_t k = pread(fd, &r[0], r.size(), ini);
        // A short read keeps only the bytes that came, and a failed one (-1) gives an empty
        // string.
        r.resize(k > 0 ? static_cast<size_t>(k) : 0);
    }
    close(fd);
    return r;
}

// Steps back over n newlines from the end and returns what follows, with "..." on top when
// something was left out. With "a\nb\nc\n" and n = 2, p goes 5, 3, 1 and the result is
// "...\nb\nc\n"; with n = 3 no third newline is found, p becomes 0 and the whole text comes back
// unmarked.
std::string ultimas_linhas(const std::string& texto, int n) {
    size_t p = texto.size();
    // The newline that closes the last line is not counted, or the result would be one line short.
    if (p > 0 && texto[p - 1] == '\n') p--;
    // p > 0 is tested before each step because p - 1 would wrap round at 0.
    for (int i = 0; i < n && p != std::string::npos && p > 0; i++) p = texto.rfind('\n', p - 1);
    if (p == std::string::npos) p = 0;
    std::string r = texto.substr(p == 0 ? 0 : p + 1);
    return p == 0 ? r : "...\n" + r;
}

// Where the message says the game's output is.
std::string saida_mostrada(Corrida& k) {
    return k.op->referencias ? "not kept with --referencias" : k.op->saida + "/saida.txt";
}

// What the game did, what it printed and which windows there were.
std::string relato(Corrida& k) {
    std::string s;
    // With no game started and none ended there is no status to tell, so the text begins with the
    // output.
    if (k.pid_jogo > 0 || k.jogo_acabou) {
        int st = 0;
        // A game that is just going down gets a short wait, so the message can give its status
        // instead of "still running". The status is kept in k because a reaped process cannot be
        // waited for again.
        if (!k.jogo_acabou && k.pid_jogo > 0 && espera_fim(k.pid_jogo, FIM_S / 5, &st)) {
            k.jogo_acabou = true;
            k.status_jogo = st;
        }
        s += k.jogo_acabou ? "the game ended with " + status_texto(k.status_jogo) + "\n"
                           : "the game is still running (pid " + std::to_string(k.pid_jogo) + ")\n";
    }
    bool cortado = false;
    const std::string out = fim_do_arquivo(k.saida_jogo, RELATO_BYTES, &cortado);
    s += "--- what it printed (" + saida_mostrada(k) + ") ---\n";
    if (out.empty()) {
        s += "(nothing)\n";
    } else {
        std::string fim = ultimas_linhas(out, RELATO_LINHAS);
        // Output cut at 64 KiB may hold fewer than 30 lines, and ultimas_linhas then adds no mark;
        // it is added here. rfind from position 0 only asks whether the text already starts with
        // it.
        if (cortado && fim.rfind("...\n", 0) != 0) fim = "...\n" + fim;
        s += fim + (out.back() == '\n' ? "" : "\n");
    }
    // The windows can be listed only while the display is open, so relato has to run before
    // encerra_tudo.
    if (k.dpy != nullptr) s += lista_janelas(k);
    return s;
}

// Everything ended and reaped, the guard told so.
void encerra_tudo(Corrida& k) {
    // The game goes before the X server it draws on. The guard is told "done" while its descriptor
    // is still open, then waited for, and the private folder is removed last. Closed descriptors
    // and the guard's pid are set to -1, so a second pass would skip them.
    encerra_jogo(k);
    encerra_xvfb(k);
    if (k.canal >= 0) close(k.canal);
    k.canal = -1;
    diz_ao_guarda(k, "done");
    if (k.guarda >= 0) close(k.guarda);
    k.guarda = -1;
    if (k.pid_guarda > 0) {
        int st = 0;
        espera_fim(k.pid_guarda, FIM_S, &st);
        k.pid_guarda = -1;
    }
    limpa_temporario(k);
}

// Carries out one event whose time has come; roda has already brought the game to that moment. A
// failure ends the process through falha, so no result is returned. fotos receives the names of
// shots without ".png".
void executa(Corrida& k, const Evento& e, gif::Gif* g, std::vector<std::string>* fotos) {
    switch (e.tipo) {
    case Tipo::DESCE:
    case Tipo::SOBE: {
        // roda has already looked up the keys of the whole plan and refused any without a keycode,
        // so the result is not tested again here.
        const KeyCode tecla = XKeysymToKeycode(k.dpy, XStringToKeysym(e.simbolo.c_str()));
        XTestFakeKeyEvent(k.dpy, tecla, e.tipo == Tipo::DESCE, CurrentTime);
        break;
    }
    case Tipo::MOVE:
        // The event's position counts from the window's corner, so k.jan has to be current: with
        // the window at (100, 50), an event at (10, 20) puts the pointer at (110, 70).
        rele_janela(k);
        XTestFakeMotionEvent(k.dpy, DefaultScreen(k.dpy), k.jan.x + e.x, k.jan.y + e.y, CurrentTime);
        break;
    case Tipo::APERTA:
    case Tipo::SOLTA:
        // The button acts wherever the pointer is, so a click at a given place needs its MOVE
        // event first.
        XTestFakeButtonEvent(k.dpy, static_cast<unsigned>(e.botao), e.tipo == Tipo::APERTA, CurrentTime);
        break;
    case Tipo::FOTO: {
        const std::string nome = e.nome + ".png", caminho = std::string(k.temporario) + "/" + nome;
        std::string porque;
        if (!imagem::escreve_png(caminho, captura(k), &porque))
            falha(k, "cannot write " + k.op->saida + "/" + nome + ": " + porque);
        // References go into place together, at the end of a good run.
        if (!k.op->referencias && !publica(k, nome, &porque))
            falha(k, "cannot write " + k.op->saida + "/" + nome + ": " + porque);
        fotos->push_back(e.nome);
        break;
    }
    case Tipo::GIF:
        g->quadro(captura(k));
        // The frames stay in memory until the end of the run, so the size is watched as they are
        // added.
        if (g->dados.size() > GIF_BYTES_MAX)
            falha(k, "the GIF passed 256 MiB at frame " + std::to_string(static_cast<long>(e.quando)) +
                  ": lower --gif-fps or shorten the run");
        break;
    case Tipo::PAD_BOTAO:
    case Tipo::PAD_EIXO: {
        // One text line for each pad event: pad 0, button 3, value 1 gives "0 b 3 1"; an axis has
        // "a" in place of "b".
        const std::string l = std::to_string(e.pad) + (e.tipo == Tipo::PAD_BOTAO ? " b " : " a ") +
                              std::to_string(e.controle) + " " + std::to_string(e.valor) + "\n";
        // A partly written line would garble the ones after it, so a short write ends the run just
        // like a failed one.
        if (k.canal_pad < 0 || write(k.canal_pad, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            falha(k, e.onde + ": the game does not take its pad events");
        break;
    }
    case Tipo::FIM:
    case Tipo::RECEBE:  // the clock gives it inside the game
        break;
    }
    // Xlib queues requests and errors arrive later. XSync waits until the server has handled them
    // all, so an error found by confere_x is reported before the next event.
    XSync(k.dpy, False);
    confere_x(k);
}

// A run's start: the options, the private folder and the game's output
// file in it.
Corrida& comeca(const Opcoes& o) {
    Corrida& k = uma_corrida;
    // Only the address is kept, so the options have to outlive the run.
    k.op = &o;
    std::snprintf(k.temporario, sizeof k.temporario, "%s", o.temporario.c_str());
    k.saida_jogo = o.temporario + "/saida.txt";
    corrente = &k;
    return k;
}

// Writes texto to caminho through a file beside it, moved over it whole.
bool escreve_arquivo(const std::string& caminho, const std::string& texto, std::string* porque) {
    // The temporary file sits in the target's own folder because a rename cannot cross file
    // systems. O_EXCL refuses a name that already exists, a link included.
    const std::string tmp = caminho + ".tmp-" + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
    const int causa = errno;
    // close can report a write error that write itself did not, so its failure also keeps the file
    // from being moved into place.
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), caminho.c_str()) != 0) ok = false;
    if (!ok) {
        *porque = std::strerror(causa != 0 ? causa : errno);
        std::remove(tmp.c_str());
    }
    return ok;
}

}  // namespace

std::string segundos(double s) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f s", s);
    return t;
}

// st is the raw status from wait, not an exit code: on Linux 256 reads "status 1" and 9 reads
// "signal Killed".
std::string status_texto(int st) {
    if (WIFEXITED(st)) return "status " + std::to_string(WEXITSTATUS(st));
    if (WIFSIGNALED(st)) return std::string("signal ") + strsignal(WTERMSIG(st));
    return "state " + std::to_string(st);
}

// Moves one finished file from the private folder to the output folder under the same name. The
// rename replaces an older file in one step, and replaces a link instead of following it. Both
// folders have to be on one file system. *porque is set only on failure.
bool publica(Corrida& k, const std::string& nome, std::string* porque) {
    const std::string de = std::string(k.temporario) + "/" + nome, para = k.op->saida + "/" + nome;
    if (rename(de.c_str(), para.c_str()) == 0) return true;
    *porque = std::strerror(errno);
    return false;
}

// Ends the process with the message and the game's report; callers count on it not returning and
// have no code for going on after it. stdout is flushed first so that earlier lines come out
// before the message.
[[noreturn]] void falha(Corrida& k, const std::string& msg) {
    std::fflush(stdout);
    std::string porque;
    // The output is moved before the report is built, because encerra_tudo removes the private
    // folder and the message names the final path. When saida_jogo already names the published
    // file, this second move fails and the path stays as it is.
    if (!k.op->referencias && access(k.saida_jogo.c_str(), F_OK) == 0 && publica(k, "saida.txt", &porque))
        k.saida_jogo = k.op->saida + "/saida.txt";
    // relato needs the game's process, the display and the output file, so it comes before
    // encerra_tudo.
    std::fprintf(stderr, "gui-captura: %s\n%s", msg.c_str(), relato(k).c_str());
    encerra_tudo(k);
    std::exit(FALHA);
}

// Plays a plan against the game on a private X server and leaves shots, GIF, sound and output in
// the output folder. With o.fixo times are frame numbers and the game advances only when answered;
// otherwise they are seconds from t0. Returns OK, FALHA or USO, but most failures leave through
// falha.
int roda(const Opcoes& o, const roteiro::Plano& plano, std::vector<std::string>* fotos) {
    Corrida& k = comeca(o);
    marca_e_guarda(k);
    if (!inicia_xvfb(k)) {
        encerra_tudo(k);
        return FALHA;
    }
    // The keys are checked before the game starts, so a script naming a key the server lacks is
    // refused as a usage error and not halfway through the run.
    for (const Evento& e : plano.eventos)
        if ((e.tipo == Tipo::DESCE || e.tipo == Tipo::SOBE) &&
            XKeysymToKeycode(k.dpy, XStringToKeysym(e.simbolo.c_str())) == 0) {
            encerra_tudo(k);
            std::fprintf(stderr, "gui-captura: %s: the X server has no key for \"%s\"\n", e.onde.c_str(),
                         e.tecla.c_str());
            return USO;
        }
    k.pads = plano.pads;
    std::string recebidos;
    for (const Evento& e : plano.eventos)
        if (e.tipo == Tipo::RECEBE)
            recebidos += "frame " + std::to_string(static_cast<long>(e.quando)) + " " + relogio::RECEBE + " " +
                         e.nome + "\n";
    // Recorded input is handed to the game in a file opened without a name, so nothing is left to
    // delete. It is made only when the plan has such events.
    if (!recebidos.empty()) {
        k.entrada_fd = open(k.temporario, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        const auto n = static_cast<ssize_t>(recebidos.size());
        // The write leaves the offset at the end; without going back to 0 a reader of this
        // descriptor would find nothing.
        if (k.entrada_fd < 0 || write(k.entrada_fd, recebidos.data(), recebidos.size()) != n ||
            lseek(k.entrada_fd, 0, SEEK_SET) != 0)
            falha(k, "cannot write the recorded input into a file without a name in " + o.temporario + ": " +
                  std::strerror(errno));
    }
    if (!inicia_jogo(k)) falha(k, "cannot start the game");
    if (k.entrada_fd >= 0) close(k.entrada_fd);
    k.entrada_fd = -1;

    gif::Gif g;
    if (!o.gif.empty()) g.atraso_cs = plano.gif_atraso_cs;
    const double fim = plano.fim;
    // The lambda does not return either, so the loop below needs no break after it. An event with
    // no place in the script is described as the end of the run.
    auto acabou_antes = [&](const Evento& e) {
        falha(k, "the game ended before " + (e.onde.empty() ? std::string("the end of the run") : e.onde) + " (" +
              (o.fixo ? "frame " + std::to_string(static_cast<long>(e.quando)) : segundos(e.quando)) + ")");
    };
    const std::string limite = std::to_string(static_cast<long>(o.limite_s));
    if (o.fixo) {
        // Under the fixed clock the first frame is awaited before the window is looked for. A
        // failure has two causes, told apart by acaba_logo: the game ended, or only its socket
        // closed.
        if (!espera_quadro(k, 1))
            falha(k, acaba_logo(k) ? "the game presented no frame" : "the fixed clock's socket closed before frame 1");
        if (!acha_janela(k, o.limite_s)) falha(k, "the game presented a frame but has no visible window");
    } else if (!acha_janela(k, o.limite_s)) {
        falha(k, k.jogo_acabou ? "the game ended before opening a window"
                               : "the game opened no window within " + limite + " s");
    }
    const Screen* tela = DefaultScreenOfDisplay(k.dpy);
    // The whole window has to be on the screen, since the pointer cannot reach a part outside it:
    // a window 1280 wide at x = 0 fails on a screen 1024 wide.
    if (k.jan.x < 0 || k.jan.y < 0 || k.jan.x + k.jan.w > tela->width || k.jan.y + k.jan.h > tela->height)
        falha(k, "the window does not fit on the " + std::to_string(tela->width) + "x" + std::to_string(tela->height) +
              " screen: give a bigger one with --tela");
    // With no window manager the keyboard follows the pointer: start inside.
    XTestFakeMotionEvent(k.dpy, DefaultScreen(k.dpy), k.jan.x + k.jan.w / 2, k.jan.y + k.jan.h / 2, CurrentTime);
    XSync(k.dpy, False);
    confere_x(k);
    // Real-time events count from here, after the window was found, so a slow start does not eat
    // into the script's times.
    const double t0 = agora_s();
    // Frame 1 has already been awaited above, so events for it run without another step.
    long quadro = 1;
    for (const Evento& e : plano.eventos) {
        // Received input needs no action here, so before fim the clock does not stop for it; at
        // fim or later the run is still brought to its moment.
        if (e.tipo == Tipo::RECEBE && e.quando < fim) continue;
        if (o.fixo) {
            const long q = static_cast<long>(e.quando);
            // Events of one frame share a single step: with events at 1, 5 and 5, the second
            // advances the game to frame 5 and the third runs at once.
            if (q > quadro) {
                if (!responde(k, q) || !espera_quadro(k, q)) acabou_antes(e);
                quadro = q;
            }
        } else {
            dorme_ate(k, t0 + e.quando);
            if (!vivo(k)) acabou_antes(e);
        }
        executa(k, e, &g, fotos);
    }
    if (!o.fixo) dorme_ate(k, t0 + fim);

    // SDL turns SIGTERM into a quit request; the fixed clock lets it run on.
    if (o.fixo) responde(k, relogio::NENHUM);
    if (vivo(k)) kill(k.pid_jogo, SIGTERM);
    if (!k.jogo_acabou) {
        if (!espera_fim(k.pid_jogo, FIM_S, &k.status_jogo))
            falha(k, "the game did not end within " + std::to_string(static_cast<int>(FIM_S)) + " s of SIGTERM");
        k.jogo_acabou = true;
    }
    // Whatever the game left behind in its process group goes with it.
    encerra_jogo(k);
    if (k.canal >= 0) close(k.canal);
    k.canal = -1;
    if (k.canal_pad >= 0) close(k.canal_pad);
    k.canal_pad = -1;
    // Dying of the SIGTERM sent above is a good end too, for a game that does not catch the
    // signal. Any other signal, or an exit status other than 0, fails the run.
    const bool por_sigterm = WIFSIGNALED(k.status_jogo) && WTERMSIG(k.status_jogo) == SIGTERM;
    if (!(WIFEXITED(k.status_jogo) && WEXITSTATUS(k.status_jogo) == 0) && !por_sigterm)
        falha(k, "the run ended badly");

    // Everything whole in the private folder first, then into place: the
    // references as one set, so a failed remake leaves the old one.
    std::string porque;
    // fim is in frames under the fixed clock and in seconds otherwise. The game may draw on after
    // the plan's last frame: with fim at 300 and the clock at 304, the sound is taken up to 304.
    const double fim_audio = o.fixo ? static_cast<double>(std::max(k.quadro_relogio, static_cast<long>(fim))) : fim;
    const double audio_s = o.disco ? grava_audio(k, fim_audio) : 0;
    if (!o.gif.empty() && !g.grava(std::string(k.temporario) + "/" + o.gif, &porque))
        falha(k, "cannot write " + o.saida + "/" + o.gif + ": " + porque);
    // The output goes first, and saida_jogo follows it, so that a failure in a later step still
    // finds the text for its message.
    if (!o.referencias) {
        if (!publica(k, "saida.txt", &porque)) falha(k, "cannot write " + o.saida + "/saida.txt: " + porque);
        k.saida_jogo = o.saida + "/saida.txt";
    }
    std::vector<std::string> nomes;
    // Without --referencias each shot was already put into place by executa, so only reference
    // shots are listed here.
    if (o.referencias)
        for (const std::string& n : *fotos) nomes.push_back(n + ".png");
    if (o.disco) nomes.push_back("audio.wav");
    if (!o.gif.empty()) nomes.push_back(o.gif);
    for (const std::string& n : nomes)
        if (!publica(k, n, &porque)) falha(k, "cannot write " + o.saida + "/" + n + ": " + porque);
    if (o.disco) std::printf("wrote %s/audio.wav (%.2f s)\n", o.saida.c_str(), audio_s);
    if (!o.gif.empty()) std::printf("wrote %s/%s\n", o.saida.c_str(), o.gif.c_str());
    for (const std::string& n : *fotos) std::printf("wrote %s/%s.png\n", o.saida.c_str(), n.c_str());
    encerra_tudo(k);
    return OK;
}

// Describes a program's file in one line with its name, size and checksum, for the head of a
// recorded script. A file that cannot be opened gives an empty string, which grava writes as
// "unreadable".
std::string identidade(const std::string& programa) {
    std::string caminho = programa;
    // A name without a slash is looked up in PATH, taking the first directory with an executable
    // of that name. If none has it, the bare name is tried from the current directory.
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
    // The last block is usually short: read then fails but gcount still tells how many bytes came.
    // A file of 65636 bytes takes two passes, of 65536 and 100; one of exactly 65536 stops at the
    // second read, which gets 0.
    while (f.read(bloco, sizeof bloco) || f.gcount() > 0) {
        const std::streamsize k = f.gcount();
        for (std::streamsize i = 0; i < k; i++) {
            // Without the cast a byte of 0x80 or more could be sign-extended and flip the upper
            // bits of h as well.
            h ^= static_cast<unsigned char>(bloco[i]);
            h *= 0x100000001b3ULL;
        }
        n += static_cast<uint64_t>(k);
        if (k < static_cast<std::streamsize>(sizeof bloco)) break;
    }
    char t[64];
    std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(h));
    // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    return caminho.substr(caminho.rfind('/') + 1) + ": " + std::to_string(n) + " bytes, checksum " + t;
}

// Lets the player play on their own display under the fixed clock, one frame after another, and
// turns the input taken into a script that roda can replay. The last frame's picture and the
// game's output are kept beside it, to compare a replay with.
int grava(const Opcoes& o) {
    Corrida& k = comeca(o);
    k.gravando = true;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "gui-captura: --gravar plays the game on your screen, and DISPLAY is not set\n");
        // The guard and the game are not started yet, so the private folder is all there is to
        // clear.
        limpa_temporario(k);
        return FALHA;
    }
    marca_e_guarda(k);
    trata_erros_x();
    k.dpy = XOpenDisplay(display);
    if (k.dpy == nullptr) {
        std::fprintf(stderr, "gui-captura: cannot open the display %s\n", display);
        encerra_tudo(k);
        return FALHA;
    }
    k.grava_fd = open(k.temporario, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (k.grava_fd < 0) falha(k, "cannot make a file without a name in " + o.temporario + ": " + std::strerror(errno));
    if (!inicia_jogo(k)) falha(k, "cannot start the game");
    if (!espera_quadro(k, 1))
        falha(k, acaba_logo(k) ? "the game presented no frame" : "the fixed clock's socket closed before frame 1");
    if (!acha_janela(k, o.limite_s)) falha(k, "the game presented a frame but has no visible window");
    std::printf("recording into %s: play, then close the game's window or end the game\n", o.gravar.c_str());

    // Frame by frame, its picture kept: the last one is the recording's
    // shot. Frame N is not shown before N/FPS s, so the game keeps the
    // player's pace.
    const double t0 = agora_s();
    long q = 1;
    XImage* ultima = nullptr;
    for (;;) {
        // A window that cannot be read leaves the earlier picture in place. The loop owns one
        // XImage at a time and frees the old one only when a new one has come.
        if (XImage* x = le_janela(k)) {
            if (ultima != nullptr) XDestroyImage(ultima);
            ultima = x;
        }
        // Frame 1 is answered at t0 and, at 30 fps, frame 31 at t0 + 1 s. A game slower than that
        // is not made to catch up by skipping frames.
        dorme_ate(k, t0 + static_cast<double>(k.quadro_relogio - 1) / o.fps);
        // q grows only once the next frame has come, so after the loop it is the last frame the
        // game presented.
        if (!responde(k, q + 1) || !espera_quadro(k, q + 1)) break;
        q++;
    }
    // The loop also ends when the game closes its socket while still running; it then gets up to
    // FIM_S seconds to finish, since its status is needed below.
    if (!acaba_logo(k)) {
        if (!espera_fim(k.pid_jogo, FIM_S, &k.status_jogo))
            falha(k, "the game closed its clock's socket but did not end");
        k.jogo_acabou = true;
    }
    encerra_jogo(k);
    if (k.canal >= 0) close(k.canal);
    k.canal = -1;
    if (ultima == nullptr) falha(k, "the game's window could not be read at its last frame");
    const Imagem im = converte(ultima);
    XDestroyImage(ultima);

    // The input taken by frame q is the session's; what came after it
    // reached no frame.
    std::string entrada, depois;
    {
        std::string texto;
        char bloco[1 << 16];
        // The file was filled through this same descriptor or a copy of it, so reading has to
        // start again from 0.
        lseek(k.grava_fd, 0, SEEK_SET);
        for (ssize_t n; (n = read(k.grava_fd, bloco, sizeof bloco)) > 0;) texto.append(bloco, static_cast<size_t>(n));
        std::stringstream linhas(texto);
        // Each line has to begin with "frame " and a number: with q = 120, "frame 120 ..." goes to
        // entrada and "frame 121 ..." to depois. A line shorter than that prefix would be read
        // past its end.
        for (std::string l; std::getline(linhas, l);)
            (std::atol(l.c_str() + std::strlen("frame ")) <= q ? entrada : depois) += l + "\n";
    }
    close(k.grava_fd);
    k.grava_fd = -1;
    std::string roteiro = "# A session recorded with gui-captura --gravar. Replay it, frame for frame, with\n"
                          "#   gui-captura --saida DIR --roteiro THIS_FILE --esperado " + o.saida +
                          (o.disco ? " --audio disco" : "") + " -- GAME\n";
    const std::string id = identidade(o.jogo[0]);
    roteiro += "# recorded from " + (id.empty() ? o.jogo[0] + ": unreadable" : id) + "; " +
               std::to_string(o.fps) + " fps\n";
    roteiro += entrada;
    // Late input is kept as comment lines, so it can be read in the script without being replayed.
    if (!depois.empty()) {
        roteiro += "# taken after the last frame, so in none:\n";
        std::stringstream d(depois);
        for (std::string l; std::getline(d, l);) roteiro += "#   " + l + "\n";
    }
    // The shot comes before the end, both at frame q, so that the replay takes its picture before
    // it stops.
    roteiro += "frame " + std::to_string(q) + " shot " + FOTO_FIM + "\n";
    roteiro += "frame " + std::to_string(q) + " end\n";

    const std::string nome_png = std::string(FOTO_FIM) + ".png", png = o.saida + "/" + nome_png;
    std::string porque;
    if (!imagem::escreve_png(std::string(k.temporario) + "/" + nome_png, im, &porque))
        falha(k, "cannot write " + png + ": " + porque);
    if (o.disco) grava_audio(k, static_cast<double>(k.quadro_relogio));
    // An empty name stands for no sound and is skipped.
    for (const std::string& n : {nome_png, std::string("saida.txt"), std::string(o.disco ? "audio.wav" : "")})
        if (!n.empty() && !publica(k, n, &porque)) falha(k, "cannot write " + o.saida + "/" + n + ": " + porque);
    k.saida_jogo = o.saida + "/saida.txt";
    // The script is written after the files it goes with are in place. Its path is the user's
    // choice and may be on another file system, so it goes through escreve_arquivo and not
    // publica.
    if (!escreve_arquivo(o.gravar, roteiro, &porque)) falha(k, "cannot write " + o.gravar + ": " + porque);
    // Here a bad end is only a warning, unlike in roda: the session was recorded whole, and a
    // crash may be what the player wants to replay.
    if (!(WIFEXITED(k.status_jogo) && WEXITSTATUS(k.status_jogo) == 0))
        std::fprintf(stderr, "gui-captura: warning: the game ended with %s; its replay will end so too\n",
                     status_texto(k.status_jogo).c_str());
    std::printf("wrote %s (%ld frames)\nwrote %s\n", o.gravar.c_str(), q, png.c_str());
    if (o.disco) std::printf("wrote %s/audio.wav\n", o.saida.c_str());
    encerra_tudo(k);
    return OK;
}

}  // namespace corrida
