// Playing Skyrazer through its five callbacks, with the framework replaced
// by a stand-in that records every drawing call, and the platform's rand
// replaced by a generator the test controls. What a frame shows is read back
// from the recorded calls: the scene tells the game's state.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gui.h>

namespace gravado {

/* ---- The recording stand-in of the framework --------------------------- */

enum class Tipo { ret, elipse, circ, triang, texto, letra };

// One drawing call: its integer arguments in order, its text, its colour.
struct Chamada {
    Tipo tipo;
    std::vector<int> v;
    std::string txt;
    double r = 0, g = 0, b = 0;
    bool operator==(const Chamada& o) const {
        return tipo == o.tipo && v == o.v && txt == o.txt && r == o.r && g == o.g && b == o.b;
    }
};
std::string to_string(const Chamada& c);
std::string to_string(const std::vector<Chamada>& cs);

Chamada ret(int x, int y, int larg, int alt, double r, double g, double b);
Chamada triang(int x1, int y1, int x2, int y2, int x3, int y3, double r, double g, double b);
Chamada texto(int x, int y, const std::string& txt, double r, double g, double b);

// Every drawing call since the last clear, and the other framework calls.
extern std::vector<Chamada> chamadas;
extern int quits;
extern int sons;

/* ---- The generator behind rand ----------------------------------------- */

namespace sorteio {
void fixo(int v);                          // every draw gives v
void roteiro(const std::vector<int>& vs);  // these draws in order, then 0
void libc(unsigned semente);               // the platform's own, seeded here
void libc_sem_semente();                   // the platform's own, as it starts
long draws();                              // draws taken since the last choice
long srands();                             // srand calls seen (the test's own excluded)
}  // namespace sorteio

/* ---- A fresh program per case ------------------------------------------ */

// Runs partida in a child process and fails the case if anything failed
// there. The game's state is private and a run plays one game, so every
// case needs a program of its own. The child's failures are printed by it.
void em_jogo_novo(const std::function<void()>& partida);

// The same, handing a text back from the child (empty if it failed).
std::string em_jogo_novo_devolve(const std::function<std::string()>& partida);

/* ---- What one frame shows ---------------------------------------------- */

constexpr int NPREDIOS = 20;

// Ticks after which a loop waiting for something in a game gives up.
constexpr int LIMITE = 200000;

struct Predio {
    int x = 0;
    int blocos = 0;      // height in blocks of 30 pixels
    bool telha = false;  // drawn with a roof
    double r = 0, g = 0, b = 0;
};

struct Cena {
    bool bomba = false;
    int bomba_x = 0, bomba_y = 0;
    int heli_x = 0, heli_y = 0;
    bool game_over = false;
    std::string score;  // empty when no score is drawn
    Predio predios[NPREDIOS];
    bool valida = false;  // the calls had the scene's shape
};

// Reads a frame's calls, which must come in the scene's order and shape:
// bomb (optional), helicopter, "GAME OVER" (optional), score (optional),
// then twenty buildings, each roof triangle then body, or a roofless body.
// Anything else is reported as a failure and leaves valida false.
Cena le_cena(const std::vector<Chamada>& cs);

// Blocks knocked off each building between two scenes, summed.
int blocos_perdidos(const Cena& antes, const Cena& depois);

/* ---- A game in progress ------------------------------------------------ */

// Start heights 2 to 6 and roofs, given building by building, as five draws
// each: distinct colours, the roof draw even for a roof, then the height.
std::vector<int> draws_da_cidade(const std::vector<int>& blocos, const std::vector<bool>& telhas);
int draw_da_altura(int blocos);  // the height draw that gives 2..6 blocks

class Partida {
  public:
    // Calls gui_init (the generator must be chosen before).
    Partida();

    void tique(double dt);                 // gui_tique; it must not draw
    void tecla(String nome, int soltou);   // gui_tecla; it must not draw
    void solta_espaco() { tecla("Space", 1); }
    void mouse(int x, int y, int botao, int soltou);

    // The frame's calls. Drawn twice: the same state gives the same picture.
    std::vector<Chamada> quadro();
    Cena cena();

    // Moves the helicopter dx pixels in one tick (dt = dx / 800).
    void voa(double dx) { tique(dx / 800.0); }

    // Big ticks, one wrap each, until the helicopter starts pass k at x -30.
    // Only for passes on which no building can reach the helicopter.
    void ate_passe(int k);

    // Small ticks until no bomb is falling; the last scene.
    Cena espera_bomba(double dt = 1.0 / 256);

    // Small ticks until the game is over (at most limite seconds).
    Cena ate_o_fim(double dt = 1.0 / 256, double limite = 40);

    String titulo = nullptr;
    int largura = 0, altura = 0;
    Cena inicio;  // the first frame, before any tick
};

// A player that knocks down the listed targets, each a range of bomb left
// edges [de, ate): it drops a bomb whenever none is falling and the bomb
// would come out inside a pending target, and keeps flying in small ticks
// until every target has been hit, the game is over or the pass limit is
// reached. A target counts as hit when the buildings under it lost blocks.
struct Alvo {
    int de, ate;
};
bool derruba(Partida& p, std::vector<Alvo> alvos, int ate_o_passe);

// Names parameterised cases after the nome field of their parameter.
struct PeloNome {
    template <class P>
    std::string operator()(const P& caso) const {
        return caso.param.nome;
    }
};

}  // namespace gravado

// GoogleTest shows a case's parameter by its nome field when it has one.
template <class P>
auto operator<<(std::ostream& os, const P& caso) -> decltype(caso.nome, os) {
    return os << caso.nome;
}
