// corrida.h -- gui-captura's run: the private X server, the game in its own
// process group, its window, XTest input, the fixed clock's socket, and
// the loop that plays the timeline.
#pragma once
#include <string>
#include <vector>

#include "roteiro.h"

namespace corrida {

// Exit statuses of the tool.
constexpr int OK = 0, DIFERE = 1, USO = 2, FALHA = 3;

struct Opcoes {
    std::string saida;         // output folder, absolute
    std::string temporario;    // the run's private folder inside it, made by the caller
    bool referencias = false;  // the outputs go into saida only at the end of a good run
    std::vector<std::string> jogo;  // the game's argv
    std::string dir;           // the game's working directory, or ""
    std::string gif;           // GIF file name in saida, or ""
    int gif_fps = 10;
    bool fixo = true, disco = false;
    int fps = 60;
    int tela_w = 1024, tela_h = 768;
    double limite_s = 60;      // longest wait for the game at any point
    std::string gravar;        // record a session into this timeline, absolute, or ""
};

// Plays plano; the names shot go to *fotos in order. Returns OK, USO (a key
// the X server lacks) or FALHA, having said why; either way everything it
// started has ended.
int roda(const Opcoes& op, const roteiro::Plano& plano, std::vector<std::string>* fotos);

// Longest sound a run may record into audio.wav, seconds.
constexpr double AUDIO_MAX_S = 3600;

// Records a session (op.gravar): the game on the fixed clock on the
// caller's DISPLAY, every input event it takes written to the timeline
// op.gravar with its frame, then a shot of its last frame (fim.png in
// op.saida, audio.wav with op.disco) and an end. OK or FALHA, having said why.
int grava(const Opcoes& op);

// Name, size and checksum of the game's program file (argv[0], on $PATH if
// it has no slash), as a recording states them: "jogo: 123 bytes, checksum
// 0123456789abcdef"; "" when it cannot be read.
std::string identidade(const std::string& programa);

// Ends everything the run started and removes its private folder; safe in
// a signal handler.
void encerra_filhos();

// The environment the game gets unless the caller's sets it: name, value.
struct Padrao {
    const char* nome;
    const char* valor;
};
extern const Padrao AMBIENTE_PADRAO[2];

}  // namespace corrida
