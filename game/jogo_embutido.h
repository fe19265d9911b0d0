/*
 * jogo_embutido.h -- Skyrazer compiled into another program, for the
 * benchmarks, the fuzz target and the tests.
 *
 * The game's five callbacks become skyrazer_init, skyrazer_tecla,
 * skyrazer_mouse, skyrazer_tique and skyrazer_desenhar, so the including
 * program may define the framework's callbacks itself and call the game's
 * from them, or call the game's alone; the game's private state is visible
 * to the including file. Include it once, in one file of a program.
 */
#pragma once
#include <gui.h>  // first: the framework's callbacks keep their own names

#define gui_init skyrazer_init
#define gui_tecla skyrazer_tecla
#define gui_mouse skyrazer_mouse
#define gui_tique skyrazer_tique
#define gui_desenhar skyrazer_desenhar
#include "main.cpp"
#undef gui_init
#undef gui_tecla
#undef gui_mouse
#undef gui_tique
#undef gui_desenhar
