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

bool numero(const std::string& s, double* v) {
    char* fim = nullptr;
    errno = 0;
    *v = std::strtod(s.c_str(), &fim);
    return !s.empty() && *fim == '\0' && errno == 0 && std::isfinite(*v);
}

int botao_de(const std::string& s) {
    if (s == "left") return 1;
    if (s == "right") return 3;
    return 0;
}

std::string quando_texto(const Relogio& c, double q) {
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
    if (s.size() == 4 && s.rfind("Pad", 0) == 0 && inteiro(s.substr(3), 2, PADS_MAX, &n)) {
        *pad = static_cast<int>(n) - 1;
        return true;
    }
    return false;
}

}  // namespace

bool pad_de(const std::string& nome, int* pad, int* controle) {
    const size_t espaco = nome.find(' ');
    if (espaco == std::string::npos || !pad_numero(nome.substr(0, espaco), pad)) return false;
    const std::string resto = nome.substr(espaco + 1);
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

bool inteiro(const std::string& s, long min, long max, long* v) {
    char* fim = nullptr;
    errno = 0;
    *v = std::strtol(s.c_str(), &fim, 10);
    return !s.empty() && *fim == '\0' && errno == 0 && *v >= min && *v <= max;
}

bool nome_simples(const std::string& n) {
    if (n.empty() || n[0] == '.' || n.size() > 200) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

std::string simbolo_de(const std::string& nome) {
    auto it = TECLAS.find(nome);
    if (it != TECLAS.end()) return it->second;
    if (nome.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(nome[0]);
        if (std::isupper(c)) return std::string(1, static_cast<char>(std::tolower(c)));
        if (std::isdigit(c)) return nome;
        return "";
    }
    if (nome.size() == 8 && nome.rfind("Keypad ", 0) == 0 && std::isdigit(static_cast<unsigned char>(nome[7])))
        return "KP_" + nome.substr(7);
    long f = 0;
    if (nome.size() >= 2 && nome[0] == 'F' && nome[1] != '0' && inteiro(nome.substr(1), 1, F_MAX, &f)) return nome;
    return "";
}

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
            r += "\\x";
            r += HEX[b >> 4];
            r += HEX[b & 15];
        } else {
            r += static_cast<char>(b);
        }
    }
    return r;
}

