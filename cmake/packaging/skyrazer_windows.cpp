// skyrazer_windows.cpp -- part of Skyrazer's Windows program only.
//
// Skyrazer plays no sound, so it needs no sound device; but the framework
// stops a game whose sound device does not open. On Linux the launcher
// gives the game SDL's silent driver; a double-clicked .exe has no
// launcher, so this does the same before main runs: the silent driver,
// unless the player names one.
#include <SDL.h>

namespace {

int sem_som() {
    const char* driver = SDL_getenv("SDL_AUDIODRIVER");
    if (driver != nullptr && *driver != '\0') return 0;
    return SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

[[maybe_unused]] const int SEM_SOM = sem_som();

}  // namespace
