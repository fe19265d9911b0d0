// gui-pad.so: game controllers for a game run by gui-captura. Preloaded
// into the game (LD_PRELOAD) with the environment of protocolo_pad.h, it
// attaches GUI_PAD_NUMERO of SDL's virtual game controllers the first time
// the game polls for events, so the game finds them connected as real pads
// would be, and before every poll applies the lines waiting on the pipe
// GUI_PAD_CANAL:
//   "P b I V\n"   controller P's button I (SDL_GameControllerButton) to V, 0 or 1
//   "P a I V\n"   controller P's axis I (SDL_GameControllerAxis) to V, in
//                 SDL's range: sticks -32768..32767, triggers 0..32767
// SDL turns the changes into controller events at that same poll, as it
// does for a real pad's. The controllers go with SDL_Quit.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "protocolo_pad.h"

namespace {

constexpr int PADS_MAX = pad::PADS_MAX;
constexpr int LINHA_MAX = 64;  // bytes of one line, at most

bool configurado = false;
int canal = -1;            // the pipe's read end; -1 once closed or never given
int numero = 0;            // controllers asked for
bool ligados = false;      // attached
SDL_Joystick* pads[PADS_MAX] = {};
char linha[LINHA_MAX];     // a line being read
int tamanho = 0;           // its bytes so far

int inteiro(const char* nome, int padrao) {
    const char* v = std::getenv(nome);
    if (v == nullptr || *v == '\0') return padrao;
    char* fim = nullptr;
    const long n = std::strtol(v, &fim, 10);
    return *fim == '\0' && n >= 0 && n <= 0x7fffffff ? static_cast<int>(n) : padrao;
}

void configura() {
    if (configurado) return;
    configurado = true;
    canal = inteiro(pad::ENV_CANAL, -1);
    numero = inteiro(pad::ENV_NUMERO, 0);
    if (numero > PADS_MAX) numero = PADS_MAX;
    if (canal >= 0) fcntl(canal, F_SETFL, fcntl(canal, F_GETFL) | O_NONBLOCK);
}

// Once SDL's joysticks are up: the controllers in order, Pad first.
void liga() {
    if (ligados || SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return;
    ligados = true;
    for (int i = 0; i < numero; i++) {
        SDL_VirtualJoystickDesc d = {};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = pad::NOME;
        const int indice = SDL_JoystickAttachVirtualEx(&d);
        if (indice >= 0) pads[i] = SDL_JoystickOpen(indice);
    }
}

// SDL's virtual trigger axis spans -32768..32767 for the controller's
// 0..32767.
Sint16 gatilho(long v) {
    if (v <= 0) return -32768;
    return static_cast<Sint16>(2 * v - 32767);
}

// "P b I V" or "P a I V"; anything else is skipped.
void aplica(const char* s) {
    char* p = nullptr;
    const long n = std::strtol(s, &p, 10);
    if (p == s || n < 0 || n >= numero || pads[n] == nullptr) return;
    while (*p == ' ') p++;
    const char tipo = *p;
    if (tipo != 'b' && tipo != 'a') return;
    char* q = nullptr;
    const long i = std::strtol(p + 1, &q, 10);
    char* r = nullptr;
    const long v = std::strtol(q, &r, 10);
    if (q == p + 1 || r == q) return;
    if (tipo == 'b' && i >= 0 && i < SDL_CONTROLLER_BUTTON_MAX)
        SDL_JoystickSetVirtualButton(pads[n], static_cast<int>(i), v ? SDL_PRESSED : SDL_RELEASED);
    if (tipo == 'a' && i >= 0 && i < SDL_CONTROLLER_AXIS_MAX && v >= -32768 && v <= 32767) {
        const bool e_gatilho = i == SDL_CONTROLLER_AXIS_TRIGGERLEFT || i == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(pads[n], static_cast<int>(i),
                                   e_gatilho ? gatilho(v) : static_cast<Sint16>(v));
    }
}

// Every whole line waiting; a line too long is dropped.
void le_canal() {
    char buf[512];
    for (;;) {
        const ssize_t k = read(canal, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k == 0) {
            close(canal);
            canal = -1;
            return;
        }
        if (k < 0) return;
        for (ssize_t j = 0; j < k; j++) {
            if (buf[j] == '\n') {
                linha[tamanho < LINHA_MAX ? tamanho : LINHA_MAX - 1] = '\0';
                if (tamanho < LINHA_MAX) aplica(linha);
                tamanho = 0;
            } else if (tamanho < LINHA_MAX) {
                linha[tamanho++] = buf[j];
            }
        }
    }
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* e) {
    using Poll = int (*)(SDL_Event*);
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    configura();
    if (numero > 0) {
        liga();
        if (ligados && canal >= 0) le_canal();
    }
    return real != nullptr ? real(e) : 0;
}
