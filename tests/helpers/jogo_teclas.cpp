// A game that follows the keyboard with gui_ajuda.h's AjudaTeclas, for a driver
// that sends it real X input. It prints, one line each:
//   tecla "NAME" SOLTOU -> segura [A, B] ctrl C alt A shift S
// after every gui_tecla call, and at the end of every frame in which a key
// was pressed or released:
//   quadro apertou [A] soltou [B]
// Releasing Escape ends it; so does a time limit.
#include <gui.h>
#include <gui_ajuda.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

constexpr double LIMITE_S = 120;  // seconds of run after which the game gives up
double tempo = 0;
AjudaTeclas teclas;

// The names of the entries whose flag campo is set, sorted, as "[A, B]".
std::string lista(int AjudaTecla::*campo) {
    std::set<std::string> nomes;
    for (const auto& t : teclas.t)
        if (t.nome[0] != '\0' && t.*campo) nomes.insert(t.nome);
    std::string r;
    for (const auto& n : nomes) r += (r.empty() ? "" : ", ") + n;
    return "[" + r + "]";
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "teclas";
    *largura = 320;
    *altura = 240;
}

void gui_tecla(String t, int soltou) {
    ajuda_teclas_evento(&teclas, t, soltou);
    std::printf("tecla \"%s\" %d -> segura %s ctrl %d alt %d shift %d\n", t, soltou,
                lista(&AjudaTecla::segura).c_str(), teclas.ctrl, teclas.alt, teclas.shift);
    std::fflush(stdout);
}

void gui_mouse(int, int, int, int) {}

void gui_tique(double dt) {
    const std::string apertou = lista(&AjudaTecla::apertou), soltou = lista(&AjudaTecla::soltou);
    if (apertou != "[]" || soltou != "[]") {
        std::printf("quadro apertou %s soltou %s\n", apertou.c_str(), soltou.c_str());
        std::fflush(stdout);
    }
    tempo += dt;
    if (ajuda_teclas_soltou(&teclas, "Escape")) gui_quit();
    if (tempo > LIMITE_S) {
        std::printf("no Escape within %.0f s\n", LIMITE_S);
        gui_quit();
    }
    ajuda_teclas_fim_do_quadro(&teclas);
}

void gui_desenhar() {}
