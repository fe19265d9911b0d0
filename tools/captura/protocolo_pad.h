// protocolo_pad.h -- what gui-captura says to the game controllers it
// preloads into a game (gui-pad.so): the environment and the lines on the
// pipe (pad.cpp describes them). Header only, constants alone.
#pragma once

namespace pad {

constexpr const char* ENV_CANAL = "GUI_PAD_CANAL";    // descriptor of the pipe's read end
constexpr const char* ENV_NUMERO = "GUI_PAD_NUMERO";  // controllers to attach, 1 to PADS_MAX
constexpr int PADS_MAX = 4;
constexpr const char* NOME = "gui-captura pad";       // the controllers' name in SDL

}  // namespace pad
