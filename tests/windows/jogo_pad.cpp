// A game that plays SDL's virtual game controllers into the framework and
// writes what gui_tecla got, one line a call, each step's calls after its
// name, into the file $JOGO_PAD_SAIDA; then it ends. Built for Windows and
// for Linux alike: the Windows test compares the two files.
//
// Steps: one pad connected; each button pressed then released; the left
// stick and a trigger past their edges and back; a second pad; the second
// removed with a button held.
#include <gui.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr Uint32 GUIDE_MS = 300;  // longer than SDL holds a Guide release back

std::FILE* saida = nullptr;
std::vector<SDL_Joystick*> pads;
std::vector<int> indices;
int passo = 0;

void liga() {
    const int i = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
    SDL_Joystick* j = i >= 0 ? SDL_JoystickOpen(i) : nullptr;
    if (j == nullptr) std::fprintf(saida, "error: %s\n", SDL_GetError());
    pads.push_back(j);
}

void desliga(size_t n) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pads[n]);
    SDL_JoystickClose(pads[n]);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

// Step k's change; false once there is none left.
bool muda(int k) {
    const int botoes = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    if (k == 0) {
        liga();
        return true;
    }
    k--;
    if (k < 2 * botoes) {
        const int b = k / 2;
        if (k % 2 == 1 && b == SDL_CONTROLLER_BUTTON_GUIDE) SDL_Delay(GUIDE_MS);
        SDL_JoystickSetVirtualButton(pads[0], b, k % 2 == 0 ? SDL_PRESSED : SDL_RELEASED);
        return true;
    }
    k -= 2 * botoes;
    const struct {
        int eixo, valor;
    } eixos[] = {{SDL_CONTROLLER_AXIS_LEFTX, 16383},  {SDL_CONTROLLER_AXIS_LEFTX, 32767},
                 {SDL_CONTROLLER_AXIS_LEFTX, 12000},  {SDL_CONTROLLER_AXIS_LEFTX, -32768},
                 {SDL_CONTROLLER_AXIS_LEFTX, 0},      {SDL_CONTROLLER_AXIS_LEFTY, -32768},
                 {SDL_CONTROLLER_AXIS_LEFTY, 0},      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767},
                 {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768}};
    const int neixos = static_cast<int>(sizeof eixos / sizeof eixos[0]);
    if (k < neixos) {
        SDL_JoystickSetVirtualAxis(pads[0], eixos[k].eixo, static_cast<Sint16>(eixos[k].valor));
        return true;
    }
    k -= neixos;
    switch (k) {
    case 0: liga(); return true;
    case 1: SDL_JoystickSetVirtualButton(pads[1], SDL_CONTROLLER_BUTTON_A, SDL_PRESSED); return true;
    case 2: SDL_JoystickSetVirtualButton(pads[1], SDL_CONTROLLER_BUTTON_B, SDL_PRESSED); return true;
    case 3: desliga(1); return true;
    case 4: SDL_JoystickSetVirtualButton(pads[0], SDL_CONTROLLER_BUTTON_B, SDL_PRESSED); return true;
    default: return false;
    }
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "jogo_pad";
    *largura = 320;
    *altura = 240;
    const char* arq = std::getenv("JOGO_PAD_SAIDA");
    saida = arq != nullptr ? std::fopen(arq, "wb") : nullptr;  // the same bytes on Windows
    if (saida == nullptr) {
        std::printf("JOGO_PAD_SAIDA names no file to write\n");
        std::exit(1);
    }
    // The window need not have the focus for the pads to reach the game.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

void gui_tecla(String tecla, int soltou) { std::fprintf(saida, "tecla \"%s\" %d\n", tecla, soltou); }
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}

// Each frame's change reaches gui_tecla in the next frame's drain.
void gui_desenhar() {
    if (muda(passo)) {
        std::fprintf(saida, "passo %d\n", passo++);
        return;
    }
    std::fprintf(saida, "fim\n");
    std::fclose(saida);
    saida = nullptr;
    gui_quit();
}
