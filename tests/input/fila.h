// Input through the real event queue. The test game pushes each case's
// events with SDL_PushEvent during one frame's gui_desenhar and records the
// gui_tecla / gui_mouse calls that the framework makes while draining them
// at the start of the next frame. Once every case has had its frame, the
// GoogleTest cases run and compare what was recorded with what was expected.
#pragma once
#include <gtest/gtest.h>
#include <SDL.h>

#include <ostream>
#include <string>
#include <vector>

// One row of a table.
struct Caso {
    std::string nome;                   // test name: letters, digits, '_'
    std::vector<SDL_Event> eventos;     // pushed during one frame, in order
    // The calls of the next frame's drain, in order: tecla("Space", 0) or
    // mouse(x, y, botao, soltou).
    std::vector<std::string> esperado;
    SDL_Keymod estado = KMOD_NONE;      // SDL's own modifier state meanwhile
};

inline void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

// One gui_tecla call: the pointer it got, the text then, and the text at
// that pointer once the whole drain is over.
struct Tecla {
    const char* ptr;
    std::string durante;
    std::string depois;
};

// What the drain after a case's frame did.
struct Registro {
    std::vector<std::string> chamadas;  // formatted like Caso::esperado
    std::vector<Tecla> teclas;
};

// The recording of a case by name; empty for a case never drained.
const Registro& registro(const std::string& nome);
// Calls made while no case was being drained, such as in the first frame.
const std::vector<std::string>& fora_de_caso();
// Names of cases one of whose events SDL_PushEvent refused.
const std::vector<std::string>& recusados();

// The formatted calls.
std::string tecla(const std::string& nome, int soltou);
std::string mouse(int x, int y, int botao, int soltou);

// Event records, zeroed but for the fields given.
SDL_Event ev_tecla(Uint32 tipo, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0);
SDL_Event ev_botao(Uint32 tipo, Uint8 botao, int x, int y, Uint8 clicks = 1);
SDL_Event ev_movimento(Uint32 estado, int x, int y);
SDL_Event ev_tipo(Uint32 tipo);

// Every table; the game gives each row a frame of its own.
const std::vector<Caso>& casos_teclas();
const std::vector<Caso>& casos_modificadores();
const std::vector<Caso>& casos_mouse();
const std::vector<Caso>& casos_descartados();
const std::vector<Caso>& casos_nome_longo();

// Each row: the recorded calls equal the expected ones.
class Entrega : public testing::TestWithParam<Caso> {};

// Test names from the rows' names.
inline std::string nome_do_caso(const testing::TestParamInfo<Caso>& i) { return i.param.nome; }
