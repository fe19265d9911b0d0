// roteiro.h -- gui-captura's timeline: its lines read into events, and the
// run planned from them. Pure code: no X server, no files, no processes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace roteiro {

// Bounds every number of a timeline is checked against before use.
constexpr long QUADRO_MAX = 10'000'000;    // last frame of a run (46 h at 60 fps)
constexpr double SEGUNDOS_MAX = 100'000;   // last second of a run on the real clock
constexpr int COORD_MIN = -32768, COORD_MAX = 32767;  // X's 16-bit coordinates
constexpr long PASSOS_ARRASTO_MAX = 10'000;           // motion steps of one drag
constexpr long GIF_MAX = 10'000;                      // pictures of one GIF
constexpr size_t EVENTOS_MAX = 1'000'000;             // events of one timeline
constexpr double PASSO_ARRASTO_S = 1.0 / 60;  // real clock: time between drag steps
constexpr double MARGEM_REAL_S = 0.5;         // real clock: run on after the last event

// PAD_BOTAO, PAD_EIXO: a game controller's button or axis (typed). RECEBE:
// an input event as the game received it (a recorded "got" line), given to
// it inside the game rather than through the X server.
enum class Tipo { DESCE, SOBE, MOVE, APERTA, SOLTA, FOTO, FIM, GIF, PAD_BOTAO, PAD_EIXO, RECEBE };

// Game controllers: at most PADS_MAX ("Pad", "Pad2" ...), each one of SDL's
// virtual controllers in the game. Axis values are SDL's: the stick's
// -32768..32767, the triggers' 0..32767.
constexpr int PADS_MAX = 4;
constexpr int EIXO_MIN = -32768, EIXO_MAX = 32767;
constexpr double TOQUE_REAL_S = 0.05;  // real clock: a pad's tap is held this long

struct Evento {
    double quando = 0;  // frame (fixed clock) or seconds (real clock)
    Tipo tipo = Tipo::FIM;
    std::string tecla;  // key name as the game sees it
    std::string simbolo;  // its X keysym name
    int x = 0, y = 0, botao = 0;  // window pixel; X button 1 left, 3 right
    int pad = 0;        // controller 0 ("Pad") to PADS_MAX - 1
    int controle = 0;   // its SDL button or axis number
    int valor = 0;      // button 0 or 1; axis value
    std::string nome;   // shot; for RECEBE the line's event, "key down 44 32 0 0"
    std::string onde;   // "file:line", for messages
};

// The events of every line read so far, in the order written.
struct Roteiro {
    std::vector<Evento> eventos;
};

// How the timeline is read: the clock and, for the fixed one, its rate.
struct Relogio {
    bool fixo = true;
    int fps = 60;
};

// A controller's input by the name the game sees ("Pad A", "Pad2 LT"):
// *pad, and *controle, the SDL button (0..14) or, for "LT"/"RT", 100 + the
// SDL axis. False for a name that is no pad's.
bool pad_de(const std::string& nome, int* pad, int* controle);
constexpr int PAD_EIXO_BASE = 100;

// A text as a message shows it: control bytes and NUL escaped (\x00, \t),
// cut after MOSTRA_MAX bytes with the whole length named.
constexpr size_t MOSTRA_MAX = 120;
std::string mostra(const std::string& texto);

// The UTF-8 byte-order mark, refused at the start of a line with its name.
constexpr const char* BOM = "\xEF\xBB\xBF";

// Reads one line into r. Returns "" or why the line is refused, with onde
// and the line in the text.
std::string le_linha(const std::string& linha, const std::string& onde, const Relogio& c, Roteiro* r);

// A whole number in [min, max], all of s, into *v.
bool inteiro(const std::string& s, long min, long max, long* v);

// A name for a file in the output folder: no path, nothing hidden.
bool nome_simples(const std::string& n);

// The X keysym name for a key as the game sees it (SDL's name); "" for a
// name the game would see otherwise, or never.
std::string simbolo_de(const std::string& nome);

// The run: its events in time order, the GIF's pictures among them, and
// its end. The earliest "end" ends it; without one, the last event does.
struct Plano {
    std::vector<Evento> eventos;
    double fim = 0;                   // frame or seconds
    int pads = 0;                     // controllers the game is given (1 + the highest used)
    int gif_atraso_cs = 0;            // hundredths of a second per GIF picture; 0 for no GIF
    std::vector<std::string> avisos;  // lines that will not run, and why
};

// Plans r; gif_fps 0 for no GIF. Returns "" or why the run is refused
// (a shot name twice, a GIF too long).
std::string planeja(const Roteiro& r, const Relogio& c, int gif_fps, Plano* p);

}  // namespace roteiro
