// roteiro.cpp -- gui-captura's timeline: lines to events, events to a run.
#include "roteiro.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>

namespace roteiro {
namespace {

// Keys by the names the game sees (SDL's on X) and the X keysyms that give
// them. A name missing here would reach the game as another one (X's
// "Menu" is SDL's "Menu", not "Application"; "z" arrives as "Z").
const std::map<std::string, std::string> TECLAS = {
    {"Space", "space"},        {"Return", "Return"},        {"Escape", "Escape"},
    {"Backspace", "BackSpace"}, {"Tab", "Tab"},             {"Delete", "Delete"},
    {"Insert", "Insert"},      {"Left", "Left"},            {"Right", "Right"},
    {"Up", "Up"},              {"Down", "Down"},            {"Home", "Home"},
    {"End", "End"},            {"PageUp", "Prior"},         {"PageDown", "Next"},
    {"Left Shift", "Shift_L"}, {"Right Shift", "Shift_R"},  {"Left Ctrl", "Control_L"},
    {"Right Ctrl", "Control_R"}, {"Left Alt", "Alt_L"},     {"Left GUI", "Super_L"},
    {"Right GUI", "Super_R"},  {"CapsLock", "Caps_Lock"},   {"Numlock", "Num_Lock"},
    {"ScrollLock", "Scroll_Lock"}, {"PrintScreen", "Print"}, {"Pause", "Pause"},
    {"Menu", "Menu"},          {"Keypad Enter", "KP_Enter"}, {"Keypad +", "KP_Add"},
    {"Keypad -", "KP_Subtract"}, {"Keypad *", "KP_Multiply"}, {"Keypad /", "KP_Divide"},
    {"Keypad .", "KP_Decimal"}, {"-", "minus"},             {"=", "equal"},
    {",", "comma"},            {".", "period"},             {"/", "slash"},
    {";", "semicolon"},        {"'", "apostrophe"},         {"[", "bracketleft"},
    {"]", "bracketright"},     {"\\", "backslash"},         {"`", "grave"},
};
constexpr int F_MAX = 12;  // F1 ... F12

// A controller's inputs after "Pad " (or "Pad2 " ...), as the game sees
// them: SDL's buttons in SDL's order, then the triggers' axes.
const char* const PAD_BOTOES[] = {"A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick",
                                  "RightStick", "LeftShoulder", "RightShoulder", "Up", "Down",
                                  "Left", "Right"};
constexpr int EIXO_LX = 0, EIXO_LY = 1, EIXO_LT = 4, EIXO_RT = 5;  // SDL's axis numbers

// "Ctrl-", "Alt-" and "Shift-" before a key hold the left modifier around it.
const std::pair<const char*, const char*> MODIFICADORES[] = {
    {"Ctrl-", "Left Ctrl"}, {"Alt-", "Left Alt"}, {"Shift-", "Left Shift"}};

// Reads the whole string as one finite number. strtod reports overflow through errno but accepts
// "inf" and "nan" without an error, so isfinite is needed as well. *v is written even when the
// answer is false: use it only after true.
bool numero(const std::string& s, double* v) {
    char* fim = nullptr;
    errno = 0;
    *v = std::strtod(s.c_str(), &fim);
    // An empty string leaves fim at its terminator and would pass the end test, hence the separate
    // check.
    return !s.empty() && *fim == '\0' && errno == 0 && std::isfinite(*v);
}

// X's button numbers, where 1 is left and 3 is right; 0 stands for a word that is neither, and
// Linha::botao turns it into a refusal.
int botao_de(const std::string& s) {
    if (s == "left") return 1;
    if (s == "right") return 3;
    return 0;
}

std::string quando_texto(const Relogio& c, double q) {
    // On the fixed clock a time is a frame number kept in a double, already rounded by le_quando,
    // so the cast loses nothing.
    if (c.fixo) return "frame " + std::to_string(static_cast<long>(q));
    std::ostringstream s;
    s << q << " s";
    return s.str();
}

// "Pad" is controller 0, "Pad2" .. "Pad4" the others.
bool pad_numero(const std::string& s, int* pad) {
    if (s == "Pad") {
        *pad = 0;
        return true;
    }
    long n = 0;
    // The size test leaves room for one digit, which keeps "Pad02" out, and the minimum of 2
    // refuses "Pad1", since controller 0 is spelled plain "Pad". "Pad3" gives n = 3 and controller
    // 2.
    if (s.size() == 4 && s.rfind("Pad", 0) == 0 && inteiro(s.substr(3), 2, PADS_MAX, &n)) {
        *pad = static_cast<int>(n) - 1;
        return true;
    }
    return false;
}

}  // namespace

// Splits at the first space: the left part picks the controller, the rest must match an input's
// name exactly. Buttons and axes share *controle: a button gives its index, a trigger
// PAD_EIXO_BASE plus its axis, which le_pad takes apart again. *pad may already be written when
// the answer is false.
bool pad_de(const std::string& nome, int* pad, int* controle) {
    const size_t espaco = nome.find(' ');
    if (espaco == std::string::npos || !pad_numero(nome.substr(0, espaco), pad)) return false;
    const std::string resto = nome.substr(espaco + 1);
    // The index found is the button number handed on, so the order of PAD_BOTOES matters: "Pad
    // Back" gives 4.
    for (int i = 0; i < static_cast<int>(std::size(PAD_BOTOES)); i++)
        if (resto == PAD_BOTOES[i]) {
            *controle = i;
            return true;
        }
    if (resto == "LT" || resto == "RT") {
        *controle = PAD_EIXO_BASE + (resto == "LT" ? EIXO_LT : EIXO_RT);
        return true;
    }
    return false;
}

// Takes a whole decimal number within min and max, both included. Base 10 is fixed, so "010" is
// ten and "0x10" is refused at the x. As in numero, *v is overwritten even on failure, so callers
// pass a scratch variable.
bool inteiro(const std::string& s, long min, long max, long* v) {
    char* fim = nullptr;
    errno = 0;
    *v = std::strtol(s.c_str(), &fim, 10);
    return !s.empty() && *fim == '\0' && errno == 0 && *v >= min && *v <= max;
}

bool nome_simples(const std::string& n) {
    // Refusing a leading dot rules out "." and ".."; with no slash among the allowed characters
    // below, a name can't lead to another folder.
    if (n.empty() || n[0] == '.' || n.size() > 200) return false;
    // The cast matters: isalnum on a negative char, as UTF-8 bytes can be, is undefined.
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

// Gives the X keysym for a key's name, or "" when the name is unknown, which le_tecla reports. The
// table goes first, then the regular families are worked out: "A" gives "a", "7" stays "7",
// "Keypad 7" gives "KP_7", "F5" stays "F5".
std::string simbolo_de(const std::string& nome) {
    auto it = TECLAS.find(nome);
    if (it != TECLAS.end()) return it->second;
    if (nome.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(nome[0]);
        // Letters are named in upper case, but the keysym is the lower-case one, the key without
        // Shift. A lower-case name falls through to "".
        if (std::isupper(c)) return std::string(1, static_cast<char>(std::tolower(c)));
        if (std::isdigit(c)) return nome;
        return "";
    }
    if (nome.size() == 8 && nome.rfind("Keypad ", 0) == 0 && std::isdigit(static_cast<unsigned char>(nome[7])))
        return "KP_" + nome.substr(7);
    long f = 0;
    // The test for '0' keeps out padded names such as "F01", which inteiro alone would read as 1
    // and which would go back as a keysym unchanged.
    if (nome.size() >= 2 && nome[0] == 'F' && nome[1] != '0' && inteiro(nome.substr(1), 1, F_MAX, &f)) return nome;
    return "";
}

// Makes text fit for a one-line message: control bytes become visible escapes and long text is cut
// after MOSTRA_MAX input bytes, with the full size added. Bytes from 0x80 up pass unchanged, so
// accented UTF-8 stays readable.
std::string mostra(const std::string& texto) {
    static const char HEX[] = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < texto.size(); i++) {
        if (i == MOSTRA_MAX) {
            r += "... (" + std::to_string(texto.size()) + " bytes)";
            break;
        }
        const unsigned char b = static_cast<unsigned char>(texto[i]);
        if (b == '\t') {
            r += "\\t";
        } else if (b < 0x20 || b == 0x7f) {
            // Two hex digits, high half first: byte 0x1b has halves 1 and 11 and comes out as
            // \x1b.
            r += "\\x";
            r += HEX[b >> 4];
            r += HEX[b & 15];
        } else {
            r += static_cast<char>(b);
        }
    }
    return r;
}

namespace {

// One line being read: its time, its event's words and the events it
// gives; the shared readings of its arguments keep the first refusal.
struct Linha {
    // A reference, not a copy: the clock must outlive the Linha.
    const Relogio& c;
    std::string texto;  // the line without its comment, for messages
    // On the fixed clock this holds a frame even when the line said "at", because le_quando
    // converts it.
    double inicio = 0;  // frame or seconds
    // Set when the line said "frame". It decides the unit of a drag's duration and whether a
    // recorded event is allowed.
    bool por_quadro = false;
    std::string cmd;
    std::vector<std::string> args;
    std::string junto;  // the arguments as one text ("Keypad Enter", "Pad A")
    // Readers copy this and fill in the copy, so the place and time reach each event of the line
    // without being set again.
    Evento e;           // the time and place set, the rest for the event
    // Kept apart from the timeline until the whole line is accepted, so a refused line adds
    // nothing.
    std::vector<Evento> novos;
    // Readers may go on and push events after this is set; le_linha looks at it before it keeps
    // any of them.
    std::string erro;   // the first refusal of an argument

