// gui-captura: plays a game on a private X server, drives it from a timeline
// of keys and mouse events, and saves what its window shows (PNG frames, an
// animated GIF) and what it plays (WAV). With --esperado it compares every
// frame with a reference picture. It writes into its output folder only.
//
// This file reads the command line and checks everything it names before
// the run; roteiro.cpp reads the timeline, corrida.cpp plays it, imagem.cpp
// and gif.cpp write and compare the pictures.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imagem.h"
#include "protocolo_relogio.h"
#include "roteiro.h"
#include "corrida.h"
#include "wav.h"

namespace {

using roteiro::inteiro;
using roteiro::mostra;
using roteiro::nome_simples;

using corrida::OK;
using corrida::USO;

// Bounds of the options, checked before use.
constexpr long FPS_MAX = static_cast<long>(relogio::FPS_MAX);
constexpr long GIF_FPS_MAX = 100;          // a GIF counts delays in hundredths of a second
constexpr long TOLERANCIA_MAX = 255;       // per 8-bit channel
constexpr long TELA_MIN = 16, TELA_MAX = 8192;  // the X server's screen side, pixels
constexpr double LIMITE_MIN_S = 1, LIMITE_MAX_S = 86400;
// 16 * 1048576 = 16777216 bytes; a file of exactly that size is still taken.
constexpr long ROTEIRO_MAX = 16L << 20;    // bytes of a timeline file

// The comment of a recorded timeline that names the game it was recorded
// from: "# recorded from NAME: SIZE bytes, checksum HEX; FPS fps".
constexpr const char* GRAVADO_DE = "# recorded from ";

// Output files of the tool's own, beside the shots.
constexpr const char* SAIDA_JOGO = "saida.txt";
// The same name is spelled out in grava_audio, which writes the file. The overwrite check and the
// comparison in main look for it here, so the two must change together.
constexpr const char* AUDIO = "audio.wav";
// The run's private folder inside the output folder, removed at its end.
constexpr const char* TEMPORARIO = "/.gui-captura-XXXXXX";

// Printed as it stands by --help. The bounds and defaults in it are plain text that nothing ties
// to the constants above, so a change to FPS_MAX, GIF_FPS_MAX, TELA_MIN or the like has to be made
// here too.
constexpr const char* AJUDA = R"(usage: gui-captura --saida DIR [options] [--] GAME [ARGS...]

Plays GAME on a private X server (Xvfb; only the tool and the game hold its
cookie), sends it the events of a timeline and saves its window's frames.
Everything is written into DIR, nowhere else, each file made whole in a
private folder DIR/.gui-captura-* and renamed into place (a link at its
name is replaced, never written through):
  NAME.png       each "shot NAME" of the timeline, cropped to the window
  NAME.diff.png  with --esperado, for each frame that differs
  saida.txt      what the game printed
  audio.wav      with --audio disco, what it played (S16 stereo 44100 Hz)
  NAME.gif       with --gif NAME

Options:
  --saida DIR         output folder (made if missing; its parent must exist)
  --gravar FILE       record a session into the timeline FILE instead of
                      playing one: the game runs on your screen (DISPLAY),
                      on the fixed clock at its pace, and every input event
                      it takes is written as a "got" line with its frame
                      (a game controller's as pad lines: down/up Pad NAME,
                      stick, trigger; its right stick only as a comment);
                      when the game ends or its window is closed, FILE gets
                      a shot of the last frame and an end, and DIR gets that
                      shot (fim.png), saida.txt and, with --audio disco,
                      audio.wav (then the player hears nothing); Ctrl-C
                      abandons it. No --roteiro, -e, --esperado,
                      --referencias or --gif
  --roteiro FILE      timeline file (one event a line, see below)
  -e LINE             one timeline line (may repeat; after the file's)
  --relogio fixo|real fixo (default): a preloaded fixed clock: the game's
                      SDL_GetTicks, SDL_GetTicks64, SDL_GetPerformanceCounter
                      and time() advance 1/FPS s per frame presented, so
                      frame N is the same picture on every run. It
                      also advances when the game sleeps: SDL_Delay,
                      nanosleep, usleep, sleep and relative
                      clock_nanosleep from the game's own code in its
                      main thread return at once, the clock moved on by
                      what was asked, in whole frames (a frame is still
                      one present: the clock shows the next frame once
                      the sleeps pass the end of the current one, and a
                      present ends it), so a game that waits for its next
                      tick runs, the same on every run. SDL's, the GL
                      stack's, other threads' and the programs the game
                      starts keep the real clock. A game that busy-waits
                      on the clock without sleeping or presenting never
                      sees it move: the run fails with "no frame N within
                      S s: the game busy-waits on the clock";
                      real: wall-clock times, no frame numbers
  --fps N             frames per second of the fixed clock (1 to 1000; 60)
  --audio silencio|disco   silent (default) or its sound to audio.wav (at
                      most 3600 s): on the fixed clock every output device
                      the game opens (SDL_OpenAudioDevice or SDL_OpenAudio,
                      by callback or SDL_QueueAudio; S16 stereo 44100 Hz,
                      another format fails the run) is mixed in, a sound
                      started while frame N is drawn begins at N/FPS s and
                      the file lasts (END + 1)/FPS s, END the last frame of
                      the run (the clock's: later when the game sleeps);
                      on the real clock SDL's disk driver writes it as it
                      plays
  --gif NAME          an animated GIF of the whole run
  --gif-fps N         GIF pictures per second (1 to 100; 10)
  --esperado DIR      compare each shot NAME with DIR/NAME.png; a mismatch
                      writes NAME.diff.png (red: differs, blue: masked) and
                      makes the exit status 1, as does a DIR/NAME.png that
                      no shot made; DIR is not the output folder. With
                      --audio disco a DIR/audio.wav is compared sample for
                      sample with the run's (fixed clock only)
  --tolerancia N      largest difference per colour channel still equal
                      (0 to 255; 0)
  --mascara FILE      pixels black or transparent in FILE are not compared
                      (DIR/NAME.mascara.png, if present, is used for NAME)
  --referencias       make or remake references: DIR gets the shots alone,
                      and audio.wav with --audio disco, all at once at the
                      end of a good run (a failed or interrupted one leaves
                      the old set as it was; saida.txt is not kept; no --gif
                      or --esperado); PNGs in DIR that no shot made are named
  --dir DIR           the game's working directory (default: the current one)
  --tela WxH          the X server's screen (16 to 8192 each; 1024x768)
  --limite S          longest wait for the game at any point (1 to 86400 s; 60)

Timeline: "at SECONDS EVENT" or "frame N EVENT"; # starts a comment.
  down KEY | up KEY | tap KEY    KEY as the game sees it: Space, Return,
                                 Left, A, Escape, Left Shift, Keypad Enter...;
                                 Ctrl-, Alt-, Shift- before it hold the
                                 modifier too (tap Shift-A); a name the game
                                 would see otherwise is refused
  move X Y                       pointer to window pixel (X, Y)
  press BUTTON | release BUTTON  left or right
  click BUTTON X Y               move, press and release
  drag BUTTON X1 Y1 X2 Y2 [D]    press at (X1, Y1), move in steps over D
                                 (frames or seconds, as the line; default
                                 10 frames or 0.2 s), release at (X2, Y2)
  down PAD | up PAD | tap PAD    a game controller's button as the game sees
                                 it: Pad A, Pad B, Pad X, Pad Y, Pad Back,
                                 Pad Guide, Pad Start, Pad LeftStick,
                                 Pad RightStick, Pad LeftShoulder,
                                 Pad RightShoulder, Pad Up/Down/Left/Right
                                 (the D-pad), Pad LT, Pad RT (the trigger
                                 all the way); Pad2 ... Pad4 for the other
                                 pads. A tap is released a frame (fixed
                                 clock) or 0.05 s (real clock) later; SDL
                                 holds a Guide release back until 250 ms
                                 of real time after its press
  stick PAD X Y                  the left stick at X, Y (-32768 to 32767 each;
                                 0 0 the centre, -32768 left and up)
  trigger PAD LT|RT V            a trigger at V (0 released to 32767)
  shot NAME                      save the frame as NAME.png (each name once;
                                 no ".diff" or ".mascara" in it)
  got ...                        an input event as the game took it, written
                                 by --gravar (key down|up SCANCODE KEYCODE MOD
                                 REPEAT, button down|up BUTTON X Y CLICKS,
                                 motion X Y XREL YREL BUTTONS, wheel X Y
                                 DIRECTION, quit): given to the game inside
                                 it in that frame (N counts the frames
                                 presented before it, plus one), clicks
                                 included, while the X server's input is
                                 dropped; frame numbers only, and no typed
                                 input beside it
  end                            end the run here (default: the last event);
                                 the earliest end counts, later lines are
                                 named in a warning
With the fixed clock, "at T" is frame round(T * FPS); frames count from 1
to 10000000; a shot at frame N is the picture of frame N, and input at
frame N reaches the game in frame N + 1; SDL's own timing (double clicks)
keeps the real clock. With the real clock, times count from the window's
appearance. A window that grows or moves is shot and clicked where it is
now; a game showing two windows fails the run. Auto-repeat is off: a held
key sends one press. A timeline with pad events gives the game SDL's
virtual game controllers, as many as the highest pad it names (Pad2: two),
connected from its start (a library preloaded on either clock attaches
them); a controller plugged into the machine itself would count first.
Coordinates are -32768 to 32767; a drag has at most 10000 steps, a
timeline 1000000 events, a GIF 10000 pictures and 256 MiB.

Exit status: 0 all well, 1 a frame differs from its reference, 2 bad usage
or timeline (refused before the run, as are an input the run would write
over and an output folder it cannot write into), 3 the run failed (the
message says why; everything the run started has ended, also what the game
started outside its process group, and nothing half written is left).
)";

// The inner corrida part is what the run receives; the rest is used by main alone, before the run
// to check and plan, after it to compare. gravar sits outside at first and is copied into the
// inner part once main has checked its path.
struct Opcoes {
    corrida::Opcoes corrida;
    std::string gravar;
    std::string roteiro, esperado, mascara;
    std::vector<std::string> linhas;
    int tolerancia = 0;
    bool referencias = false;
};

// Callers go on as if the check had passed, so this must not return. It ends the process without
// removing any folder: call it only while the run's private folder does not exist yet, as main
// does.
[[noreturn]] void erro_uso(const std::string& msg) {
    std::fprintf(stderr, "gui-captura: %s\n(gui-captura --help shows the usage)\n", msg.c_str());
    std::exit(USO);
}

// The children are ended first, because nothing of this process runs after the signal takes its
// default action. Raising it again, rather than calling exit, lets the caller see a process ended
// by that signal.
void ao_sinal(int sig) {
    corrida::encerra_filhos();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Reads options up to "--" or the first word that is not one; the remainder belongs to the game.
// With "--fps 30 jogo --fps 5" the run has 30 fps and the game gets "--fps 5". A repeated option
// replaces its earlier value, except -e, which adds a line. Combinations are judged after the
// loop, so the order of options does not matter.
Opcoes le_opcoes(int argc, char** argv) {
    Opcoes o;
    corrida::Opcoes& s = o.corrida;
    int i = 1;
    // Moves i onto the value, and the loop's own i++ then steps past it. The next word is taken
    // whatever it looks like, even with a leading dash. Call it once per option: a second call
    // would eat the following word.
    auto valor = [&](const char* opcao) -> std::string {
        if (i + 1 >= argc) erro_uso(std::string(opcao) + " needs a value");
        return argv[++i];
    };
    // The bounds go to inteiro before the cast, so the long fits an int as long as callers pass
    // bounds that do.
    auto inteiro_de = [&](const char* opcao, long min, long max) {
        long v = 0;
        const std::string t = valor(opcao);
        if (!inteiro(t, min, max, &v))
            erro_uso(std::string(opcao) + " takes a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not \"" + mostra(t) + "\"");
        return static_cast<int>(v);
    };
    for (; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            // Acts as soon as it is reached, so --saida and a game are not needed for it, but a
            // bad option to its left is reported instead.
            std::fputs(AJUDA, stdout);
            std::printf("\nThe game runs with SDL_VIDEODRIVER=x11 on the private display, and with");
            // Taken from the run's own table, so a default added there shows up here without a
            // change to the text.
            for (const corrida::Padrao& p : corrida::AMBIENTE_PADRAO) std::printf(" %s=%s", p.nome, p.valor);
            std::printf("\nunless the environment sets them.\n");
            std::exit(OK);
        } else if (a == "--saida") {
            s.saida = valor("--saida");
        } else if (a == "--gravar") {
            o.gravar = valor("--gravar");
        } else if (a == "--roteiro") {
            o.roteiro = valor("--roteiro");
        } else if (a == "-e") {
            o.linhas.push_back(valor("-e"));
        } else if (a == "--relogio") {
            const std::string v = valor("--relogio");
            if (v != "fixo" && v != "real") erro_uso("--relogio is fixo or real");
            s.fixo = v == "fixo";
        } else if (a == "--fps") {
            s.fps = inteiro_de("--fps", 1, FPS_MAX);
        } else if (a == "--audio") {
            const std::string v = valor("--audio");
            if (v != "silencio" && v != "disco") erro_uso("--audio is silencio or disco");
            s.disco = v == "disco";
        } else if (a == "--gif") {
            s.gif = valor("--gif");
            // "demo" becomes "demo.gif" and "demo.gif" stays. The size is tested first because
            // size() - 4 would wrap around on a shorter name and compare would throw. The name is
            // checked after the suffix is added, as that is the name written.
            if (s.gif.size() < 4 || s.gif.compare(s.gif.size() - 4, 4, ".gif") != 0) s.gif += ".gif";
            if (!nome_simples(s.gif)) erro_uso("--gif takes a plain file name, written into the output folder");
        } else if (a == "--gif-fps") {
            s.gif_fps = inteiro_de("--gif-fps", 1, GIF_FPS_MAX);
        } else if (a == "--esperado") {
            o.esperado = valor("--esperado");
        } else if (a == "--tolerancia") {
            o.tolerancia = inteiro_de("--tolerancia", 0, TOLERANCIA_MAX);
        } else if (a == "--mascara") {
            o.mascara = valor("--mascara");
        } else if (a == "--referencias") {
            o.referencias = true;
        } else if (a == "--dir") {
            s.dir = valor("--dir");
        } else if (a == "--tela") {
            const std::string v = valor("--tela");
            const size_t x = v.find('x');
            long w = 0, h = 0;
            // "800x600" splits at the first x into 800 and 600. The npos test must come first:
            // without an x, the second substr would start at 0 and read the whole text as a
            // height. An upper-case X does not separate.
            if (x == std::string::npos || !inteiro(v.substr(0, x), TELA_MIN, TELA_MAX, &w) ||
                !inteiro(v.substr(x + 1), TELA_MIN, TELA_MAX, &h))
                erro_uso("--tela is WIDTHxHEIGHT, each from " + std::to_string(TELA_MIN) + " to " +
                         std::to_string(TELA_MAX) + ", not \"" + mostra(v) + "\"");
            s.tela_w = static_cast<int>(w);
            s.tela_h = static_cast<int>(h);
        } else if (a == "--limite") {
            const std::string v = valor("--limite");
            char* fim = nullptr;
            errno = 0;
            const double d = std::strtod(v.c_str(), &fim);
            // An empty text needs its own test, since strtod stops at its end and looks finished.
            // "5s" fails on *fim, and "1e999" on errno. The range is written as a negated "inside"
            // test so that "nan", for which every comparison is false, is refused too.
            if (v.empty() || *fim != '\0' || errno != 0 || !(d >= LIMITE_MIN_S && d <= LIMITE_MAX_S))
                erro_uso("--limite takes seconds from 1 to 86400, not \"" + mostra(v) + "\"");
            s.limite_s = d;
        } else if (a == "--") {
            // Steps over the "--" itself, so that a game or argument starting with a dash can
            // follow it.
            i++;
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as an option and falls to the branch below, as the
            // game's name.
            erro_uso("unknown option " + mostra(a));
        } else {
            break;
        }
    }
    // The first word is the program and the others are its arguments, passed on unread.
    for (; i < argc; i++) s.jogo.push_back(argv[i]);
    if (s.saida.empty()) erro_uso("--saida DIR is required: the folder everything is written into");
    // Past this point jogo has at least one element; main uses jogo[0] without asking again.
    if (s.jogo.empty()) erro_uso("no game given");
    // A recording makes its timeline instead of playing one, so whatever feeds, compares or
    // pictures a played run is refused here rather than silently ignored.
    if (!o.gravar.empty() && (!o.roteiro.empty() || !o.linhas.empty() || !o.esperado.empty() || o.referencias ||
                              !s.gif.empty() || !s.fixo))
        erro_uso("--gravar records a session on the fixed clock: no --roteiro, -e, --esperado, --referencias, "
                 "--gif or --relogio real with it");
    if (o.referencias && (!s.gif.empty() || !o.esperado.empty()))
        erro_uso("--referencias writes the references alone: no --gif or --esperado with it");
    return o;
}

// The timeline file: a regular file of reasonable size, read whole.
std::string le_roteiro(const std::string& caminho) {
    // Looked at before opening: a FIFO could block the open and a device might never end, while
    // the size limit bounds the memory the whole text takes.
    struct stat st;
    if (stat(caminho.c_str(), &st) != 0)
        erro_uso("cannot read the timeline " + caminho + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) erro_uso("cannot read the timeline " + caminho + ": not a regular file");
    if (st.st_size > ROTEIRO_MAX) erro_uso("cannot read the timeline " + caminho + ": larger than 16 MiB");
    std::ifstream f(caminho, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f.good() && !f.eof()) erro_uso("cannot read the timeline " + caminho);
    if (!f.is_open()) erro_uso("cannot read the timeline " + caminho + ": " + std::strerror(errno));
    return texto;
}

// The same folder or file, by device and inode.
bool mesmo(const std::string& a, const std::string& b) {
    // Two spellings of one folder, or a link to it, count as the same because stat follows links.
    // If either path is missing the answer is false, so an output folder still to be made never
    // matches.
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// A mask checked before the run: a PNG no bigger than the screen, decoded.
void confere_mascara(const std::string& caminho, const corrida::Opcoes& s) {
    // The size is asked for first, so a picture larger than the screen is refused before its
    // pixels are decoded. A mask exactly as large as the screen passes.
    int w = 0, h = 0;
    std::string porque;
    if (!imagem::tamanho_png(caminho, &w, &h, &porque)) erro_uso("cannot read the mask " + caminho + ": " + porque);
    if (w > s.tela_w || h > s.tela_h)
        erro_uso("the mask " + caminho + " is " + std::to_string(w) + "x" + std::to_string(h) +
                 ", larger than the screen: no window can match it");
    // The decoded picture is thrown away: this only proves now that the file can be read, instead
    // of finding out after a whole run.
    imagem::Imagem m;
    if (!imagem::le_png(caminho, &m, &porque)) erro_uso("cannot read the mask " + caminho + ": " + porque);
}

// The file at caminho, by its real path, is NAME in the output folder
// (whose real path is saida): an output of that name would replace it.
bool seria_sobrescrito(const std::string& caminho, const std::string& saida, const std::string& nome) {
    // With saida "/tmp/s" and nome "a.png", the path "../s/a.png" seen from /tmp/x resolves to
    // "/tmp/s/a.png" and is a match. A path that does not exist cannot be resolved and gives
    // false, as does an empty saida. A link in the output folder to a file elsewhere is no match,
    // since its real path lies outside.
    char real[PATH_MAX];
    return !saida.empty() && realpath(caminho.c_str(), real) != nullptr && saida + "/" + nome == real;
}

// PNGs in the references' folder that no shot of this run made.
void nomeia_sobras(const std::string& dir, const std::vector<std::string>& fotos) {
    // With the error code, a folder that cannot be opened gives an empty loop and no warnings,
    // rather than an exception after a good run.
    std::error_code ec;
    std::vector<std::string> sobras;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() <= 4 || n.compare(n.size() - 4, 4, ".png") != 0) continue;
        // Masks are made by hand for a shot and kept beside it, so they are not leftovers. A
        // NAME.diff.png does count as one.
        if (n.find(".mascara.png") != std::string::npos) continue;
        bool feita = false;
        for (const std::string& f : fotos) feita = feita || f + ".png" == n;
        if (!feita) sobras.push_back(n);
    }
    // A directory is listed in no fixed order; sorting gives the same warnings in the same order
    // on each run.
    std::sort(sobras.begin(), sobras.end());
    for (const std::string& n : sobras)
        std::fprintf(stderr, "gui-captura: warning: %s/%s was made by no shot of this run\n", dir.c_str(), n.c_str());
}

}  // namespace

