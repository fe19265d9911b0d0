/*
 * main.cpp -- Skyrazer.
 */
#include <gui.h>

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "Skyrazer";
    *largura = 800;
    *altura = 600;
}

void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}
void gui_desenhar() {}