    Linha(const Relogio& relogio, const std::string& linha) : c(relogio), texto(linha) {}
    // Uses e.onde, so that must be set before the first refusal.
    std::string recusa(const std::string& m) const { return e.onde + ": " + m + ": \"" + mostra(texto) + "\""; }
    void recusa_uma(const std::string& m) {
        if (erro.empty()) erro = recusa(m);
    }

    // On bad or absent input *v keeps its old value and the refusal is recorded, which lets a
    // reader parse its arguments in a row without testing each one.
    void coord(size_t i, int* v) {
        long n = 0;
        if (i >= args.size() || !inteiro(args[i], COORD_MIN, COORD_MAX, &n))
            return recusa_uma("expected whole-pixel coordinates from " + std::to_string(COORD_MIN) + " to " +
                              std::to_string(COORD_MAX));
        *v = static_cast<int>(n);
    }
    int botao(size_t i) {
        const int b = i < args.size() ? botao_de(args[i]) : 0;
        if (b == 0) recusa_uma("the button is left or right");
        return b;
    }
    // The lower bound is the caller's: a stick goes down to EIXO_MIN, a trigger rests at 0.
    void eixo(size_t i, int min, int* v) {
        long n = 0;
        if (i >= args.size() || !inteiro(args[i], min, EIXO_MAX, &n))
            return recusa_uma("expected an axis value from " + std::to_string(min) + " to " + std::to_string(EIXO_MAX));
        *v = static_cast<int>(n);
    }
    void pad_eixo(int controle, int valor) {
        Evento x = e;
        x.tipo = Tipo::PAD_EIXO;
        x.controle = controle;
        x.valor = valor;
        novos.push_back(x);
    }
};

// The words of a line, split at white space.
std::vector<std::string> palavras(const std::string& linha) {
    std::vector<std::string> p;
    std::istringstream s(linha);
    for (std::string w; s >> w;) p.push_back(w);
    return p;
}

// "at SECONDS" or "frame N" into l->inicio; "" or why not.
std::string le_quando(const std::string& modo, const std::string& valor, Linha* l) {
    const Relogio& c = l->c;
    if (modo == "at") {
        // The checks for finite and non-negative come first, so the multiplication and comparison
        // below work on a real number.
        if (!numero(valor, &l->inicio) || l->inicio < 0) return "bad time";
        if (c.fixo) {
            if (l->inicio * c.fps > QUADRO_MAX)
                return "the time is beyond the longest run (frame " + std::to_string(QUADRO_MAX) + ")";
            // Frames count from 1, so "at 0" becomes frame 1. At 60 frames a second, "at 0.5"
            // becomes frame 30.
            l->inicio = std::max(1.0, std::round(l->inicio * c.fps));
        } else if (l->inicio > SEGUNDOS_MAX) {
            return "the time is beyond the longest run (" + std::to_string(static_cast<long>(SEGUNDOS_MAX)) + " s)";
        }
        return "";
    }
    if (modo == "frame") {
        long q = 0;
        if (!inteiro(valor, 1, QUADRO_MAX, &q))
            return "bad frame number (frames count from 1 to " + std::to_string(QUADRO_MAX) + ")";
        // Frames on the real clock are refused here, so por_quadro implies the fixed clock for the
        // readers that follow.
        if (!c.fixo) return "frame numbers need the fixed clock (--relogio fixo)";
        l->inicio = static_cast<double>(q);
        l->por_quadro = true;
        return "";
    }
    return "a line starts with \"at\" or \"frame\"";
}

// down, up, tap of a pad's button or trigger. A tap spans two frames: a
// press and release in one would never reach the game.
std::string le_pad(Linha& l, int pad, int controle) {
    Evento e = l.e;
    e.pad = pad;
    e.tecla = l.junto;
    // A tap at frame 10 releases at frame 11 on the fixed clock, or TOQUE_REAL_S later on the real
    // one. A plain "up" releases at the line's own time.
    const double solta = l.cmd == "tap" ? l.inicio + (l.c.fixo ? 1 : TOQUE_REAL_S) : l.inicio;
    const bool gatilho = controle >= PAD_EIXO_BASE;
    e.controle = gatilho ? controle - PAD_EIXO_BASE : controle;
    e.tipo = gatilho ? Tipo::PAD_EIXO : Tipo::PAD_BOTAO;
    // "tap" is neither "up" nor "down", so it passes both tests and gives the press and then the
    // release.
    if (l.cmd != "up") {
        e.valor = gatilho ? EIXO_MAX : 1;
        l.novos.push_back(e);
    }
    if (l.cmd != "down") {
        e.quando = solta;
        e.valor = 0;
        l.novos.push_back(e);
    }
    return "";
}

// down, up, tap of a key, its modifiers held around it; or of a pad's input.
std::string le_tecla(Linha& l) {
    int pad = 0, controle = 0;
    // Pads are tried first, since their inputs share the words down, up and tap with the keys.
    if (pad_de(l.junto, &pad, &controle)) return le_pad(l, pad, controle);
    std::string tecla = l.junto;
    std::vector<std::string> teclas;
    // Passes over the prefixes repeat until one finds nothing, so they may come in any order:
    // "Shift-Ctrl-A" gives Left Shift, Left Ctrl, A.
    for (bool achou = true; achou;) {
        achou = false;
        for (const auto& [prefixo, modificador] : MODIFICADORES) {
            const std::string pre = prefixo;
            // Something must remain after the prefix. "Ctrl--" thus means Ctrl with the "-" key,
            // while a bare "Ctrl-" stays whole and is refused as an unknown key.
            if (tecla.size() > pre.size() && tecla.rfind(pre, 0) == 0) {
                teclas.push_back(modificador);
                tecla.erase(0, pre.size());
                achou = true;
            }
        }
    }
    // Tested again without the prefixes, so that "Ctrl-Pad A" gets this reason and not "unknown
    // key".
    if (pad_de(tecla, &pad, &controle)) return l.recusa("a pad's name takes no Ctrl-, Alt- or Shift-");
    teclas.push_back(tecla);
    std::vector<Evento> desce;
    Evento e = l.e;
    for (const std::string& t : teclas) {
        e.tecla = t;
        e.simbolo = simbolo_de(t);
        if (e.simbolo.empty()) {
            std::string dica;
            if (t.size() == 1 && std::islower(static_cast<unsigned char>(t[0])))
                dica = " (the game names it \"" + std::string(1, static_cast<char>(std::toupper(t[0]))) + "\")";
            return l.recusa("unknown key \"" + mostra(t) + "\"" + dica);
        }
        desce.push_back(e);
    }
    if (l.cmd != "up")
        for (Evento& d : desce) {
            d.tipo = Tipo::DESCE;
            l.novos.push_back(d);
        }
    // Releases run backwards so that the modifiers outlast the key: "tap Ctrl-C" gives Ctrl down,
    // C down, C up, Ctrl up. All four share one time, and their order survives planeja's stable
    // sort.
    if (l.cmd != "down")
        for (auto it = desce.rbegin(); it != desce.rend(); ++it) {
            it->tipo = Tipo::SOBE;
            l.novos.push_back(*it);
        }
    return "";
}

// "stick PAD X Y": the left stick.
std::string le_stick(Linha& l) {
    // args[0] to args[2] exist because EVENTOS lets "stick" through with exactly three words. The
    // pad goes into l.e itself, as pad_eixo copies from there.
    if (!pad_numero(l.args[0], &l.e.pad)) return l.recusa("the pad is Pad, Pad2, Pad3 or Pad4");
    int x = 0, y = 0;
    l.eixo(1, EIXO_MIN, &x);
    l.eixo(2, EIXO_MIN, &y);
    // One event per axis, both at the line's time.
    l.pad_eixo(EIXO_LX, x);
    l.pad_eixo(EIXO_LY, y);
    return "";
}

// "trigger PAD LT|RT VALUE".
std::string le_gatilho(Linha& l) {
    if (!pad_numero(l.args[0], &l.e.pad)) return l.recusa("the pad is Pad, Pad2, Pad3 or Pad4");
    if (l.args[1] != "LT" && l.args[1] != "RT") return l.recusa("the trigger is LT or RT");
    int v = 0;
    // A bad value leaves v at 0 and the event is still pushed; the refusal kept in l.erro makes
    // le_linha drop the line.
    l.eixo(2, 0, &v);
    l.pad_eixo(l.args[1] == "LT" ? EIXO_LT : EIXO_RT, v);
    return "";
}

// "move X Y".
std::string le_move(Linha& l) {
    Evento e = l.e;
    e.tipo = Tipo::MOVE;
    l.coord(0, &e.x);
    l.coord(1, &e.y);
    l.novos.push_back(e);
    return "";
}

// "press BUTTON", "release BUTTON".
std::string le_botao(Linha& l) {
    Evento e = l.e;
    e.tipo = l.cmd == "press" ? Tipo::APERTA : Tipo::SOLTA;
    e.botao = l.botao(0);
    l.novos.push_back(e);
    return "";
}

// "click BUTTON X Y": a move there, a press and a release.
std::string le_clique(Linha& l) {
    Evento e = l.e;
    e.botao = l.botao(0);
    l.coord(1, &e.x);
    l.coord(2, &e.y);
    // The order is the meaning: the pointer must be in place before the press, and all three
    // events have the same time.
    for (Tipo t : {Tipo::MOVE, Tipo::APERTA, Tipo::SOLTA}) {
        e.tipo = t;
        l.novos.push_back(e);
    }
    return "";
}

// "drag BUTTON X1 Y1 X2 Y2 [DURATION]": pressed at the first point, moved
// step by step to the second, released there.
std::string le_arrasto(Linha& l) {
    Evento e = l.e;
    const Relogio& c = l.c;
    e.botao = l.botao(0);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    l.coord(1, &x1);
    l.coord(2, &y1);
    l.coord(3, &x2);
    l.coord(4, &y2);
    // Stops at a bad argument here, before the points are used to work out the steps.
    if (!l.erro.empty()) return l.erro;
    // Ten frames after "frame", 0.2 seconds after "at"; a sixth argument is read in the same unit.
    double dur = l.por_quadro ? 10 : 0.2;
    if (l.args.size() == 6 && (!numero(l.args[5], &dur) || dur <= 0)) return l.recusa("bad drag duration");
    // Steps, checked as a double before any conversion.
    const double n = c.fixo ? (l.por_quadro ? dur : dur * c.fps) : dur / PASSO_ARRASTO_S;
    if (n > PASSOS_ARRASTO_MAX) return l.recusa("a drag has at most " + std::to_string(PASSOS_ARRASTO_MAX) + " steps");
    // At least one step, or the pointer would not reach the second point. On the fixed clock at 60
    // frames a second, the default 0.2 s gives 12 steps, while 0.001 s rounds to 0 and is raised
    // to 1.
    const int passos = std::max(1, static_cast<int>(std::lround(n)));
    // One step per frame on the fixed clock. On the real clock the duration is shared out evenly,
    // so the last step falls at its end despite the rounding of the count.
    const double passo = c.fixo ? 1 : dur / passos;
    e.tipo = Tipo::MOVE;
    e.x = x1, e.y = y1;
    l.novos.push_back(e);
    e.tipo = Tipo::APERTA;
    l.novos.push_back(e);
    // Each position is worked out from the first point, so rounding doesn't add up. From x 100 to
    // 200 in 4 steps: 125, 150, 175, 200; the last step lands exactly on the second point.
    for (int k = 1; k <= passos; k++) {
        e.tipo = Tipo::MOVE;
        e.quando = l.inicio + k * passo;
        e.x = x1 + static_cast<int>(std::lround(static_cast<double>(x2 - x1) * k / passos));
        e.y = y1 + static_cast<int>(std::lround(static_cast<double>(y2 - y1) * k / passos));
        l.novos.push_back(e);
    }
    // e still has the last step's time and position, so the release happens there.
    e.tipo = Tipo::SOLTA;
    l.novos.push_back(e);
    return "";
}

// "shot NAME".
std::string le_foto(Linha& l) {
    Evento e = l.e;
    e.tipo = Tipo::FOTO;
    e.nome = l.args[0];
    if (!nome_simples(e.nome) || e.nome.find(".diff") != std::string::npos)
        return l.recusa("a shot's name is a plain file name (letters, digits, _ - .), written into the output folder");
    // NAME.mascara.png beside the references is NAME's mask, not a shot.
    if (e.nome.find(".mascara") != std::string::npos)
        return l.recusa("a shot's name has no \".mascara\": NAME.mascara.png is the mask of shot NAME");
    l.novos.push_back(e);
    return "";
}

// "got KIND ...": what the game received, as a recording wrote it: whole
// numbers after the kind, each an int.
std::string le_recebido(Linha& l) {
    struct Forma {
        const char* tipo;
        bool estado;  // "down" or "up" first
        size_t numeros;
    };
    static const Forma FORMAS[] = {
        {"key", true, 4}, {"button", true, 4}, {"motion", false, 5}, {"wheel", false, 3}, {"quit", false, 0}};
    const std::vector<std::string>& args = l.args;
    const Forma* f = nullptr;
    for (const Forma& x : FORMAS)
        if (!args.empty() && args[0] == x.tipo) f = &x;
    // Where the numbers begin: after "key down" at 2, after "motion" at 1. So "got key down" with
    // four numbers must have 2 + 4 = 6 words, and "got quit" just 1.
    const size_t inicio_numeros = f != nullptr && f->estado ? 2 : 1;
    if (f == nullptr || args.size() != inicio_numeros + f->numeros ||
        (f->estado && args[1] != "down" && args[1] != "up"))
        return l.recusa("a recorded event is \"got key|button down|up N...\", \"got motion N...\", "
                        "\"got wheel N...\" or \"got quit\"");
    if (!l.por_quadro) return l.recusa("a recorded event takes a frame number");
    Evento e = l.e;
    e.tipo = Tipo::RECEBE;
    e.nome = args[0];
    // Starts at 1 so that "down" or "up" is copied too; the number test skips it. The words go on
    // as written, joined by single spaces.
    for (size_t i = 1; i < args.size(); i++) {
        long n = 0;
        if (i >= inicio_numeros && !inteiro(args[i], -2147483647L - 1, 2147483647L, &n))
            return l.recusa("a recorded event's fields are whole numbers");
        e.nome += " " + args[i];
    }
    l.novos.push_back(e);
    return "";
}

// "end".
std::string le_fim(Linha& l) {
    Evento e = l.e;
    e.tipo = Tipo::FIM;
    l.novos.push_back(e);
    return "";
}

// Each event by its word, the number of words after it, and its reader.
struct FormaDeEvento {
    const char* nome;
    size_t min_args, max_args;
    // Returns a refusal or "". A reader may also return "" and leave its refusal in Linha's erro,
    // so the caller must check both.
    std::string (*le)(Linha&);
};
// The largest size_t, so the upper bound can't fail. Key names may have several words ("Keypad
// Enter"), and with no words at all le_tecla refuses the empty name itself.
constexpr size_t QUALQUER = static_cast<size_t>(-1);
const FormaDeEvento EVENTOS[] = {
    {"down", 0, QUALQUER, le_tecla},  {"up", 0, QUALQUER, le_tecla},   {"tap", 0, QUALQUER, le_tecla},
    {"stick", 3, 3, le_stick},        {"trigger", 3, 3, le_gatilho},   {"move", 2, 2, le_move},
    {"press", 1, 1, le_botao},        {"release", 1, 1, le_botao},     {"click", 3, 3, le_clique},
    {"drag", 5, 6, le_arrasto},       {"shot", 1, 1, le_foto},         {"got", 0, QUALQUER, le_recebido},
    {"end", 0, 0, le_fim},
};

}  // namespace

// Reads one line into r. "" means accepted, which includes blank and comment lines; other text is
// the refusal, and r is then unchanged.
std::string le_linha(const std::string& original, const std::string& onde, const Relogio& c, Roteiro* r) {
    if (original.rfind(BOM, 0) == 0)
        return onde + ": the line starts with a UTF-8 byte-order mark (bytes EF BB BF): save the file without it";
    Linha l(c, original);
    // A '#' starts a comment wherever it stands, even inside a word. It is cut from l.texto
    // itself, so messages show the line without it.
    const size_t hash = l.texto.find('#');
    if (hash != std::string::npos) l.texto.erase(hash);
    const std::vector<std::string> p = palavras(l.texto);
    if (p.empty()) return "";
    l.e.onde = onde;
    if (p.size() < 3) return l.recusa("expected \"at SECONDS EVENT\" or \"frame N EVENT\"");
    const std::string quando = le_quando(p[0], p[1], &l);
    if (!quando.empty()) return l.recusa(quando);
    l.e.quando = l.inicio;
    l.cmd = p[2];
    l.args.assign(p.begin() + 3, p.end());
    // Joining with single spaces makes the spacing in the file irrelevant: "Keypad" and "Enter"
    // far apart still match the table's name.
    for (size_t i = 0; i < l.args.size(); i++) l.junto += (i ? " " : "") + l.args[i];
    const FormaDeEvento* f = nullptr;
    for (const FormaDeEvento& x : EVENTOS)
        if (l.cmd == x.nome && l.args.size() >= x.min_args && l.args.size() <= x.max_args) f = &x;
    if (f == nullptr) return l.recusa("unknown event or wrong arguments");
    const std::string erro = f->le(l);
    if (!erro.empty()) return erro;
    if (!l.erro.empty()) return l.erro;
    // Counts the events a line expands to, not lines: one drag can add many. Tested before the
    // insert, so the limit is not passed.
    if (r->eventos.size() + l.novos.size() > EVENTOS_MAX)
        return l.recusa("a timeline has at most " + std::to_string(EVENTOS_MAX) + " events");
    r->eventos.insert(r->eventos.end(), l.novos.begin(), l.novos.end());
    return "";
}

// Turns the timeline into a run sorted by time: conflicts are refused first, then the end is
// settled, later events are dropped and the GIF's pictures are added. Returns "" or the reason;
// after a refusal *p may be incomplete and must not be used.
std::string planeja(const Roteiro& r, const Relogio& c, int gif_fps, Plano* p) {
    *p = Plano{};
    // Each shot name once: a second would overwrite the first's picture.
    std::map<std::string, std::string> fotos;
    for (const Evento& e : r.eventos)
        if (e.tipo == Tipo::FOTO) {
            auto [it, novo] = fotos.emplace(e.nome, e.onde);
            if (!novo) return e.onde + ": the shot \"" + mostra(e.nome) + "\" is taken already at " + it->second;
        }
    // Recorded input reaches the game inside it, and the X server's input
    // is dropped meanwhile: typed input would go nowhere.
    const Evento* recebido = nullptr;
    // Keeps the first recorded event in file order, so the message can point to its place.
    for (const Evento& e : r.eventos)
        if (e.tipo == Tipo::RECEBE && recebido == nullptr) recebido = &e;
    if (recebido != nullptr)
        for (const Evento& e : r.eventos)
            if (e.tipo == Tipo::DESCE || e.tipo == Tipo::SOBE || e.tipo == Tipo::MOVE || e.tipo == Tipo::APERTA ||
                e.tipo == Tipo::SOLTA)
                return e.onde + ": typed input in a timeline of recorded input (" + recebido->onde +
                       "): the game takes the recorded events alone";
    const Evento* fim = nullptr;
    // With several "end" lines the earliest time wins, wherever it stands in the file.
    for (const Evento& e : r.eventos)
        if (e.tipo == Tipo::FIM && (fim == nullptr || e.quando < fim->quando)) fim = &e;
    if (fim != nullptr) {
        p->fim = fim->quando;
        std::string visto;
        // One line's events lie next to each other, so remembering the last place warns once per
        // line, even for a drag whose many steps run past the end.
        for (const Evento& e : r.eventos)
            if (e.quando > p->fim && e.onde != visto) {
                visto = e.onde;
                p->avisos.push_back(e.onde + ": after the end at " + quando_texto(c, p->fim) + " (" + fim->onde +
                                    "): not run");
            }
    } else {
        // With no "end", the run lasts until the last event. An empty timeline still has frame 1
        // on the fixed clock, or just the margin on the real one.
        p->fim = c.fixo ? 1 : 0;
        for (const Evento& e : r.eventos) p->fim = std::max(p->fim, e.quando);
        if (!c.fixo) p->fim += MARGEM_REAL_S;
    }
    for (const Evento& e : r.eventos)
        if (e.quando <= p->fim) {
            // Events exactly at the end are kept, in line with the strict comparison used for the
            // warning. The pads wanted are the highest number used plus one: "Pad3" alone asks for
            // 3.
            p->eventos.push_back(e);
            if (e.tipo == Tipo::PAD_BOTAO || e.tipo == Tipo::PAD_EIXO) p->pads = std::max(p->pads, e.pad + 1);
        }
    if (gif_fps > 0) {
        // Fixed clock: a picture every passo frames from frame 1, each once.
        const double passo = c.fixo ? std::max(1.0, std::round(static_cast<double>(c.fps) / gif_fps))
                                    : 1.0 / gif_fps;
        // GIF delays are in hundredths of a second. At 60 frames a second and a GIF rate of 25,
        // 2.4 rounds to a picture every 2 frames, and 3.33 hundredths round to 3.
        p->gif_atraso_cs = static_cast<int>(std::lround(c.fixo ? passo * 100 / c.fps : 100.0 / gif_fps));
        // The small margin makes up for inexact division: 0.3 / 0.1 comes out just under 3, and
        // without it the picture at the very end would go uncounted. The loop below uses the same
        // margin.
        const double n = std::floor(p->fim / passo + 1e-9) + 1;
        if (n > GIF_MAX)
            return "the GIF would have " + std::to_string(static_cast<long>(n)) + " pictures (at most " +
                   std::to_string(GIF_MAX) + "): lower --gif-fps or shorten the run";
        double ultimo = -1;
        for (long k = 0; k * passo <= p->fim + 1e-9; k++) {
            Evento g;
            g.tipo = Tipo::GIF;
            // Frame 0 doesn't exist, so k = 0 moves to frame 1. With a step of 2 the frames are 1,
            // 2, 4, 6; with a step of 1, k = 0 and k = 1 both give frame 1 and the second is
            // skipped.
            g.quando = c.fixo ? std::max(1.0, k * passo) : k * passo;
            if (g.quando == ultimo) continue;
            ultimo = g.quando;
            p->eventos.push_back(g);
        }
    }
    // Must be stable: a click's move, press and release share one time and rely on the order they
    // were added in. The GIF's pictures were appended last, so at equal times they come after the
    // timeline's own events.
    std::stable_sort(p->eventos.begin(), p->eventos.end(),
                     [](const Evento& a, const Evento& b) { return a.quando < b.quando; });
    return "";
}

}  // namespace roteiro
