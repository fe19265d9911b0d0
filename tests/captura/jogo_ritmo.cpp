// A plain SDL2 game (not a gui one) that paces itself, as most SDL2 games
// that cap their frame rate do: it draws a tick every PASSO_MS of its clock
// and waits in between, its renderer asking for vsync. argv[1] is how it
// waits:
//   delay    SDL_Delay until the next tick, on SDL_GetTicks
//   nano     nanosleep, on SDL_GetPerformanceCounter
//   usleep   usleep, on SDL_GetTicks
//   relogio  clock_nanosleep (relative), on SDL_GetTicks
//   std      std::this_thread::sleep_for, on SDL_GetTicks
//   ocupado  reads SDL_GetTicks again and again, without sleeping
//   filhos   as delay, and first runs two programs that sleep 2 s and 1 s,
//            then print A and B: the order shows that their sleeps took
//            real time
// Each frame it prints "quadro N tique T": the frame and the clock it drew.
// It ends on Escape or a close request, or after LIMITE_QUADROS frames.
#include <SDL.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

constexpr Uint64 PASSO_MS = 33;
constexpr int LARGURA = 160, ALTURA = 120, LADO = 20;
constexpr int LIMITE_QUADROS = 100000;

Uint64 agora_ms(bool contador) {
    if (!contador) return SDL_GetTicks64();
    return SDL_GetPerformanceCounter() * 1000 / SDL_GetPerformanceFrequency();
}

void espera(const char* modo, Uint64 ms) {
    if (std::strcmp(modo, "delay") == 0) {
        SDL_Delay(static_cast<Uint32>(ms));
    } else if (std::strcmp(modo, "nano") == 0) {
        const timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
        nanosleep(&t, nullptr);
    } else if (std::strcmp(modo, "usleep") == 0) {
        usleep(static_cast<useconds_t>(ms * 1000));
    } else if (std::strcmp(modo, "relogio") == 0) {
        const timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &t, nullptr);
    } else if (std::strcmp(modo, "std") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* modo = argc > 1 ? argv[1] : "delay";
    const bool contador = std::strcmp(modo, "nano") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("ritmo", 0, 0, LARGURA, ALTURA, 0);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (r == nullptr) {
        std::printf("no window: %s\n", SDL_GetError());
        return 1;
    }
    if (std::strcmp(modo, "filhos") == 0) {
        std::fflush(stdout);
        if (std::system("(sleep 2; echo A) & (sleep 1; echo B) & wait") != 0) std::printf("no shell\n");
        modo = "delay";
    }
    Uint64 proximo = 0;
    bool fim = false;
    for (int quadro = 1; !fim && quadro <= LIMITE_QUADROS;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_ESCAPE)) fim = true;
        const Uint64 t = agora_ms(contador);
        if (t < proximo) {
            espera(modo, proximo - t);
            continue;
        }
        proximo += PASSO_MS;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_SetRenderDrawColor(r, static_cast<Uint8>(t * 7), 200, static_cast<Uint8>(quadro * 40), 255);
        const SDL_Rect q = {static_cast<int>(t / 10 % (LARGURA - LADO)), ALTURA / 2 - LADO / 2, LADO, LADO};
        SDL_RenderFillRect(r, &q);
        std::printf("quadro %d tique %llu\n", quadro, static_cast<unsigned long long>(t));
        std::fflush(stdout);
        SDL_RenderPresent(r);
        quadro++;
    }
    SDL_Quit();
    return 0;
}
