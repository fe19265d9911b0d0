/*
 * jogo.c -- a game in C on the installed gui and gui_ajuda.h.
 *
 * A box sits at the top left, red until Space is pressed and then green;
 * "C" is written centred below it. Releasing Escape prints "fim" and ends
 * the program.
 */
#include <gui.h>
#include <gui_ajuda.h>

#include <stdio.h>

enum { LARGURA = 320, ALTURA = 200 };  /* window, pixels */
enum { CAIXA_X = 10, CAIXA_Y = 10, CAIXA_L = 20 };  /* the box, pixels */
enum { TEXTO_Y = 100 };  /* top of the text, pixels */

static AjudaTeclas teclas;
static int verde = 0;  /* Space has been pressed */

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "jogo em C";
    *largura = LARGURA;
    *altura = ALTURA;
}

void gui_tecla(String tecla, int soltou) {
    ajuda_teclas_evento(&teclas, tecla, soltou);
}

void gui_mouse(int x, int y, int botao, int soltou) {
    (void)x;
    (void)y;
    (void)botao;
    (void)soltou;
}

void gui_tique(double dt) {
    (void)dt;
    if (ajuda_teclas_apertou(&teclas, "Space")) verde = 1;
    if (ajuda_teclas_soltou(&teclas, "Escape")) {
        puts("fim");
        fflush(stdout);
        gui_quit();
    }
    ajuda_teclas_fim_do_quadro(&teclas);
}

void gui_desenhar(void) {
    tela_ret(CAIXA_X, CAIXA_Y, CAIXA_L, CAIXA_L, verde ? 0.0 : 1.0, verde ? 1.0 : 0.0, 0.0);
    ajuda_texto_centrado(LARGURA / 2, TEXTO_Y, "C", 1.0, 1.0, 1.0);
}