std::string le_linha(const std::string& original, const std::string& onde, const Relogio& c, Roteiro* r) {
    if (original.rfind(BOM, 0) == 0)
        return onde + ": the line starts with a UTF-8 byte-order mark (bytes EF BB BF): save the file without it";
    std::string linha = original;
    const size_t hash = linha.find('#');
    if (hash != std::string::npos) linha.erase(hash);
    std::vector<std::string> p;
    {
        std::istringstream s(linha);
        for (std::string w; s >> w;) p.push_back(w);
    }
    if (p.empty()) return "";
    auto recusa = [&](const std::string& m) { return onde + ": " + m + ": \"" + mostra(linha) + "\""; };
    if (p.size() < 3) return recusa("expected \"at SECONDS EVENT\" or \"frame N EVENT\"");
    double inicio = 0;
    bool por_quadro = false;
    if (p[0] == "at") {
        if (!numero(p[1], &inicio) || inicio < 0) return recusa("bad time");
        if (c.fixo) {
            if (inicio * c.fps > QUADRO_MAX)
                return recusa("the time is beyond the longest run (frame " + std::to_string(QUADRO_MAX) + ")");
            inicio = std::max(1.0, std::round(inicio * c.fps));
        } else if (inicio > SEGUNDOS_MAX) {
            return recusa("the time is beyond the longest run (" + std::to_string(static_cast<long>(SEGUNDOS_MAX)) +
                          " s)");
        }
    } else if (p[0] == "frame") {
        long q = 0;
        if (!inteiro(p[1], 1, QUADRO_MAX, &q))
            return recusa("bad frame number (frames count from 1 to " + std::to_string(QUADRO_MAX) + ")");
        if (!c.fixo) return recusa("frame numbers need the fixed clock (--relogio fixo)");
        inicio = static_cast<double>(q);
        por_quadro = true;
    } else {
        return recusa("a line starts with \"at\" or \"frame\"");
    }
    const std::string& cmd = p[2];
    const std::vector<std::string> args(p.begin() + 3, p.end());
    Evento e;
    e.quando = inicio;
    e.onde = onde;
    std::vector<Evento> novos;
    std::string erro;
    auto coord = [&](size_t i, int* v) {
        long n = 0;
        if (i >= args.size() || !inteiro(args[i], COORD_MIN, COORD_MAX, &n)) {
            if (erro.empty())
                erro = recusa("expected whole-pixel coordinates from " + std::to_string(COORD_MIN) + " to " +
                              std::to_string(COORD_MAX));
            return;
        }
        *v = static_cast<int>(n);
    };
    auto botao = [&](size_t i) {
        const int b = i < args.size() ? botao_de(args[i]) : 0;
        if (b == 0 && erro.empty()) erro = recusa("the button is left or right");
        return b;
    };
    int pad = 0;
    auto eixo = [&](size_t i, int min, int* v) {
        long n = 0;
        if (i >= args.size() || !inteiro(args[i], min, EIXO_MAX, &n)) {
            if (erro.empty())
                erro = recusa("expected an axis value from " + std::to_string(min) + " to " + std::to_string(EIXO_MAX));
            return;
        }
        *v = static_cast<int>(n);
    };
    auto pad_eixo = [&](int controle, int valor, double quando) {
        e.tipo = Tipo::PAD_EIXO;
        e.controle = controle;
        e.valor = valor;
        e.quando = quando;
        novos.push_back(e);
    };
    std::string junto;
    for (size_t i = 0; i < args.size(); i++) junto += (i ? " " : "") + args[i];
    int controle = 0;
    if ((cmd == "down" || cmd == "up" || cmd == "tap") && pad_de(junto, &pad, &controle)) {
        // A tap spans two frames: a press and release in one would never
        // reach the game.
        e.pad = pad;
        e.tecla = junto;
        const double solta = cmd == "tap" ? inicio + (c.fixo ? 1 : TOQUE_REAL_S) : inicio;
        const bool gatilho = controle >= PAD_EIXO_BASE;
        e.controle = gatilho ? controle - PAD_EIXO_BASE : controle;
        e.tipo = gatilho ? Tipo::PAD_EIXO : Tipo::PAD_BOTAO;
        if (cmd != "up") {
            e.valor = gatilho ? EIXO_MAX : 1;
            novos.push_back(e);
        }
        if (cmd != "down") {
            e.quando = solta;
            e.valor = 0;
            novos.push_back(e);
        }
    } else if (cmd == "stick" && args.size() == 3) {
        if (!pad_numero(args[0], &pad)) return recusa("the pad is Pad, Pad2, Pad3 or Pad4");
        e.pad = pad;
        int x = 0, y = 0;
        eixo(1, EIXO_MIN, &x);
        eixo(2, EIXO_MIN, &y);
        pad_eixo(EIXO_LX, x, inicio);
        pad_eixo(EIXO_LY, y, inicio);
    } else if (cmd == "trigger" && args.size() == 3) {
        if (!pad_numero(args[0], &pad)) return recusa("the pad is Pad, Pad2, Pad3 or Pad4");
        if (args[1] != "LT" && args[1] != "RT") return recusa("the trigger is LT or RT");
        e.pad = pad;
        int v = 0;
        eixo(2, 0, &v);
        pad_eixo(args[1] == "LT" ? EIXO_LT : EIXO_RT, v, inicio);
    } else if (cmd == "down" || cmd == "up" || cmd == "tap") {
        std::string tecla = junto;
        std::vector<std::string> teclas;
        for (bool achou = true; achou;) {
            achou = false;
            for (const auto& [prefixo, modificador] : MODIFICADORES) {
                const std::string pre = prefixo;
                if (tecla.size() > pre.size() && tecla.rfind(pre, 0) == 0) {
                    teclas.push_back(modificador);
                    tecla.erase(0, pre.size());
                    achou = true;
                }
            }
        }
        if (pad_de(tecla, &pad, &controle)) return recusa("a pad's name takes no Ctrl-, Alt- or Shift-");
        teclas.push_back(tecla);
        std::vector<Evento> desce;
        for (const std::string& t : teclas) {
            e.tecla = t;
            e.simbolo = simbolo_de(t);
            if (e.simbolo.empty()) {
                std::string dica;
                if (t.size() == 1 && std::islower(static_cast<unsigned char>(t[0])))
                    dica = " (the game names it \"" + std::string(1, static_cast<char>(std::toupper(t[0]))) + "\")";
                return recusa("unknown key \"" + mostra(t) + "\"" + dica);
            }
            desce.push_back(e);
        }
        if (cmd != "up")
            for (Evento& d : desce) {
                d.tipo = Tipo::DESCE;
                novos.push_back(d);
            }
        if (cmd != "down")
            for (auto it = desce.rbegin(); it != desce.rend(); ++it) {
                it->tipo = Tipo::SOBE;
                novos.push_back(*it);
            }
    } else if (cmd == "move" && args.size() == 2) {
        e.tipo = Tipo::MOVE;
        coord(0, &e.x);
        coord(1, &e.y);
        novos.push_back(e);
    } else if ((cmd == "press" || cmd == "release") && args.size() == 1) {
        e.tipo = cmd == "press" ? Tipo::APERTA : Tipo::SOLTA;
        e.botao = botao(0);
        novos.push_back(e);
    } else if (cmd == "click" && args.size() == 3) {
        e.botao = botao(0);
        coord(1, &e.x);
        coord(2, &e.y);
        for (Tipo t : {Tipo::MOVE, Tipo::APERTA, Tipo::SOLTA}) {
            e.tipo = t;
            novos.push_back(e);
        }
    } else if (cmd == "drag" && (args.size() == 5 || args.size() == 6)) {
        e.botao = botao(0);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        coord(1, &x1);
        coord(2, &y1);
        coord(3, &x2);
        coord(4, &y2);
        if (!erro.empty()) return erro;
        double dur = por_quadro ? 10 : 0.2;
        if (args.size() == 6 && (!numero(args[5], &dur) || dur <= 0)) return recusa("bad drag duration");
        // Steps, checked as a double before any conversion.
        const double n = c.fixo ? (por_quadro ? dur : dur * c.fps) : dur / PASSO_ARRASTO_S;
        if (n > PASSOS_ARRASTO_MAX)
            return recusa("a drag has at most " + std::to_string(PASSOS_ARRASTO_MAX) + " steps");
        const int passos = std::max(1, static_cast<int>(std::lround(n)));
        const double passo = c.fixo ? 1 : dur / passos;
        e.tipo = Tipo::MOVE;
        e.x = x1, e.y = y1;
        novos.push_back(e);
        e.tipo = Tipo::APERTA;
        novos.push_back(e);
        for (int k = 1; k <= passos; k++) {
            e.tipo = Tipo::MOVE;
            e.quando = inicio + k * passo;
            e.x = x1 + static_cast<int>(std::lround(static_cast<double>(x2 - x1) * k / passos));
            e.y = y1 + static_cast<int>(std::lround(static_cast<double>(y2 - y1) * k / passos));
            novos.push_back(e);
        }
        e.tipo = Tipo::SOLTA;
        novos.push_back(e);
    } else if (cmd == "shot" && args.size() == 1) {
        e.tipo = Tipo::FOTO;
        e.nome = args[0];
        if (!nome_simples(e.nome) || e.nome.find(".diff") != std::string::npos)
            return recusa("a shot's name is a plain file name (letters, digits, _ - .), written into the output folder");
        // NAME.mascara.png beside the references is NAME's mask, not a shot.
        if (e.nome.find(".mascara") != std::string::npos)
            return recusa("a shot's name has no \".mascara\": NAME.mascara.png is the mask of shot NAME");
        novos.push_back(e);
    } else if (cmd == "got") {
        // What the game received, as a recording wrote it: whole numbers
        // after the kind, each an int.
        struct Forma {
            const char* tipo;
            bool estado;  // "down" or "up" first
            size_t numeros;
        };
        static const Forma FORMAS[] = {
            {"key", true, 4}, {"button", true, 4}, {"motion", false, 5}, {"wheel", false, 3}, {"quit", false, 0}};
        const Forma* f = nullptr;
        for (const Forma& x : FORMAS)
            if (!args.empty() && args[0] == x.tipo) f = &x;
        const size_t inicio_numeros = f != nullptr && f->estado ? 2 : 1;
        if (f == nullptr || args.size() != inicio_numeros + f->numeros ||
            (f->estado && args[1] != "down" && args[1] != "up"))
            return recusa("a recorded event is \"got key|button down|up N...\", \"got motion N...\", "
                          "\"got wheel N...\" or \"got quit\"");
        if (!por_quadro) return recusa("a recorded event takes a frame number");
        e.tipo = Tipo::RECEBE;
        e.nome = args[0];
        for (size_t i = 1; i < args.size(); i++) {
            long n = 0;
            if (i >= inicio_numeros && !inteiro(args[i], -2147483647L - 1, 2147483647L, &n))
                return recusa("a recorded event's fields are whole numbers");
            e.nome += " " + args[i];
        }
        novos.push_back(e);
    } else if (cmd == "end" && args.empty()) {
        e.tipo = Tipo::FIM;
        novos.push_back(e);
    } else {
        return recusa("unknown event or wrong arguments");
    }
    if (!erro.empty()) return erro;
    if (r->eventos.size() + novos.size() > EVENTOS_MAX)
        return recusa("a timeline has at most " + std::to_string(EVENTOS_MAX) + " events");
    r->eventos.insert(r->eventos.end(), novos.begin(), novos.end());
    return "";
}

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
    for (const Evento& e : r.eventos)
        if (e.tipo == Tipo::RECEBE && recebido == nullptr) recebido = &e;
    if (recebido != nullptr)
        for (const Evento& e : r.eventos)
            if (e.tipo == Tipo::DESCE || e.tipo == Tipo::SOBE || e.tipo == Tipo::MOVE || e.tipo == Tipo::APERTA ||
                e.tipo == Tipo::SOLTA)
                return e.onde + ": typed input in a timeline of recorded input (" + recebido->onde +
                       "): the game takes the recorded events alone";
    const Evento* fim = nullptr;
    for (const Evento& e : r.eventos)
        if (e.tipo == Tipo::FIM && (fim == nullptr || e.quando < fim->quando)) fim = &e;
    if (fim != nullptr) {
        p->fim = fim->quando;
        std::string visto;
        for (const Evento& e : r.eventos)
            if (e.quando > p->fim && e.onde != visto) {
                visto = e.onde;
                p->avisos.push_back(e.onde + ": after the end at " + quando_texto(c, p->fim) + " (" + fim->onde +
                                    "): not run");
            }
    } else {
        p->fim = c.fixo ? 1 : 0;
        for (const Evento& e : r.eventos) p->fim = std::max(p->fim, e.quando);
        if (!c.fixo) p->fim += MARGEM_REAL_S;
    }
    for (const Evento& e : r.eventos)
        if (e.quando <= p->fim) {
            p->eventos.push_back(e);
            if (e.tipo == Tipo::PAD_BOTAO || e.tipo == Tipo::PAD_EIXO) p->pads = std::max(p->pads, e.pad + 1);
        }
    if (gif_fps > 0) {
        // Fixed clock: a picture every passo frames from frame 1, each once.
        const double passo = c.fixo ? std::max(1.0, std::round(static_cast<double>(c.fps) / gif_fps))
                                    : 1.0 / gif_fps;
        p->gif_atraso_cs = static_cast<int>(std::lround(c.fixo ? passo * 100 / c.fps : 100.0 / gif_fps));
        const double n = std::floor(p->fim / passo + 1e-9) + 1;
        if (n > GIF_MAX)
            return "the GIF would have " + std::to_string(static_cast<long>(n)) + " pictures (at most " +
                   std::to_string(GIF_MAX) + "): lower --gif-fps or shorten the run";
        double ultimo = -1;
        for (long k = 0; k * passo <= p->fim + 1e-9; k++) {
            Evento g;
            g.tipo = Tipo::GIF;
            g.quando = c.fixo ? std::max(1.0, k * passo) : k * passo;
            if (g.quando == ultimo) continue;
            ultimo = g.quando;
            p->eventos.push_back(g);
        }
    }
    std::stable_sort(p->eventos.begin(), p->eventos.end(),
                     [](const Evento& a, const Evento& b) { return a.quando < b.quando; });
    return "";
}

}  // namespace roteiro