// The order is: options, timeline, checks of everything named, output folder, signals, run,
// comparison. Whatever can be refused is refused before the private folder is made, so bad usage
// starts no game and leaves nothing half written.
int main(int argc, char** argv) {
    // Standard input, output and error closed by the caller are /dev/null,
    // so nothing the run opens (the X connection) takes their numbers.
    for (int fd = open("/dev/null", O_RDWR); fd >= 0 && fd <= 2; fd = open("/dev/null", O_RDWR)) {
    }
    // "wrote" and "DIFFERS" lines in the order they happen, also in a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Opcoes op = le_opcoes(argc, argv);
    // A reference, not a copy: the paths settled below through s are the ones the run gets.
    corrida::Opcoes& s = op.corrida;

    // Built once all options are known, so --fps and --relogio hold for the timeline wherever they
    // stand on the command line.
    const roteiro::Relogio relogio = {s.fixo, s.fps};
    roteiro::Roteiro r;
    std::string gravado_de;  // "# recorded from ..." of a recorded timeline
    if (!op.roteiro.empty()) {
        const std::string texto = le_roteiro(op.roteiro);
        const size_t de = texto.find(GRAVADO_DE);
        // The marker counts only at the start of a line, and only its first occurrence in the text
        // is looked at. If the line is the last one without a newline, find gives npos; the length
        // computed from it is still larger than what remains, and substr cuts it to the end of the
        // text.
        if (de != std::string::npos && (de == 0 || texto[de - 1] == '\n'))
            gravado_de = texto.substr(de + std::strlen(GRAVADO_DE),
                                      texto.find('\n', de) - de - std::strlen(GRAVADO_DE));
        size_t ini = 0;
        // n is the line number shown in errors, counted from 1 as editors do. A final newline adds
        // no empty line, because ini then equals the size; a last line without one ends at the
        // size instead.
        for (int n = 1; ini < texto.size(); n++) {
            size_t fim = texto.find('\n', ini);
            if (fim == std::string::npos) fim = texto.size();
            const std::string erro =
                roteiro::le_linha(texto.substr(ini, fim - ini), op.roteiro + ":" + std::to_string(n), relogio, &r);
            if (!erro.empty()) erro_uso(erro);
            ini = fim + 1;
        }
    }
    // These lines go into the same r, after the file's, and errors name them by position: "-e 1",
    // "-e 2".
    for (size_t k = 0; k < op.linhas.size(); k++) {
        const std::string erro = roteiro::le_linha(op.linhas[k], "-e " + std::to_string(k + 1), relogio, &r);
        if (!erro.empty()) erro_uso(erro);
    }
    roteiro::Plano plano;
    // A GIF rate of 0 tells the planner that no GIF is wanted. The events it returns are what the
    // checks below take the shot names from.
    const std::string erro = roteiro::planeja(r, relogio, s.gif.empty() ? 0 : s.gif_fps, &plano);
    if (!erro.empty()) erro_uso(erro);

    // What the run compares with, checked before anything is made.
    struct stat st;
    if (!op.esperado.empty()) {
        if (stat(op.esperado.c_str(), &st) != 0)
            erro_uso("cannot read the reference folder " + op.esperado + ": " + std::strerror(errno));
        if (!S_ISDIR(st.st_mode)) erro_uso("the reference folder " + op.esperado + " is not a folder");
        // Read permission lets the folder be listed, search permission lets the files in it be
        // opened; the comparison needs the second for every reference.
        if (access(op.esperado.c_str(), R_OK | X_OK) != 0)
            erro_uso("cannot read the reference folder " + op.esperado + ": " + std::strerror(errno));
        if (mesmo(op.esperado, s.saida))
            erro_uso("--saida and --esperado are the same folder: the shots would overwrite the references");
    }
    if (!op.mascara.empty()) confere_mascara(op.mascara, s);

    // A sound longer than audio.wav may hold, refused now.
    const double audio_s = s.fixo ? (plano.fim + 1) / s.fps : plano.fim;
    // On the fixed clock fim is a frame number: 599 at 60 fps is 600 / 60 = 10 s. On the real
    // clock it is already in seconds. This judges the plan only; grava_audio holds the sound to
    // the same limit after the run.
    if (s.disco && audio_s > corrida::AUDIO_MAX_S)
        erro_uso("the run would record " + std::to_string(static_cast<long>(audio_s)) + " s of sound (at most " +
                 std::to_string(static_cast<long>(corrida::AUDIO_MAX_S)) +
                 " s with --audio disco): shorten the run");

    // Nothing the run reads may be among what it writes.
    {
        char real_saida[PATH_MAX];
        // Empty when the output folder does not exist yet; seria_sobrescrito then answers false
        // throughout, rightly, as nothing can be inside it.
        const std::string saida_real = realpath(s.saida.c_str(), real_saida) != nullptr ? real_saida : "";
        std::vector<std::string> saidas = {SAIDA_JOGO};
        if (s.disco) saidas.push_back(AUDIO);
        if (!s.gif.empty()) saidas.push_back(s.gif);
        std::vector<std::pair<std::string, std::string>> entradas;  // what, path
        if (!op.roteiro.empty()) entradas.push_back({"the timeline", op.roteiro});
        if (!op.mascara.empty()) entradas.push_back({"the mask", op.mascara});
        // Only a name with a slash is a path from here; a bare command name is left out.
        if (s.jogo[0].find('/') != std::string::npos) entradas.push_back({"the game", s.jogo[0]});
        if (!op.esperado.empty() && s.disco) entradas.push_back({"the reference", op.esperado + "/" + AUDIO});
        for (const roteiro::Evento& e : plano.eventos) {
            if (e.tipo != roteiro::Tipo::FOTO) continue;
            saidas.push_back(e.nome + ".png");
            if (op.esperado.empty()) continue;
            saidas.push_back(e.nome + ".diff.png");
            entradas.push_back({"the reference", op.esperado + "/" + e.nome + ".png"});
            // Added for each shot whether the file exists or not: a missing mask cannot be
            // resolved and so never matches.
            entradas.push_back({"the mask", op.esperado + "/" + e.nome + ".mascara.png"});
        }
        // Each input is held against every output, not just the one of its own kind: with --saida
        // s and a "shot a", the mask s/a.png is refused because the shot would replace it.
        for (const auto& [que, caminho] : entradas)
            for (const std::string& n : saidas)
                if (seria_sobrescrito(caminho, saida_real, n))
                    erro_uso(que + " " + mostra(caminho) + " is " + mostra(s.saida + "/" + n) +
                             ", which the run writes: keep it out of the output folder");
    }

    // The recording's timeline: a file, in a folder that can be written.
    if (!op.gravar.empty()) {
        const size_t barra = op.gravar.rfind('/');
        // "a.txt" gives ".", "/a.txt" gives "/" and "d/a.txt" gives "d". The root needs its own
        // case, as cutting at position 0 would leave an empty path.
        const std::string pasta = barra == std::string::npos ? "." : barra == 0 ? "/" : op.gravar.substr(0, barra);
        // lstat looks at the link itself, so a link is refused even when it leads to a regular
        // file. A file that does not exist yet is fine.
        if (lstat(op.gravar.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            erro_uso("--gravar " + op.gravar + ": not a regular file");
        if (access(pasta.c_str(), W_OK | X_OK) != 0)
            erro_uso("--gravar " + op.gravar + ": cannot write in " + pasta + ": " + std::strerror(errno));
        // Set only now that the path has passed; a non-empty value is what later chooses recording
        // over playing.
        s.gravar = op.gravar;
    }

    // The output folder: made if missing, never its parents.
    while (s.saida.size() > 1 && s.saida.back() == '/') s.saida.pop_back();
    if (stat(s.saida.c_str(), &st) != 0) {
        // mkdir makes one level only, so a missing parent ends here with its error. An existing
        // folder, or a link to one, skips this.
        if (mkdir(s.saida.c_str(), 0755) != 0)
            erro_uso("cannot make the output folder " + s.saida + ": " + std::strerror(errno));
    } else if (!S_ISDIR(st.st_mode)) {
        erro_uso(s.saida + " is not a folder");
    }
    char real[PATH_MAX];
    // Resolved again because the folder may have been made just now. The absolute path keeps its
    // meaning whatever working directory is used later.
    if (realpath(s.saida.c_str(), real) != nullptr) s.saida = real;
    // The run's private folder: also a folder that cannot be written into
    // is refused here, before anything starts.
    std::string temporario = s.saida + TEMPORARIO;
    // mkdtemp writes the chosen letters over the X's, so it needs the string's own buffer. Lying
    // inside the output folder, its files can be renamed into place without crossing to another
    // file system.
    if (mkdtemp(&temporario[0]) == nullptr)
        erro_uso("cannot write into the output folder " + s.saida + ": " + std::strerror(errno));
    s.temporario = temporario;
    s.referencias = op.referencias;
    // A path to the game counts from here, not from the game's --dir.
    if (s.jogo[0].find('/') != std::string::npos && realpath(s.jogo[0].c_str(), real) != nullptr) s.jogo[0] = real;

    // Held back until all checks have passed, so a refused command prints its error alone.
    for (const std::string& a : plano.avisos) std::fprintf(stderr, "gui-captura: warning: %s\n", a.c_str());
    if (!gravado_de.empty()) {
        // The text has to equal the recorded line character for character, so a change to this
        // format, or to what identidade gives, makes older recordings warn. A different --fps
        // alone is enough for a warning; the run goes on either way.
        const std::string agora = corrida::identidade(s.jogo[0]) + "; " + std::to_string(s.fps) + " fps";
        if (agora != gravado_de)
            std::fprintf(stderr, "gui-captura: warning: the timeline was recorded from %s, this run is %s: "
                                 "the replay may differ\n", gravado_de.c_str(), agora.c_str());
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, ao_sinal);
    // Writing to a pipe whose reader has gone now fails with EPIPE instead of ending this process
    // without any cleaning up.
    signal(SIGPIPE, SIG_IGN);

    // A recording ends here with its own status; the plan made above goes unused, and nothing is
    // compared.
    if (!s.gravar.empty()) return corrida::grava(s);
    std::vector<std::string> fotos;
    // fotos receives the shots' names without ".png"; the comparison and the leftover warnings
    // work from that list.
    const int rc = corrida::roda(s, plano, &fotos);
    if (rc != OK) return rc;
    if (op.referencias) {
        // Reached only after a good run: a failed one has returned above and names no leftovers.
        // The warnings leave the status at OK.
        nomeia_sobras(s.saida, fotos);
        return OK;
    }
    if (op.esperado.empty()) return rc;
    imagem::Comparacao c;
    c.saida = s.saida;
    c.esperado = op.esperado;
    c.mascara = op.mascara;
    c.tolerancia = op.tolerancia;
    // Kept in a variable rather than joined with the sound's test, so that a differing picture
    // does not stop the sound from being compared and reported as well.
    const bool fotos_iguais = imagem::compara(c, fotos);
    // On the real clock the sound follows the machine: it is not compared.
    const bool audio_igual = !s.disco || !s.fixo || wav::compara(s.saida + "/" + AUDIO, op.esperado + "/" + AUDIO);
    return fotos_iguais && audio_igual ? OK : corrida::DIFERE;
}
