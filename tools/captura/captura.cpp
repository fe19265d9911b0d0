// gui-captura: plays a game on a private X server, drives it from a timeline
// of keys and mouse events, and saves what its window shows (PNG frames, an
// animated GIF) and what it plays (WAV). With --esperado it compares every
// frame with a reference picture. It writes into its output folder only.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef RELOGIO_RELATIVO
#define RELOGIO_RELATIVO "../lib/gui"
#endif

namespace {

// ---- Defaults --------------------------------------------------------------

// What the game's environment gets unless the caller's already says it.
struct Padrao {
    const char* nome;
    const char* valor;
};
constexpr Padrao AMBIENTE_PADRAO[] = {
    // llvmpipe's rasteriser threads cost more than they save on a frame this
    // small: it rasterises on the main thread (docs/performance.md).
    {"LP_NUM_THREADS", "0"},
    // Mesa would otherwise keep a shader cache under $HOME.
    {"MESA_SHADER_CACHE_DISABLE", "true"},
};

constexpr const char* RELOGIO_SO = "gui-relogio.so";  // the fixed clock, preloaded
constexpr int FPS_PADRAO = 60;          // fixed clock: frames per second
constexpr int GIF_FPS_PADRAO = 10;      // GIF: pictures per second
constexpr double LIMITE_PADRAO_S = 60;  // longest wait for the game at any point
// Real clock: a window is the game's once it has stayed viewable this long,
// seconds. SDL shows a first window, then replaces it for an OpenGL renderer.
constexpr double ESTAVEL_S = 1.0;
constexpr double FIM_S = 10;            // wait for the game to end after SIGTERM
constexpr double MARGEM_REAL_S = 0.5;   // real clock: run on after the last event
constexpr double PASSO_ARRASTO_S = 1.0 / 60;  // real clock: time between drag steps
constexpr int TELA_L = 1024, TELA_A = 768;  // the X server's screen, pixels

// The disk audio driver writes what the framework opens: S16LE stereo 44100 Hz.
constexpr int AUDIO_FREQ = 44100, AUDIO_CANAIS = 2, AUDIO_BITS = 16;

// Exit statuses.
constexpr int OK = 0, DIFERE = 1, USO = 2, FALHA = 3;

constexpr const char* AJUDA = R"(usage: gui-captura --saida DIR [options] [--] GAME [ARGS...]

Plays GAME on a private X server (Xvfb), sends it the events of a timeline
and saves its window's frames. Everything is written into DIR, nowhere else:
  NAME.png       each "shot NAME" of the timeline, cropped to the window
  NAME.diff.png  with --esperado, for each frame that differs
  saida.txt      what the game printed
  audio.wav      with --audio disco, what it played (S16 stereo 44100 Hz)
  NAME.gif       with --gif NAME

Options:
  --saida DIR         output folder (made if missing; its parent must exist)
  --roteiro FILE      timeline file (one event a line, see below)
  -e LINE             one timeline line (may repeat; after the file's)
  --relogio fixo|real fixo (default): a preloaded fixed clock: the game's
                      SDL_GetTicks, SDL_GetTicks64, SDL_GetPerformanceCounter
                      and time() advance 1/FPS s per frame presented, so
                      frame N is the same picture on every run;
                      real: wall-clock times, no frame numbers
  --fps N             frames per second of the fixed clock (default 60)
  --audio silencio|disco   silent (default) or SDL's disk driver to audio.wav
  --gif NAME          an animated GIF of the whole run
  --gif-fps N         GIF pictures per second (default 10)
  --esperado DIR      compare each shot NAME with DIR/NAME.png; a mismatch
                      writes NAME.diff.png (red: differs, blue: masked) and
                      makes the exit status 1, as does a DIR/NAME.png that
                      no shot made
  --tolerancia N      largest difference per colour channel still equal (0)
  --mascara FILE      pixels black or transparent in FILE are not compared
                      (DIR/NAME.mascara.png, if present, is used for NAME)
  --dir DIR           the game's working directory (default: the current one)
  --tela WxH          the X server's screen (default 1024x768)
  --limite S          longest wait for the game at any point (default 60 s)

Timeline: "at SECONDS EVENT" or "frame N EVENT"; # starts a comment.
  down KEY | up KEY | tap KEY    KEY as the game sees it: Space, Return,
                                 Left, A, Escape, Left Shift, Keypad Enter...;
                                 Ctrl-, Alt-, Shift- before it hold the
                                 modifier too (tap Shift-A)
  move X Y                       pointer to window pixel (X, Y)
  press BUTTON | release BUTTON  left or right
  click BUTTON X Y               move, press and release
  drag BUTTON X1 Y1 X2 Y2 [D]    press at (X1, Y1), move in steps over D
                                 (frames or seconds, as the line; default
                                 10 frames or 0.2 s), release at (X2, Y2)
  shot NAME                      save the frame as NAME.png
  end                            end the run here (default: the last event)
With the fixed clock, "at T" is frame round(T * FPS); frames count from 1;
a shot at frame N is the picture of frame N, and input at frame N reaches
the game in frame N + 1; SDL's own timing (double clicks) keeps the real
clock. With the real clock, times count from the window's appearance.
Auto-repeat is off: a held key sends one press.

Exit status: 0 all well, 1 a frame differs from its reference, 2 bad usage
or timeline, 3 the run failed (the message says why).
)";

// ---- Small helpers ---------------------------------------------------------

[[noreturn]] void erro_uso(const std::string& msg) {
    std::fprintf(stderr, "gui-captura: %s\n(gui-captura --help shows the usage)\n", msg.c_str());
    std::exit(USO);
}

double agora_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool numero(const std::string& s, double* v) {
    char* fim = nullptr;
    errno = 0;
    *v = std::strtod(s.c_str(), &fim);
    return !s.empty() && *fim == '\0' && errno == 0 && std::isfinite(*v);
}

bool inteiro(const std::string& s, long* v) {
    char* fim = nullptr;
    errno = 0;
    *v = std::strtol(s.c_str(), &fim, 10);
    return !s.empty() && *fim == '\0' && errno == 0;
}

// A name for a file in the output folder: no path, nothing hidden.
bool nome_simples(const std::string& n) {
    if (n.empty() || n[0] == '.' || n.size() > 200) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

std::string le_arquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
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

// ---- Pictures --------------------------------------------------------------

struct Imagem {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // w * h * 4
    const uint8_t* px(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    uint8_t* px(int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

bool le_png(const std::string& caminho, Imagem* im, std::string* porque) {
    png_image p;
    std::memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, caminho.c_str())) {
        *porque = p.message;
        return false;
    }
    p.format = PNG_FORMAT_RGBA;
    im->w = static_cast<int>(p.width);
    im->h = static_cast<int>(p.height);
    im->rgba.assign(PNG_IMAGE_SIZE(p), 0);
    if (!png_image_finish_read(&p, nullptr, im->rgba.data(), 0, nullptr)) {
        *porque = p.message;
        png_image_free(&p);
        return false;
    }
    return true;
}

bool escreve_png(const std::string& caminho, const Imagem& im) {
    std::vector<uint8_t> rgb(static_cast<size_t>(im.w) * im.h * 3);
    for (size_t i = 0, n = static_cast<size_t>(im.w) * im.h; i < n; i++)
        std::memcpy(&rgb[i * 3], &im.rgba[i * 4], 3);
    png_image p;
    std::memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    p.width = static_cast<png_uint_32>(im.w);
    p.height = static_cast<png_uint_32>(im.h);
    p.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&p, caminho.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    if (!ok) std::fprintf(stderr, "gui-captura: cannot write %s: %s\n", caminho.c_str(), p.message);
    return ok;
}

// ---- GIF ---------------------------------------------------------------------

// An animated GIF built frame by frame: each picture stores only the
// rectangle that changed, with its own palette (exact up to 256 colours,
// else 3-3-2 bits), LZW-coded.
struct Gif {
    std::vector<uint8_t> dados;
    Imagem anterior;
    int atraso_cs = 10;  // hundredths of a second per picture

    // Byte by byte: GCC 12 misreads vector::insert at the end as an overflow.
    void anexa(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; i++) dados.push_back(p[i]);
    }
    void anexa(std::initializer_list<uint8_t> b) {
        for (uint8_t c : b) dados.push_back(c);
    }

    void u16(int v) {
        dados.push_back(static_cast<uint8_t>(v & 0xff));
        dados.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }

    void inicio(int w, int h) {
        anexa({'G', 'I', 'F', '8', '9', 'a'});
        u16(w);
        u16(h);
        anexa({0x00, 0x00, 0x00});  // no global palette
        // Loop for ever.
        const uint8_t netscape[] = {0x21, 0xff, 0x0b, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                    '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        anexa(netscape, sizeof netscape);
    }

    void lzw(const std::vector<uint8_t>& idx, int bits_min) {
        dados.push_back(static_cast<uint8_t>(bits_min));
        std::vector<uint8_t> bloco;
        uint32_t acc = 0;
        int nacc = 0;
        auto emite = [&](int codigo, int bits) {
            acc |= static_cast<uint32_t>(codigo) << nacc;
            nacc += bits;
            while (nacc >= 8) {
                bloco.push_back(static_cast<uint8_t>(acc & 0xff));
                acc >>= 8;
                nacc -= 8;
                if (bloco.size() == 255) {
                    dados.push_back(255);
                    anexa(bloco.data(), bloco.size());
                    bloco.clear();
                }
            }
        };
        const int limpa = 1 << bits_min, fim = limpa + 1;
        std::map<std::pair<int, int>, int> tabela;
        int proximo = fim + 1, bits = bits_min + 1;
        emite(limpa, bits);
        int atual = -1;
        for (uint8_t c : idx) {
            if (atual < 0) {
                atual = c;
                continue;
            }
            auto it = tabela.find({atual, c});
            if (it != tabela.end()) {
                atual = it->second;
                continue;
            }
            emite(atual, bits);
            if (proximo < 4096) {
                tabela[{atual, c}] = proximo++;
                if (proximo > (1 << bits) && bits < 12) bits++;
            } else {
                emite(limpa, bits);
                tabela.clear();
                proximo = fim + 1;
                bits = bits_min + 1;
            }
            atual = c;
        }
        if (atual >= 0) emite(atual, bits);
        emite(fim, bits);
        if (nacc > 0) bloco.push_back(static_cast<uint8_t>(acc & 0xff));
        if (!bloco.empty()) {
            dados.push_back(static_cast<uint8_t>(bloco.size()));
            anexa(bloco.data(), bloco.size());
        }
        dados.push_back(0);
    }

    void quadro(const Imagem& im) {
        if (dados.empty()) inicio(im.w, im.h);
        int x0 = 0, y0 = 0, x1 = im.w - 1, y1 = im.h - 1;
        if (anterior.w == im.w && anterior.h == im.h) {
            x0 = im.w, y0 = im.h, x1 = -1, y1 = -1;
            for (int y = 0; y < im.h; y++)
                for (int x = 0; x < im.w; x++)
                    if (std::memcmp(im.px(x, y), anterior.px(x, y), 3) != 0) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                        y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // unchanged: one pixel keeps the timing
        }
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        std::map<uint32_t, int> cores;
        for (int y = y0; y <= y1 && cores.size() <= 256; y++)
            for (int x = x0; x <= x1 && cores.size() <= 256; x++) {
                const uint8_t* p = im.px(x, y);
                cores.emplace((p[0] << 16) | (p[1] << 8) | p[2], 0);
            }
        const bool exata = cores.size() <= 256;
        std::vector<uint32_t> paleta;
        if (exata) {
            for (auto& [c, i] : cores) {
                i = static_cast<int>(paleta.size());
                paleta.push_back(c);
            }
        } else {
            for (uint32_t i = 0; i < 256; i++)
                paleta.push_back((((i >> 5) * 255 / 7) << 16) | ((((i >> 2) & 7) * 255 / 7) << 8) |
                                 ((i & 3) * 255 / 3));
        }
        int bits = 1;
        while ((1u << bits) < paleta.size()) bits++;
        paleta.resize(1u << bits, 0);
        std::vector<uint8_t> idx;
        idx.reserve(static_cast<size_t>(w) * h);
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                const uint8_t* p = im.px(x, y);
                idx.push_back(exata ? static_cast<uint8_t>(cores[(p[0] << 16) | (p[1] << 8) | p[2]])
                                    : static_cast<uint8_t>((p[0] & 0xe0) | ((p[1] >> 3) & 0x1c) | (p[2] >> 6)));
            }
        // Graphic control: keep the previous picture under this one.
        anexa({0x21, 0xf9, 0x04, 0x04});
        u16(atraso_cs);
        anexa({0x00, 0x00});
        dados.push_back(0x2c);
        u16(x0);
        u16(y0);
        u16(w);
        u16(h);
        dados.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
        for (uint32_t c : paleta)
            anexa({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
        lzw(idx, std::max(2, bits));
        anterior = im;
    }

    bool grava(const std::string& caminho) {
        dados.push_back(0x3b);
        std::ofstream f(caminho, std::ios::binary);
        f.write(reinterpret_cast<const char*>(dados.data()), static_cast<std::streamsize>(dados.size()));
        return static_cast<bool>(f);
    }
};

// ---- Timeline ----------------------------------------------------------------

enum class Tipo { DESCE, SOBE, MOVE, APERTA, SOLTA, FOTO, FIM, GIF };

struct Evento {
    double quando = 0;  // frame (fixed clock) or seconds (real clock)
    Tipo tipo = Tipo::FIM;
    std::string tecla;  // key name, as written
    KeySym simbolo = NoSymbol;
    int x = 0, y = 0, botao = 0;
    std::string nome;   // shot
    std::string onde;   // "file:line", for messages
};

// Keys by the names the game sees (SDL's) that differ from X's keysym names.
const std::map<std::string, std::string> NOMES_X = {
    {"Space", "space"},          {"Backspace", "BackSpace"},     {"Left Shift", "Shift_L"},
    {"Right Shift", "Shift_R"},  {"Left Ctrl", "Control_L"},     {"Right Ctrl", "Control_R"},
    {"Left Alt", "Alt_L"},       {"Right Alt", "Alt_R"},         {"Left GUI", "Super_L"},
    {"Right GUI", "Super_R"},    {"CapsLock", "Caps_Lock"},      {"Numlock", "Num_Lock"},
    {"ScrollLock", "Scroll_Lock"}, {"PrintScreen", "Print"},     {"PageUp", "Prior"},
    {"PageDown", "Next"},        {"Keypad Enter", "KP_Enter"},   {"Keypad +", "KP_Add"},
    {"Keypad -", "KP_Subtract"}, {"Keypad *", "KP_Multiply"},    {"Keypad /", "KP_Divide"},
    {"Keypad .", "KP_Decimal"},  {"Application", "Menu"},
};

// The X keysym for a key name as the game sees it; NoSymbol when unknown.
KeySym simbolo_de(const std::string& nome) {
    auto it = NOMES_X.find(nome);
    if (it != NOMES_X.end()) return XStringToKeysym(it->second.c_str());
    if (nome.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(nome[0]);
        if (c > 32 && c < 127) return static_cast<KeySym>(std::tolower(c));
        return NoSymbol;
    }
    if (nome.rfind("Keypad ", 0) == 0 && nome.size() == 8 && std::isdigit(static_cast<unsigned char>(nome[7])))
        return XStringToKeysym(("KP_" + nome.substr(7)).c_str());
    // Return, Escape, Tab, Left, Right, Up, Down, Home, End, Insert, Delete, F1...
    return XStringToKeysym(nome.c_str());
}

const std::vector<std::pair<std::string, std::string>> MODIFICADORES = {
    {"Ctrl-", "Left Ctrl"}, {"Alt-", "Left Alt"}, {"Shift-", "Left Shift"}};

int botao_de(const std::string& s) {
    if (s == "left") return 1;
    if (s == "right") return 3;
    return 0;
}

struct Roteiro {
    std::vector<Evento> eventos;
    bool tem_fim = false;
};

std::vector<std::string> palavras(const std::string& linha) {
    std::istringstream s(linha);
    std::vector<std::string> p;
    for (std::string w; s >> w;) p.push_back(w);
    return p;
}

// Reads one line into r; "quando" is a frame when fixo, else seconds.
void le_linha(std::string linha, const std::string& onde, bool fixo, int fps, Roteiro* r) {
    const size_t hash = linha.find('#');
    if (hash != std::string::npos) linha.erase(hash);
    std::vector<std::string> p = palavras(linha);
    if (p.empty()) return;
    auto falha = [&](const std::string& m) { erro_uso(onde + ": " + m + ": \"" + linha + "\""); };
    if (p.size() < 3) falha("expected \"at SECONDS EVENT\" or \"frame N EVENT\"");
    double inicio = 0;
    bool por_quadro = false;
    if (p[0] == "at") {
        if (!numero(p[1], &inicio) || inicio < 0) falha("bad time");
        if (fixo) inicio = std::max(1.0, std::round(inicio * fps));
    } else if (p[0] == "frame") {
        long q = 0;
        if (!inteiro(p[1], &q) || q < 1) falha("bad frame number (frames count from 1)");
        if (!fixo) falha("frame numbers need the fixed clock (--relogio fixo)");
        inicio = static_cast<double>(q);
        por_quadro = true;
    } else {
        falha("a line starts with \"at\" or \"frame\"");
    }
    const std::string& cmd = p[2];
    const std::vector<std::string> args(p.begin() + 3, p.end());
    Evento e;
    e.quando = inicio;
    e.onde = onde;
    auto resto = [&]() {
        std::string s;
        for (size_t i = 0; i < args.size(); i++) s += (i ? " " : "") + args[i];
        return s;
    };
    auto coord = [&](size_t i, int* v) {
        long n = 0;
        if (i >= args.size() || !inteiro(args[i], &n)) falha("expected whole-pixel coordinates");
        *v = static_cast<int>(n);
    };
    auto botao = [&](size_t i) {
        const int b = i < args.size() ? botao_de(args[i]) : 0;
        if (b == 0) falha("the button is left or right");
        return b;
    };
    if (cmd == "down" || cmd == "up" || cmd == "tap") {
        // "Ctrl-", "Alt-" and "Shift-" before a key hold the left modifier
        // around it, as the game names such a press.
        std::string tecla = resto();
        std::vector<std::string> teclas;
        for (bool achou = true; achou;) {
            achou = false;
            for (const auto& [prefixo, modificador] : MODIFICADORES)
                if (tecla.size() > prefixo.size() && tecla.rfind(prefixo, 0) == 0) {
                    teclas.push_back(modificador);
                    tecla.erase(0, prefixo.size());
                    achou = true;
                }
        }
        teclas.push_back(tecla);
        std::vector<Evento> desce;
        for (const std::string& t : teclas) {
            e.tecla = t;
            e.simbolo = simbolo_de(t);
            if (t.empty() || e.simbolo == NoSymbol) falha("unknown key \"" + t + "\"");
            desce.push_back(e);
        }
        if (cmd != "up")
            for (Evento& d : desce) {
                d.tipo = Tipo::DESCE;
                r->eventos.push_back(d);
            }
        if (cmd != "down")
            for (auto it = desce.rbegin(); it != desce.rend(); ++it) {
                it->tipo = Tipo::SOBE;
                r->eventos.push_back(*it);
            }
    } else if (cmd == "move" && args.size() == 2) {
        e.tipo = Tipo::MOVE;
        coord(0, &e.x);
        coord(1, &e.y);
        r->eventos.push_back(e);
    } else if ((cmd == "press" || cmd == "release") && args.size() == 1) {
        e.tipo = cmd == "press" ? Tipo::APERTA : Tipo::SOLTA;
        e.botao = botao(0);
        r->eventos.push_back(e);
    } else if (cmd == "click" && args.size() == 3) {
        e.botao = botao(0);
        coord(1, &e.x);
        coord(2, &e.y);
        for (Tipo t : {Tipo::MOVE, Tipo::APERTA, Tipo::SOLTA}) {
            e.tipo = t;
            r->eventos.push_back(e);
        }
    } else if (cmd == "drag" && (args.size() == 5 || args.size() == 6)) {
        e.botao = botao(0);
        int x1, y1, x2, y2;
        coord(1, &x1);
        coord(2, &y1);
        coord(3, &x2);
        coord(4, &y2);
        double dur = por_quadro ? 10 : 0.2;
        if (args.size() == 6 && (!numero(args[5], &dur) || dur <= 0)) falha("bad drag duration");
        int passos;
        double passo;
        if (fixo) {
            passos = std::max(1, static_cast<int>(std::lround(por_quadro ? dur : dur * fps)));
            passo = 1;
        } else {
            passos = std::max(1, static_cast<int>(std::lround(dur / PASSO_ARRASTO_S)));
            passo = dur / passos;
        }
        e.tipo = Tipo::MOVE;
        e.x = x1, e.y = y1;
        r->eventos.push_back(e);
        e.tipo = Tipo::APERTA;
        r->eventos.push_back(e);
        for (int k = 1; k <= passos; k++) {
            e.tipo = Tipo::MOVE;
            e.quando = inicio + k * passo;
            e.x = x1 + static_cast<int>(std::lround(static_cast<double>(x2 - x1) * k / passos));
            e.y = y1 + static_cast<int>(std::lround(static_cast<double>(y2 - y1) * k / passos));
            r->eventos.push_back(e);
        }
        e.tipo = Tipo::SOLTA;
        r->eventos.push_back(e);
    } else if (cmd == "shot" && args.size() == 1) {
        e.tipo = Tipo::FOTO;
        e.nome = args[0];
        if (!nome_simples(e.nome) || e.nome.find(".diff") != std::string::npos)
            falha("a shot's name is a plain file name (letters, digits, _ - .), written into the output folder");
        r->eventos.push_back(e);
    } else if (cmd == "end" && args.empty()) {
        e.tipo = Tipo::FIM;
        r->tem_fim = true;
        r->eventos.push_back(e);
    } else {
        falha("unknown event or wrong arguments");
    }
}

// ---- Processes -----------------------------------------------------------

pid_t pid_xvfb = -1, pid_jogo = -1;

void encerra_filhos() {
    if (pid_jogo > 0) kill(pid_jogo, SIGKILL);
    if (pid_xvfb > 0) kill(pid_xvfb, SIGTERM);
}

void ao_sinal(int sig) {
    encerra_filhos();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Waits up to limite_s for pid to end; true with its status once it has.
bool espera_fim(pid_t pid, double limite_s, int* st) {
    const double fim = agora_s() + limite_s;
    for (;;) {
        const pid_t r = waitpid(pid, st, WNOHANG);
        if (r == pid) return true;
        if (r < 0) return true;
        if (agora_s() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// ---- The run ---------------------------------------------------------------

struct Opcoes {
    std::string saida, roteiro, esperado, mascara, dir, gif;
    std::vector<std::string> linhas, jogo;
    bool fixo = true, disco = false;
    int fps = FPS_PADRAO, gif_fps = GIF_FPS_PADRAO, tolerancia = 0;
    int tela_w = TELA_L, tela_h = TELA_A;
    double limite_s = LIMITE_PADRAO_S;
};

struct Janela {
    Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

class Sessao {
public:
    explicit Sessao(const Opcoes& o) : op(o) {}
    int roda(Roteiro& r);
    const std::vector<std::string>& fotografadas() const { return fotos; }

private:
    const Opcoes& op;
    Display* dpy = nullptr;
    Janela jan;
    std::string saida_jogo;  // the game's output file
    int canal = -1;          // fixed clock's socket
    std::vector<std::string> fotos;  // names shot, in order
    Gif gif;
    bool jogo_acabou = false;
    int status_jogo = 0;

    [[noreturn]] void falha(const std::string& msg);
    std::string relato();
    bool inicia_xvfb();
    bool inicia_jogo();
    bool acha_janela(double limite_s);
    bool vivo();
    bool espera_quadro(long q);
    bool responde(long q);
    Imagem captura();
    void executa(const Evento& e);
};

std::string Sessao::relato() {
    std::string s;
    if (pid_jogo > 0) {
        int st = 0;
        if (!jogo_acabou && espera_fim(pid_jogo, FIM_S / 5, &st)) {
            jogo_acabou = true;
            status_jogo = st;
        }
        s += jogo_acabou ? "the game ended with " + status_texto(status_jogo) + "\n"
                         : "the game is still running (pid " + std::to_string(pid_jogo) + ")\n";
    }
    const std::string out = le_arquivo(saida_jogo);
    s += "--- what it printed (" + saida_jogo + ") ---\n";
    s += out.empty() ? "(nothing)\n" : ultimas_linhas(out, 30) + (out.back() == '\n' ? "" : "\n");
    if (dpy != nullptr) {
        s += "--- windows on the display " + std::string(DisplayString(dpy)) + " ---\n";
        Window raiz, pai, *filhos = nullptr;
        unsigned n = 0;
        const Atom net_pid = XInternAtom(dpy, "_NET_WM_PID", False);
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &raiz, &pai, &filhos, &n)) {
            int listadas = 0;
            for (unsigned i = 0; i < n; i++) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(dpy, filhos[i], &a)) continue;
                char* nome = nullptr;
                XFetchName(dpy, filhos[i], &nome);
                long pid = -1;
                Atom tipo;
                int formato;
                unsigned long ni, resta;
                unsigned char* dados = nullptr;
                if (XGetWindowProperty(dpy, filhos[i], net_pid, 0, 1, False, XA_CARDINAL, &tipo, &formato, &ni,
                                       &resta, &dados) == Success && dados != nullptr) {
                    if (ni == 1) pid = *reinterpret_cast<long*>(dados);
                    XFree(dados);
                }
                char linha[512];
                std::snprintf(linha, sizeof linha, "0x%lx \"%s\" pid %ld %dx%d+%d+%d %s\n", filhos[i],
                              nome ? nome : "", pid, a.width, a.height, a.x, a.y,
                              a.map_state == IsViewable ? "visible" : "not visible");
                if (nome) XFree(nome);
                s += linha;
                listadas++;
            }
            if (listadas == 0) s += "(none)\n";
            if (filhos) XFree(filhos);
        }
    }
    return s;
}

void Sessao::falha(const std::string& msg) {
    std::fprintf(stderr, "gui-captura: %s\n%s", msg.c_str(), relato().c_str());
    encerra_filhos();
    std::exit(FALHA);
}

bool Sessao::inicia_xvfb() {
    int fd[2];
    if (pipe(fd) != 0) return false;
    // Xvfb's messages go to a file without a name in the output folder,
    // read back only when it fails.
    const int log = open(op.saida.c_str(), O_TMPFILE | O_RDWR, 0600);
    pid_xvfb = fork();
    if (pid_xvfb == 0) {
        close(fd[0]);
        const int nulo = open("/dev/null", O_RDWR);
        dup2(nulo, 0);
        dup2(log >= 0 ? log : nulo, 1);
        dup2(log >= 0 ? log : nulo, 2);
        const std::string tela = std::to_string(op.tela_w) + "x" + std::to_string(op.tela_h) + "x24";
        const std::string dfd = std::to_string(fd[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", dfd.c_str(), "-screen", "0", tela.c_str(), "-nolisten", "tcp",
               "+extension", "GLX", static_cast<char*>(nullptr));
        std::fprintf(stderr, "cannot run Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(fd[1]);
    std::string num;
    const double fim = agora_s() + op.limite_s;
    for (char c = 0; agora_s() < fim;) {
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
        std::fprintf(stderr, "gui-captura: Xvfb did not start (is it installed?)\n%s", msg.c_str());
        if (log >= 0) close(log);
        return false;
    }
    if (log >= 0) close(log);
    const std::string display = ":" + num;
    dpy = XOpenDisplay(display.c_str());
    // A window destroyed while it is being looked at (SDL replaces its
    // first one) is no error here; any other X error stays fatal.
    static XErrorHandler anterior = nullptr;
    anterior = XSetErrorHandler([](Display* d, XErrorEvent* e) {
        return e->error_code == BadWindow ? 0 : anterior(d, e);
    });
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
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

bool Sessao::inicia_jogo() {
    int par[2] = {-1, -1};
    if (op.fixo && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return false;
    canal = par[0];
    const int out = open(saida_jogo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        std::fprintf(stderr, "gui-captura: cannot write %s: %s\n", saida_jogo.c_str(), std::strerror(errno));
        return false;
    }
    std::string relogio;
    if (op.fixo) {
        // Beside the program in a build tree, in the library folder when installed.
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string pasta = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
        pasta = pasta.substr(0, pasta.rfind('/'));
        for (const std::string& c : {pasta + "/" + RELOGIO_SO, pasta + "/" RELOGIO_RELATIVO "/" + RELOGIO_SO})
            if (access(c.c_str(), R_OK) == 0) {
                relogio = c;
                break;
            }
        if (relogio.empty()) {
            std::fprintf(stderr, "gui-captura: the fixed clock %s is not beside %s nor in %s/%s\n", RELOGIO_SO,
                         pasta.c_str(), pasta.c_str(), RELOGIO_RELATIVO);
            return false;
        }
    }
    pid_jogo = fork();
    if (pid_jogo == 0) {
        const int nulo = open("/dev/null", O_RDONLY);
        dup2(nulo, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (!op.dir.empty() && chdir(op.dir.c_str()) != 0) {
            std::fprintf(stderr, "gui-captura: cannot enter %s: %s\n", op.dir.c_str(), std::strerror(errno));
            _exit(127);
        }
        for (const Padrao& p : AMBIENTE_PADRAO) setenv(p.nome, p.valor, 0);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (op.disco) {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", (op.saida + "/audio.raw").c_str(), 1);
        } else {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        if (op.fixo) {
            const int c = dup(par[1]);  // without close-on-exec
            setenv("GUI_RELOGIO_CANAL", std::to_string(c).c_str(), 1);
            setenv("GUI_RELOGIO_PARAR", "1", 1);
            setenv("GUI_RELOGIO_FPS", std::to_string(op.fps).c_str(), 1);
            const char* antes = std::getenv("LD_PRELOAD");
            setenv("LD_PRELOAD", (relogio + (antes && *antes ? std::string(":") + antes : "")).c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : op.jogo) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "gui-captura: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(out);
    if (par[1] >= 0) close(par[1]);
    return pid_jogo > 0;
}

bool Sessao::vivo() {
    if (jogo_acabou) return false;
    int st = 0;
    if (waitpid(pid_jogo, &st, WNOHANG) == pid_jogo) {
        jogo_acabou = true;
        status_jogo = st;
        return false;
    }
    return true;
}

// The game's visible top-level window, found by its _NET_WM_PID. After a
// presented frame (fixed clock) the window is final; before it, one is taken
// once it has stayed the same for ESTAVEL_S.
bool Sessao::acha_janela(double limite_s) {
    const Atom net_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    const double fim = agora_s() + limite_s;
    Janela candidata = {};
    double desde = 0;
    do {
        Window raiz, pai, *filhos = nullptr;
        unsigned n = 0;
        jan = {};
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &raiz, &pai, &filhos, &n)) {
            for (unsigned i = 0; i < n && jan.id == 0; i++) {
                Atom tipo;
                int formato;
                unsigned long ni, resta;
                unsigned char* dados = nullptr;
                long pid = -1;
                if (XGetWindowProperty(dpy, filhos[i], net_pid, 0, 1, False, XA_CARDINAL, &tipo, &formato, &ni,
                                       &resta, &dados) == Success && dados != nullptr) {
                    if (ni == 1) pid = *reinterpret_cast<long*>(dados);
                    XFree(dados);
                }
                XWindowAttributes a;
                if (pid == pid_jogo && XGetWindowAttributes(dpy, filhos[i], &a) && a.map_state == IsViewable)
                    jan = {filhos[i], a.x, a.y, a.width, a.height};
            }
            if (filhos) XFree(filhos);
        }
        if (jan.id != candidata.id) {
            candidata = jan;
            desde = agora_s();
        }
        if (jan.id != 0 && (op.fixo || agora_s() - desde >= ESTAVEL_S)) return true;
        if (!vivo()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (agora_s() < fim);
    jan = {};
    return false;
}

// Fixed clock: waits until the game reports frame q on screen.
bool Sessao::espera_quadro(long q) {
    std::string linha;
    const double fim = agora_s() + op.limite_s;
    while (agora_s() < fim) {
        pollfd p = {canal, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        const ssize_t n = read(canal, &c, 1);
        if (n != 1) return false;
        if (c != '\n') {
            linha += c;
            continue;
        }
        if (linha == std::to_string(q)) return true;
        falha("the fixed clock stopped at frame " + linha + ", not " + std::to_string(q));
    }
    falha("no frame " + std::to_string(q) + " within " + std::to_string(static_cast<int>(op.limite_s)) +
          " s (the fixed clock needs a game that presents with SDL_RenderPresent from a shared SDL2; "
          "--relogio real does without)");
}

bool Sessao::responde(long q) {
    const std::string s = std::to_string(q) + "\n";
    return write(canal, s.data(), s.size()) == static_cast<ssize_t>(s.size());
}

Imagem Sessao::captura() {
    Imagem im;
    XImage* x = XGetImage(dpy, jan.id, 0, 0, static_cast<unsigned>(jan.w), static_cast<unsigned>(jan.h), AllPlanes,
                          ZPixmap);
    if (x == nullptr) falha("cannot read the window's picture");
    auto desloca = [](unsigned long m) {
        int s = 0;
        while (m != 0 && !(m & 1)) m >>= 1, s++;
        return s;
    };
    const int sr = desloca(x->red_mask), sg = desloca(x->green_mask), sb = desloca(x->blue_mask);
    im.w = jan.w;
    im.h = jan.h;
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
    XDestroyImage(x);
    return im;
}

void Sessao::executa(const Evento& e) {
    switch (e.tipo) {
    case Tipo::DESCE:
    case Tipo::SOBE: {
        const KeyCode k = XKeysymToKeycode(dpy, e.simbolo);
        if (k == 0) falha(e.onde + ": the X server has no key for \"" + e.tecla + "\"");
        XTestFakeKeyEvent(dpy, k, e.tipo == Tipo::DESCE, CurrentTime);
        break;
    }
    case Tipo::MOVE:
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), jan.x + e.x, jan.y + e.y, CurrentTime);
        break;
    case Tipo::APERTA:
    case Tipo::SOLTA:
        XTestFakeButtonEvent(dpy, static_cast<unsigned>(e.botao), e.tipo == Tipo::APERTA, CurrentTime);
        break;
    case Tipo::FOTO: {
        const std::string caminho = op.saida + "/" + e.nome + ".png";
        if (!escreve_png(caminho, captura())) falha("cannot save " + caminho);
        fotos.push_back(e.nome);
        break;
    }
    case Tipo::GIF:
        gif.quadro(captura());
        break;
    case Tipo::FIM:
        break;
    }
    XSync(dpy, False);
}

int Sessao::roda(Roteiro& r) {
    saida_jogo = op.saida + "/saida.txt";
    if (!inicia_xvfb()) {
        encerra_filhos();
        return FALHA;
    }
    for (const Evento& e : r.eventos)
        if ((e.tipo == Tipo::DESCE || e.tipo == Tipo::SOBE) && XKeysymToKeycode(dpy, e.simbolo) == 0) {
            encerra_filhos();
            erro_uso(e.onde + ": the X server has no key for \"" + e.tecla + "\"");
        }
    if (!inicia_jogo()) falha("cannot start the game");

    // The run ends at "end", else at the last event; the GIF spans it all.
    double fim = op.fixo ? 1 : 0;
    for (const Evento& e : r.eventos)
        if (!r.tem_fim || e.tipo == Tipo::FIM) fim = r.tem_fim ? e.quando : std::max(fim, e.quando);
    if (!op.fixo && !r.tem_fim) fim += MARGEM_REAL_S;
    std::vector<Evento> evs;
    for (const Evento& e : r.eventos)
        if (e.quando <= fim) evs.push_back(e);
    if (!op.gif.empty()) {
        const double passo = op.fixo ? std::max(1.0, std::round(static_cast<double>(op.fps) / op.gif_fps))
                                     : 1.0 / op.gif_fps;
        gif.atraso_cs = static_cast<int>(std::lround(op.fixo ? passo * 100 / op.fps : 100.0 / op.gif_fps));
        for (int k = 0; k * passo <= fim + 1e-9; k++) {
            Evento g;
            g.tipo = Tipo::GIF;
            g.quando = op.fixo ? std::max(1.0, k * passo) : k * passo;
            evs.push_back(g);
        }
    }
    std::stable_sort(evs.begin(), evs.end(), [](const Evento& a, const Evento& b) { return a.quando < b.quando; });

    auto acabou_antes = [&](const Evento& e) {
        falha("the game ended before " + (e.onde.empty() ? std::string("the end of the run") : e.onde) + " (" +
              (op.fixo ? "frame " + std::to_string(static_cast<long>(e.quando)) : segundos(e.quando)) +
              ")");
    };
    if (op.fixo) {
        if (!espera_quadro(1)) falha("the game presented no frame");
        if (!acha_janela(op.limite_s)) falha("the game presented a frame but has no visible window");
    } else {
        if (!acha_janela(op.limite_s)) falha("the game opened no window within " +
                                             std::to_string(static_cast<int>(op.limite_s)) + " s");
    }
    const Screen* tela = DefaultScreenOfDisplay(dpy);
    if (jan.x < 0 || jan.y < 0 || jan.x + jan.w > tela->width || jan.y + jan.h > tela->height)
        falha("the window does not fit on the " + std::to_string(tela->width) + "x" + std::to_string(tela->height) +
              " screen: give a bigger one with --tela");
    // With no window manager the keyboard follows the pointer: start inside.
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), jan.x + jan.w / 2, jan.y + jan.h / 2, CurrentTime);
    XSync(dpy, False);
    const double t0 = agora_s();
    long quadro = 1;
    for (const Evento& e : evs) {
        if (op.fixo) {
            const long q = static_cast<long>(e.quando);
            if (q > quadro) {
                if (!responde(q) || !espera_quadro(q)) acabou_antes(e);
                quadro = q;
            }
        } else {
            const double falta = t0 + e.quando - agora_s();
            if (falta > 0) std::this_thread::sleep_for(std::chrono::duration<double>(falta));
            if (!vivo()) acabou_antes(e);
        }
        executa(e);
    }
    if (!op.fixo) {
        const double falta = t0 + fim - agora_s();
        if (falta > 0) std::this_thread::sleep_for(std::chrono::duration<double>(falta));
    }

    // SDL turns SIGTERM into a quit request; the fixed clock lets it run on.
    if (op.fixo) responde(0);
    if (vivo()) kill(pid_jogo, SIGTERM);
    if (!jogo_acabou) {
        if (!espera_fim(pid_jogo, FIM_S, &status_jogo)) falha("the game did not end within 10 s of SIGTERM");
        jogo_acabou = true;
    }
    if (canal >= 0) close(canal);
    const bool por_sigterm = WIFSIGNALED(status_jogo) && WTERMSIG(status_jogo) == SIGTERM;
    if (!(WIFEXITED(status_jogo) && WEXITSTATUS(status_jogo) == 0) && !por_sigterm)
        falha("the run ended badly");
    pid_jogo = -1;

    if (op.disco) {
        const std::string raw = op.saida + "/audio.raw", wav = op.saida + "/audio.wav";
        const std::string pcm = le_arquivo(raw);
        std::ofstream f(wav, std::ios::binary);
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; i++) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        auto u16 = [&](uint32_t v) {
            for (int i = 0; i < 2; i++) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        const uint32_t n = static_cast<uint32_t>(pcm.size());
        f.write("RIFF", 4);
        u32(36 + n);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(AUDIO_CANAIS);
        u32(AUDIO_FREQ);
        u32(AUDIO_FREQ * AUDIO_CANAIS * AUDIO_BITS / 8);
        u16(AUDIO_CANAIS * AUDIO_BITS / 8);
        u16(AUDIO_BITS);
        f.write("data", 4);
        u32(n);
        f.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
        if (!f) falha("cannot write " + wav);
        std::remove(raw.c_str());
        std::printf("wrote %s (%.2f s)\n", wav.c_str(), n / 4.0 / AUDIO_FREQ);
    }
    if (!op.gif.empty()) {
        const std::string caminho = op.saida + "/" + op.gif;
        if (!gif.grava(caminho)) falha("cannot write " + caminho);
        std::printf("wrote %s\n", caminho.c_str());
    }
    for (const std::string& n : fotos) std::printf("wrote %s/%s.png\n", op.saida.c_str(), n.c_str());
    XAutoRepeatOn(dpy);
    XCloseDisplay(dpy);
    dpy = nullptr;
    kill(pid_xvfb, SIGTERM);
    int st;
    espera_fim(pid_xvfb, FIM_S, &st);
    pid_xvfb = -1;
    return OK;
}

// ---- Comparison ------------------------------------------------------------

// Compares each shot with its reference; writes NAME.diff.png where they
// differ. True when all match.
bool compara(const Opcoes& op, const std::vector<std::string>& nomes) {
    Imagem mascara_geral;
    std::string porque;
    if (!op.mascara.empty() && !le_png(op.mascara, &mascara_geral, &porque)) {
        std::fprintf(stderr, "gui-captura: cannot read the mask %s: %s\n", op.mascara.c_str(), porque.c_str());
        return false;
    }
    bool tudo = true;
    std::set<std::string> vistos;
    for (const std::string& nome : nomes) {
        if (!vistos.insert(nome).second) continue;
        const std::string ref = op.esperado + "/" + nome + ".png", quadro = op.saida + "/" + nome + ".png",
                          dif = op.saida + "/" + nome + ".diff.png";
        std::remove(dif.c_str());
        Imagem a, b, m = mascara_geral;
        if (!le_png(quadro, &a, &porque)) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", nome.c_str(), quadro.c_str(), porque.c_str());
            tudo = false;
            continue;
        }
        if (!le_png(ref, &b, &porque)) {
            std::fprintf(stderr, "%s: DIFFERS: no reference %s (%s); the frame is %s\n", nome.c_str(), ref.c_str(),
                         porque.c_str(), quadro.c_str());
            tudo = false;
            continue;
        }
        const std::string propria = op.esperado + "/" + nome + ".mascara.png";
        if (access(propria.c_str(), R_OK) == 0 && !le_png(propria, &m, &porque)) {
            std::fprintf(stderr, "%s: cannot read the mask %s: %s\n", nome.c_str(), propria.c_str(), porque.c_str());
            tudo = false;
            continue;
        }
        if (a.w != b.w || a.h != b.h) {
            std::fprintf(stderr, "%s: DIFFERS: the frame is %dx%d, the reference %s %dx%d\n", nome.c_str(), a.w, a.h,
                         ref.c_str(), b.w, b.h);
            tudo = false;
            continue;
        }
        if (m.w != 0 && (m.w != a.w || m.h != a.h)) {
            std::fprintf(stderr, "%s: the mask is %dx%d, the frame %dx%d\n", nome.c_str(), m.w, m.h, a.w, a.h);
            tudo = false;
            continue;
        }
        Imagem d = a;
        long diferentes = 0;
        int pior = 0, px = 0, py = 0;
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++) {
                uint8_t* o = d.px(x, y);
                const uint8_t* k = m.w ? m.px(x, y) : nullptr;
                if (k != nullptr && (k[3] == 0 || (k[0] == 0 && k[1] == 0 && k[2] == 0))) {
                    o[0] = o[0] / 4, o[1] = o[1] / 4, o[2] = static_cast<uint8_t>(96 + o[2] / 4);
                    continue;
                }
                int dd = 0;
                for (int c = 0; c < 3; c++) dd = std::max(dd, std::abs(a.px(x, y)[c] - b.px(x, y)[c]));
                if (dd > pior) pior = dd, px = x, py = y;
                if (dd > op.tolerancia) {
                    diferentes++;
                    o[0] = 255, o[1] = 0, o[2] = 0;
                } else {
                    const uint8_t cinza = static_cast<uint8_t>((o[0] + o[1] + o[2]) / 12);
                    o[0] = o[1] = o[2] = cinza;
                }
            }
        if (diferentes == 0) {
            std::printf("%s: matches %s\n", nome.c_str(), ref.c_str());
            continue;
        }
        tudo = false;
        escreve_png(dif, d);
        std::fprintf(stderr,
                     "%s: DIFFERS from %s: %ld pixels by more than %d (largest %d, at %d,%d); "
                     "frame %s, differences in %s\n",
                     nome.c_str(), ref.c_str(), diferentes, op.tolerancia, pior, px, py, quadro.c_str(), dif.c_str());
    }
    // A reference no shot made means a shot has gone from the timeline.
    std::error_code ec;
    std::vector<std::string> sobras;
    for (const auto& e : std::filesystem::directory_iterator(op.esperado, ec)) {
        const std::string n = e.path().filename().string();
        const std::string sufixo = ".png", mascara = ".mascara.png";
        if (n.size() <= sufixo.size() || n.compare(n.size() - sufixo.size(), sufixo.size(), sufixo) != 0) continue;
        if (n.size() > mascara.size() && n.compare(n.size() - mascara.size(), mascara.size(), mascara) == 0)
            continue;
        if (!vistos.count(n.substr(0, n.size() - sufixo.size()))) sobras.push_back(n);
    }
    std::sort(sobras.begin(), sobras.end());
    for (const std::string& n : sobras) {
        std::fprintf(stderr, "%s: DIFFERS: the reference %s/%s was made by no shot of the timeline\n",
                     n.substr(0, n.size() - 4).c_str(), op.esperado.c_str(), n.c_str());
        tudo = false;
    }
    if (ec) {
        std::fprintf(stderr, "gui-captura: cannot read the reference folder %s: %s\n", op.esperado.c_str(),
                     ec.message().c_str());
        tudo = false;
    }
    return tudo;
}

Opcoes le_opcoes(int argc, char** argv) {
    Opcoes o;
    int i = 1;
    auto valor = [&](const char* opcao) -> std::string {
        if (i + 1 >= argc) erro_uso(std::string(opcao) + " needs a value");
        return argv[++i];
    };
    auto inteiro_de = [&](const char* opcao, long min) {
        long v = 0;
        const std::string s = valor(opcao);
        if (!inteiro(s, &v) || v < min) erro_uso(std::string(opcao) + ": bad number \"" + s + "\"");
        return static_cast<int>(v);
    };
    for (; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(AJUDA, stdout);
            std::printf("\nThe game runs with SDL_VIDEODRIVER=x11 on the private display, and with");
            for (const Padrao& p : AMBIENTE_PADRAO) std::printf(" %s=%s", p.nome, p.valor);
            std::printf("\nunless the environment sets them.\n");
            std::exit(OK);
        } else if (a == "--saida") {
            o.saida = valor("--saida");
        } else if (a == "--roteiro") {
            o.roteiro = valor("--roteiro");
        } else if (a == "-e") {
            o.linhas.push_back(valor("-e"));
        } else if (a == "--relogio") {
            const std::string v = valor("--relogio");
            if (v != "fixo" && v != "real") erro_uso("--relogio is fixo or real");
            o.fixo = v == "fixo";
        } else if (a == "--fps") {
            o.fps = inteiro_de("--fps", 1);
        } else if (a == "--audio") {
            const std::string v = valor("--audio");
            if (v != "silencio" && v != "disco") erro_uso("--audio is silencio or disco");
            o.disco = v == "disco";
        } else if (a == "--gif") {
            o.gif = valor("--gif");
            if (o.gif.size() < 4 || o.gif.compare(o.gif.size() - 4, 4, ".gif") != 0) o.gif += ".gif";
            if (!nome_simples(o.gif)) erro_uso("--gif takes a plain file name, written into the output folder");
        } else if (a == "--gif-fps") {
            o.gif_fps = inteiro_de("--gif-fps", 1);
        } else if (a == "--esperado") {
            o.esperado = valor("--esperado");
        } else if (a == "--tolerancia") {
            o.tolerancia = inteiro_de("--tolerancia", 0);
        } else if (a == "--mascara") {
            o.mascara = valor("--mascara");
        } else if (a == "--dir") {
            o.dir = valor("--dir");
        } else if (a == "--tela") {
            const std::string v = valor("--tela");
            if (std::sscanf(v.c_str(), "%dx%d", &o.tela_w, &o.tela_h) != 2 || o.tela_w < 1 || o.tela_h < 1)
                erro_uso("--tela is WIDTHxHEIGHT");
        } else if (a == "--limite") {
            double v = 0;
            if (!numero(valor("--limite"), &v) || v <= 0) erro_uso("--limite takes seconds");
            o.limite_s = v;
        } else if (a == "--") {
            i++;
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            erro_uso("unknown option " + a);
        } else {
            break;
        }
    }
    for (; i < argc; i++) o.jogo.push_back(argv[i]);
    if (o.saida.empty()) erro_uso("--saida DIR is required: the folder everything is written into");
    if (o.jogo.empty()) erro_uso("no game given");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Opcoes op = le_opcoes(argc, argv);

    Roteiro r;
    if (!op.roteiro.empty()) {
        std::ifstream f(op.roteiro);
        if (!f) erro_uso("cannot read the timeline " + op.roteiro);
        int n = 0;
        for (std::string linha; std::getline(f, linha);)
            le_linha(linha, op.roteiro + ":" + std::to_string(++n), op.fixo, op.fps, &r);
    }
    for (size_t k = 0; k < op.linhas.size(); k++)
        le_linha(op.linhas[k], "-e " + std::to_string(k + 1), op.fixo, op.fps, &r);

    // The output folder: made if missing, never its parents.
    while (op.saida.size() > 1 && op.saida.back() == '/') op.saida.pop_back();
    struct stat st;
    if (stat(op.saida.c_str(), &st) != 0) {
        if (mkdir(op.saida.c_str(), 0755) != 0)
            erro_uso("cannot make the output folder " + op.saida + ": " + std::strerror(errno));
    } else if (!S_ISDIR(st.st_mode)) {
        erro_uso(op.saida + " is not a folder");
    }
    char real[PATH_MAX];
    if (realpath(op.saida.c_str(), real) != nullptr) op.saida = real;
    // A path to the game counts from here, not from the game's --dir.
    if (op.jogo[0].find('/') != std::string::npos && realpath(op.jogo[0].c_str(), real) != nullptr)
        op.jogo[0] = real;

    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, ao_sinal);
    signal(SIGPIPE, SIG_IGN);

    Sessao s(op);
    const int rc = s.roda(r);
    if (rc != OK || op.esperado.empty()) return rc;
    return compara(op, s.fotografadas()) ? OK : DIFERE;
}
