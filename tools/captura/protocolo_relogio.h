// protocolo_relogio.h -- what gui-captura and the fixed clock it preloads
// (gui-relogio.so) say to each other: the environment that sets the clock
// up and the line protocol on its socket.
//
// After presenting the frame the driver asked for, the clock writes that
// frame's number and a line break ("65\n") and reads one line back: the
// next frame to stop at, or 0 to let the game run freely from then on. When
// the game's sleeps have put the clock ahead of the frames presented, the
// clock's frame follows the number ("65 90\n").
// Header only; the clock includes it without the standard library's
// strings, so it holds constants alone.
#pragma once

namespace relogio {

// The environment of the game.
constexpr const char* ENV_FPS = "GUI_RELOGIO_FPS";      // clock frames per second
constexpr const char* ENV_CANAL = "GUI_RELOGIO_CANAL";  // descriptor of the socket to the driver
constexpr const char* ENV_PARAR = "GUI_RELOGIO_PARAR";  // first frame to stop at
// The game's pid: only its sleeps move the clock, not those of the programs
// it starts, which inherit the preload.
constexpr const char* ENV_JOGO = "GUI_RELOGIO_JOGO";
// A file the clock writes the game's audio into as raw PCM (the device's own
// format), one frame's worth of samples per frame presented.
constexpr const char* ENV_AUDIO = "GUI_RELOGIO_AUDIO";

// Input. With ENV_GRAVA (a descriptor) the clock writes every input event
// the game takes from SDL_PollEvent or SDL_WaitEvent(Timeout) as a timeline
// line, "frame N got ...", N the frame being drawn (frames presented + 1);
// a game controller's as the timeline's pad lines, a frame earlier, since a
// pad line reaches the game in the frame after its own.
// With ENV_ENTRADA (a descriptor of such lines, in frame order) it gives the
// game those events instead, each at the first call of its frame, and drops
// the X server's input until the driver lets the game run freely.
constexpr const char* ENV_GRAVA = "GUI_RELOGIO_GRAVA";
constexpr const char* ENV_ENTRADA = "GUI_RELOGIO_ENTRADA";
constexpr const char* RECEBE = "got";  // the timeline's event word for them

constexpr unsigned long long FPS_PADRAO = 60;
// SDL_GetTicks counts milliseconds: above 1000 frames a second it would
// stand still between frames.
constexpr unsigned long long FPS_MAX = 1000;

constexpr char FIM_DE_LINHA = '\n';
constexpr char SEPARADOR = ' ';
// A line the clock writes once, instead of a frame number, when the game
// reads the clock again and again without presenting: it waits on a clock
// that only advances when it presents.
constexpr char ESPERA = '?';
// A line the clock writes, instead of a frame number, when it cannot do
// what the run asked (record a sound it cannot take, write the sound's
// file): the character, then why. The run fails with it.
constexpr char RECUSA = '!';
constexpr int RECUSA_MAX = 512;           // bytes of such a line
constexpr unsigned long long NENHUM = 0;  // "run freely"
constexpr int LINHA_MAX = 48;             // two frame numbers, a space and the line break

}  // namespace relogio
