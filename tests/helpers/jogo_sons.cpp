// A game that plays its sounds by names it builds anew for every call, from
// the folder of its own executable, through gui_ajuda.h's AjudaSons. In frame k
// (from 0) it plays s<k % 3>.wav for the first 30 frames, then s<k - 27>.wav
// for 22 more (s3 to s24: more names than the table holds), then ends. It
// prints its folder on stderr as "pasta PATH".
#include <gui.h>
#include <gui_ajuda.h>

#include <cstdio>
#include <string>

namespace {

constexpr int REPETIDOS = 30;  // frames cycling through three names
constexpr int NOVOS = 22;      // frames with a new name each

AjudaSons sons;
char pasta[4096];
int quadro = 0;

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "sons";
    *largura = 160;
    *altura = 120;
    ajuda_pasta_do_executavel(pasta, sizeof pasta);
    std::fprintf(stderr, "pasta %s\n", pasta);
}

void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}

void gui_tique(double) {
    const int n = quadro < REPETIDOS ? quadro % 3 : quadro - REPETIDOS + 3;
    const std::string nome = "s" + std::to_string(n) + ".wav";  // a new buffer every call
    ajuda_sons_tocar(&sons, pasta, nome.c_str());
    if (++quadro == REPETIDOS + NOVOS) gui_quit();
}

void gui_desenhar() {}
