// Loaded with LD_PRELOAD into a test game: writes one line per call of the
// library functions the sound cache uses, then passes the call on to the
// real function. SOM_REGISTRO names the log; fields are separated by tabs,
// pointers are written in hex (0 for null):
//   abre     <mode> <stream> <path>         SDL_RWFromFile
//   carrega  <stream> <freesrc> <chunk>     Mix_LoadWAV_RW
//   erro     <SDL_GetError text>            after a load that gave no chunk
//   toca     <channel> <chunk> <loops> <ticks> <result>
//   libera   <chunk>                        Mix_FreeChunk
//   mix_quit                                Mix_Quit
//   sdl_quit                                SDL_Quit
// With SOM_MANTEM_BIBLIOTECAS set, dlclose does nothing: libraries that SDL
// loads and unloads stay mapped, so a leak checker at exit still sees the
// memory they hold and can name their frames.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <class F>
F proxima(const char* nome) {
    void* p = dlsym(RTLD_NEXT, nome);
    if (p == nullptr) {
        std::fprintf(stderr, "espiao: %s not found\n", nome);
        std::abort();
    }
    F f;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

void registra(const char* fmt, ...) {
    static int fd = -2;
    if (fd == -2) {
        const char* caminho = std::getenv("SOM_REGISTRO");
        fd = caminho ? open(caminho, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (fd < 0) return;
    char linha[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(linha, sizeof linha - 1, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (n > static_cast<int>(sizeof linha) - 2) n = static_cast<int>(sizeof linha) - 2;
    linha[n++] = '\n';
    if (write(fd, linha, static_cast<size_t>(n)) != n) return;
}

uintptr_t ptr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Programs this one starts (a sanitizer's symbolizer, say) run without it.
__attribute__((constructor)) void so_aqui() {
    unsetenv("LD_PRELOAD");
}

}  // namespace

extern "C" {

SDL_RWops* SDL_RWFromFile(const char* file, const char* mode) {
    static auto real = proxima<SDL_RWops* (*)(const char*, const char*)>("SDL_RWFromFile");
    SDL_RWops* rw = real(file, mode);
    registra("abre\t%s\t%" PRIxPTR "\t%s", mode ? mode : "", ptr(rw), file ? file : "");
    return rw;
}

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
    static auto real = proxima<Mix_Chunk* (*)(SDL_RWops*, int)>("Mix_LoadWAV_RW");
    Mix_Chunk* c = real(src, freesrc);
    registra("carrega\t%" PRIxPTR "\t%d\t%" PRIxPTR, ptr(src), freesrc, ptr(c));
    if (c == nullptr) registra("erro\t%s", SDL_GetError());
    return c;
}

int Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks) {
    static auto real = proxima<int (*)(int, Mix_Chunk*, int, int)>("Mix_PlayChannelTimed");
    const int r = real(channel, chunk, loops, ticks);
    registra("toca\t%d\t%" PRIxPTR "\t%d\t%d\t%d", channel, ptr(chunk), loops, ticks, r);
    return r;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
    static auto real = proxima<void (*)(Mix_Chunk*)>("Mix_FreeChunk");
    registra("libera\t%" PRIxPTR, ptr(chunk));
    real(chunk);
}

void Mix_Quit(void) {
    static auto real = proxima<void (*)(void)>("Mix_Quit");
    registra("mix_quit");
    real();
}

int dlclose(void* biblioteca) {
    static auto real = proxima<int (*)(void*)>("dlclose");
    static const bool mantem = std::getenv("SOM_MANTEM_BIBLIOTECAS") != nullptr;
    return mantem ? 0 : real(biblioteca);
}

void SDL_Quit(void) {
    static auto real = proxima<void (*)(void)>("SDL_Quit");
    registra("sdl_quit");
    real();
}

}  // extern "C"
