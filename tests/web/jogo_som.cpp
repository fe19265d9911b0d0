// Plays pop.wav (packed into the page) at each key press and shows in the
// page whether a channel is playing: Module.som.comecou once one has been
// seen playing, Module.som.acabou once every channel has gone quiet after
// that. A channel only finishes when the page's audio really runs. Every
// key it gets goes into Module.teclas, as "NAME down" or "NAME up".
#include <SDL_mixer.h>
#include <emscripten.h>
#include <gui.h>

namespace {

bool comecou = false, acabou = false;

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "jogo_som";
    *largura = 320;
    *altura = 200;
}

void gui_tecla(String tecla, int soltou) {
    EM_ASM({ (Module.teclas = Module.teclas || []).push(UTF8ToString($0) + ($1 ? ' up' : ' down')); },
           tecla, soltou);
    if (soltou) return;
    som_tocar("/pop.wav");
    comecou = false;
    acabou = false;
}

void gui_mouse(int, int, int, int) {}

void gui_tique(double) {
    const int tocando = Mix_Playing(-1);
    if (tocando > 0) comecou = true;
    if (comecou && tocando == 0) acabou = true;
    EM_ASM({ Module.som = ({ comecou: !!$0, acabou: !!$1, tocando: $2 }); },
           comecou, acabou, tocando);
}

void gui_desenhar() {
    tela_ret(0, 0, 320, 200, comecou ? 0.2 : 0, acabou ? 0.6 : 0, 0.3);
}
