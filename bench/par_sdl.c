/*
 * par_sdl.c -- the browser bench's peer page: plain SDL2 with an
 * SDL_Renderer, built from the same sysroot, flags and page template as the
 * games (scripts/web bench), so the weight of the framework's own parts
 * (SDL2_gfx, SDL2_mixer, the font, the subsystems it starts) shows beside it.
 * It opens an 800 x 600 window and fills a box each frame.
 */
#include <SDL.h>
#include <emscripten.h>

static SDL_Renderer* ren = NULL;

static void quadro(void) {
    SDL_Event e;
    SDL_Rect caixa = {100, 100, 200, 150};
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_SetRenderDrawColor(ren, 255, 0, 0, 255);
    SDL_RenderFillRect(ren, &caixa);
    SDL_RenderPresent(ren);
}

int main(int argc, char* argv[]) {
    SDL_Window* win = NULL;
    (void)argc;
    (void)argv;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    win = SDL_CreateWindow("par", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                           SDL_WINDOW_SHOWN);
    if (win == NULL) return 1;
    ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (ren == NULL) return 1;
    emscripten_set_main_loop(quadro, 0, 1);
    return 0;
}
