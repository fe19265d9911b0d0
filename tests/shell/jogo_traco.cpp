// A game that writes every callback it receives to standard error, one
// line each starting with "jogo ", and does what JOGO_MODO asks:
//
//   (unset)        runs until the window is closed
//   ordem          queues key events from gui_desenhar and gui_tique and
//                  ends from gui_desenhar of frame 4
//   fecha          queues a close request with keys and a click behind it
//                  from gui_desenhar of frame 2
//   quit_init      calls gui_quit from gui_init
//   quit_tique     calls gui_quit from gui_tique of frame 2
//   quit_desenhar  calls gui_quit from gui_desenhar of frame 2
//   fora           draws from gui_init, gui_tecla, gui_mouse and gui_tique
//                  and reads the frame back in gui_desenhar
//   pausa          stalls 1.5 s in gui_tique of frame 2, ends at frame 4
//
// JOGO_TITULO, JOGO_LARGURA and JOGO_ALTURA set the window (default
// "traco", 800 x 600); JOGO_SOM names a WAV file played from gui_init;
// JOGO_JANELA=1 writes the window's position, size, flags and title as
// the program sees them in frame 1.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gui.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tela.h"

namespace {

std::string modo;
int quadro = 0;  // the frame now running, counted by gui_tique

void anota(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void anota(const char* fmt, ...) {
    char linha[512] = "jogo ";
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(linha + 5, sizeof linha - 7, fmt, ap);
    va_end(ap);
    std::strcat(linha, "\n");
    std::fputs(linha, stderr);
}

int numero(const char* nome, int padrao) {
    const char* v = std::getenv(nome);
    return v ? std::atoi(v) : padrao;
}

void empurra_tecla(SDL_Keycode k, Uint32 tipo) {
    SDL_Event e = {};
    e.type = tipo;
    e.key.keysym.sym = k;
    SDL_PushEvent(&e);
}

void empurra_botao(int x, int y, Uint32 tipo, Uint8 clicks) {
    SDL_Event e = {};
    e.type = tipo;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    SDL_PushEvent(&e);
}

void empurra_quit() {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Every drawing call, spread over the whole window.
void desenha_tudo() {
    tela_ret(0, 0, 799, 599, 1, 1, 1);
    tela_elipse(400, 300, 300, 200, 1, 0, 0);
    tela_circ(100, 100, 50, 0, 1, 0);
    tela_triang(0, 0, 799, 0, 400, 599, 0, 0, 1);
    tela_texto(10, 10, "nunca visto", 1, 1, 0);
    tela_letra(700, 500, 'X', 0, 1, 1);
}

int fora_do_preto() {
    auto q = tela::le();
    if (q.w == 0) return -1;
    return static_cast<int>(q.diferentes({0, 0, 0}).size());
}

// Where the window is and what it is, as the program sees it.
void anota_janela() {
    SDL_Renderer* r = tela::renderer();
    SDL_Window* w = r ? SDL_RenderGetWindow(r) : nullptr;
    if (w == nullptr) {
        anota("janela nenhuma");
        return;
    }
    int x, y, larg, alt;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_GetWindowSize(w, &larg, &alt);
    anota("janela \"%s\" %d %d %d %d 0x%x", SDL_GetWindowTitle(w), x, y, larg, alt,
          SDL_GetWindowFlags(w));
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    const char* m = std::getenv("JOGO_MODO");
    modo = m ? m : "";
    int freq = 0, canais = 0;
    Uint16 formato = 0;
    const int aberto = Mix_QuerySpec(&freq, &formato, &canais);
    anota("gui_init renderer=%s audio=%d,%d,0x%x,%d", tela::renderer() ? "sim" : "nao", aberto,
          freq, formato, canais);
    const char* t = std::getenv("JOGO_TITULO");
    *titulo = t ? t : "traco";
    *largura = numero("JOGO_LARGURA", 800);
    *altura = numero("JOGO_ALTURA", 600);
    if (const char* som = std::getenv("JOGO_SOM")) som_tocar(som);
    if (modo == "fora") desenha_tudo();  // no renderer yet: must paint nothing, harmlessly
    if (modo == "quit_init") gui_quit();
}

void gui_tecla(String tecla, int soltou) {
    anota("gui_tecla %s %d", tecla, soltou);
    if (modo == "fora") desenha_tudo();
}

void gui_mouse(int x, int y, int botao, int soltou) {
    anota("gui_mouse %d %d %d %d", x, y, botao, soltou);
    if (modo == "fora") desenha_tudo();
}

void gui_tique(double dt) {
    quadro++;
    anota("gui_tique %d -> %.17g", quadro, dt);
    if (modo == "ordem" && quadro == 2) empurra_tecla(SDLK_b, SDL_KEYDOWN);
    if (modo == "quit_tique" && quadro == 2) {
        gui_quit();
        anota("depois de gui_quit");
    }
    if (modo == "fora") desenha_tudo();
    if (modo == "pausa" && quadro == 2) SDL_Delay(1500);
}

void gui_desenhar() {
    anota("gui_desenhar %d", quadro);
    if (quadro == 1 && std::getenv("JOGO_JANELA")) anota_janela();
    if (modo == "ordem") {
        if (quadro == 1) empurra_tecla(SDLK_a, SDL_KEYDOWN);
        if (quadro == 3) empurra_tecla(SDLK_a, SDL_KEYUP);
        if (quadro == 4) gui_quit();
    } else if (modo == "fecha" && quadro == 2) {
        empurra_quit();
        empurra_tecla(SDLK_a, SDL_KEYDOWN);
        empurra_tecla(SDLK_a, SDL_KEYUP);
        empurra_botao(12, 34, SDL_MOUSEBUTTONUP, 1);
    } else if (modo == "quit_desenhar" && quadro == 2) {
        gui_quit();
        anota("depois de gui_quit");
    } else if (modo == "fora") {
        // Frame 1 leaves a white window behind and queues input; frame 2
        // must start black although input, tique and frame 1 all drew.
        anota("fora_do_preto %d", fora_do_preto());
        if (quadro == 1) {
            empurra_tecla(SDLK_a, SDL_KEYDOWN);
            empurra_botao(5, 5, SDL_MOUSEBUTTONDOWN, 0);
            tela_ret(0, 0, 799, 599, 1, 1, 1);
            anota("pintado_aqui %d", fora_do_preto());
        } else {
            gui_quit();
        }
    } else if (modo == "pausa" && quadro == 4) {
        gui_quit();
    }
}
