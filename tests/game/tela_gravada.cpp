// The framework's calls as a recording stand-in: every drawing call is kept
// with its arguments, in order, and nothing is painted.
#include <cstdio>

#include "jogo_gravado.h"

namespace gravado {

// Nothing in these functions empties the list or resets the two counters: what one drawing leaves
// stays until the user of them clears it.
std::vector<Chamada> chamadas;
int quits = 0;
int sons = 0;

// Builds an expected call without recording it. The fields go in the same order as in tela_ret, so
// that the two can be compared.
Chamada ret(int x, int y, int larg, int alt, double r, double g, double b) {
    return {Tipo::ret, {x, y, larg, alt}, "", r, g, b};
}

Chamada triang(int x1, int y1, int x2, int y2, int x3, int y3, double r, double g, double b) {
    return {Tipo::triang, {x1, y1, x2, y2, x3, y3}, "", r, g, b};
}

Chamada texto(int x, int y, const std::string& txt, double r, double g, double b) {
    return {Tipo::texto, {x, y}, txt, r, g, b};
}

std::string to_string(const Chamada& c) {
    // Indexed by the value of Tipo, so the names must keep the order of that enum, and a new kind
    // needs its name here.
    static const char* nomes[] = {"tela_ret", "tela_elipse", "tela_circ",
                                  "tela_triang", "tela_texto", "tela_letra"};
    std::string s = nomes[static_cast<int>(c.tipo)];
    s += "(";
    // Every integer takes a trailing comma because the colour always follows: a circle reads
    // tela_circ(1, 2, 3, 1, 1, 1).
    for (int v : c.v) s += std::to_string(v) + ", ";
    if (c.tipo == Tipo::texto || c.tipo == Tipo::letra) s += "\"" + c.txt + "\", ";
    char cor[96];
    // 17 significant digits tell any two different doubles apart. Three numbers of at most 24
    // characters, with separators and terminator, need 78 bytes of the 96.
    std::snprintf(cor, sizeof cor, "%.17g, %.17g, %.17g)", c.r, c.g, c.b);
    return s + cor;
}

std::string to_string(const std::vector<Chamada>& cs) {
    std::string s;
    for (const auto& c : cs) s += "  " + to_string(c) + "\n";
    return s;
}

}  // namespace gravado

using gravado::chamadas;
using gravado::Tipo;

void tela_ret(int x, int y, int larg, int alt, double r, double g, double b) {
    chamadas.push_back({Tipo::ret, {x, y, larg, alt}, "", r, g, b});
}

void tela_elipse(int x, int y, int rx, int ry, double r, double g, double b) {
    chamadas.push_back({Tipo::elipse, {x, y, rx, ry}, "", r, g, b});
}

void tela_circ(int x, int y, int raio, double r, double g, double b) {
    chamadas.push_back({Tipo::circ, {x, y, raio}, "", r, g, b});
}

void tela_triang(int x1, int y1, int x2, int y2, int x3, int y3, double r, double g, double b) {
    chamadas.push_back({Tipo::triang, {x1, y1, x2, y2, x3, y3}, "", r, g, b});
}

void tela_texto(int x, int y, String txt, double r, double g, double b) {
    chamadas.push_back({Tipo::texto, {x, y}, txt, r, g, b});
}

void tela_letra(int x, int y, char c, double r, double g, double b) {
    // A string of length one, whatever the character, even NUL.
    chamadas.push_back({Tipo::letra, {x, y}, std::string(1, c), r, g, b});
}

void som_tocar(String) {
    gravado::sons++;
}

void gui_quit() {
    // Only counted: control returns to the caller, which may go on with more frames.
    gravado::quits++;
}
