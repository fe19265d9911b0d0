// estado.h -- what the pieces of gui-captura's run share: the run's state,
// one record for the whole run, and what each piece offers the others.
//
//   corrida.cpp     the loop over the timeline, the recording, failures and their message
//   processos.cpp   nothing outlives the run: its mark, the orphans, the guard, the private folder
//   servidor_x.cpp  the private Xvfb, its cookie and its errors
//   janela.cpp      the game's window: found, followed, its picture read
//   jogo.cpp        the game's process and the fixed clock's socket
//   audio.cpp       the sound the game played, into audio.wav
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "corrida.h"
#include "gif.h"
#include "imagem.h"
#include "roteiro.h"

namespace corrida {

constexpr double FIM_S = 10;  // wait for the game to end after SIGTERM
constexpr int ESPIA_MS = 20;  // polling step while waiting

// The game's window: its id, place and size on the screen.
struct Janela {
    Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// Everything a run holds while it lasts. The guard and the signal handler
// read temporario, marca and the pids, set before either can need them.
struct Corrida {
    const Opcoes* op = nullptr;
    char temporario[4096] = "";  // the run's private folder
    char marca[64] = "";         // MARCA=value, as the environment holds it
    bool gravando = false;       // recording a session on the caller's display

    // The guard.
    pid_t pid_guarda = -1;
    int guarda = -1;  // pipe to the guard; its end is the tool's

    // The X server: Xvfb, or the caller's display when recording.
    pid_t pid_xvfb = -1;
    long num_x = -1;          // the private display's number
    unsigned long ino_x = 0;  // and the inode of its socket
    Display* dpy = nullptr;
    char erro_x[512] = "";    // the first X error, for the message
    Janela jan;               // the game's window

    // The game.
    pid_t pid_jogo = -1;
    bool jogo_acabou = false;  // reaped
    int status_jogo = 0;
    std::string saida_jogo;    // the game's output file, in the private folder
    int pads = 0;              // game controllers of the timeline
    int canal_pad = -1;        // the pipe to them, write end

    // The fixed clock.
    int canal = -1;                // its socket
    bool relogio_esperou = false;  // the clock said the game waits on it
    long quadro_relogio = 0;       // the clock's frame at the last stop (ahead of it after sleeps)
    int grava_fd = -1;             // recording: the input the game took, as the clock writes it
    int entrada_fd = -1;           // replay: the recorded input for the clock to give the game
};

// The run under way, for the signal handler and Xlib's error handlers,
// which take no argument.
extern std::atomic<Corrida*> corrente;
static_assert(std::atomic<Corrida*>::is_always_lock_free, "the signal handler reads it");

// ---- The run (corrida.cpp) ---------------------------------------------------

// Seconds as a message shows them, "1.50 s".
std::string segundos(double s);

// A wait status as a message shows it: "status 1", "signal Killed".
std::string status_texto(int st);

// A file of the private folder renamed into the output folder (replacing
// what is there, a link included, never writing through it).
bool publica(Corrida& k, const std::string& nome, std::string* porque);

// The run failed: why, the report, everything ended, status 3. The game's
// output goes into place (not with --referencias); nothing else does.
[[noreturn]] void falha(Corrida& k, const std::string& msg);

// ---- Processes (processos.cpp) -----------------------------------------------

// The steady clock, seconds.
double agora_s();

// Waits up to limite_s for pid to end; true with its status once it has.
bool espera_fim(pid_t pid, double limite_s, int* st);

// In a child: die with the tool; if it has gone already, go at once.
void morre_com_o_pai(pid_t pai, int sinal);

// The private folder's files and the folder itself removed; safe in a
// signal handler and in the guard.
void limpa_temporario(Corrida& k);

// Ends every process that carries the run's mark and, in the tool, every
// child but Xvfb and the guard (orphans come to it), reaping its own; true
// when none is left.
bool mata_marcados(Corrida& k, bool na_ferramenta);

// The run's mark, its orphans handed to the tool, and the guard.
void marca_e_guarda(Corrida& k);

// A line to the guard: "g GROUP", "x PID", "n DISPLAY", "s INODE" or "done".
void diz_ao_guarda(Corrida& k, const std::string& linha);

// ---- The X server (servidor_x.cpp) -------------------------------------------

// Xlib's errors and the end of the connection handled as the run's own.
void trata_erros_x();

// Xvfb's socket and lock file, once it has gone without removing them
// (killed outright): the socket only while it is the very one it made
// (inode ino) and nothing listens on it, the lock only while it names it.
void limpa_x(long num, long pid, unsigned long ino);

// Starts the private Xvfb and opens it, DISPLAY and XAUTHORITY set for the
// game; false having said why.
bool inicia_xvfb(Corrida& k);

// The display closed, Xvfb ended and reaped, and what it left removed.
void encerra_xvfb(Corrida& k);

// The first X error, if there was one, fails the run.
void confere_x(Corrida& k);

// Xvfb's end noticed between events.
void confere_xvfb(Corrida& k);

// Sleeps until the steady clock reads t, watching Xvfb.
void dorme_ate(Corrida& k, double t);

// ---- The game's window (janela.cpp) ------------------------------------------

// The top-level windows of the display, one a line: id, name, pid, place
// and size, whether visible.
std::string lista_janelas(Corrida& k);

// The game's visible top-level window, found by its _NET_WM_PID. After a
// presented frame (fixed clock) the window is final; before it, one is taken
// once it has stayed the same for ESTAVEL_S. A game showing more than one
// fails the run: which is meant cannot be told.
bool acha_janela(Corrida& k, double limite_s);

// The window's place and size as they are now: it may have grown or moved.
// One no longer viewable keeps its last ones (reading its picture fails).
void rele_janela(Corrida& k);

// An X image as RGBA.
imagem::Imagem converte(XImage* x);

// The window's picture as it is now; the run fails when it cannot be read.
imagem::Imagem captura(Corrida& k);

// Recording: the game's window as the player's screen has it now, or
// null (moved off, unmapped): the previous picture is kept then.
XImage* le_janela(Corrida& k);

// ---- The game and the fixed clock's socket (jogo.cpp) ------------------------

// Starts the game in a process group of its own, with the run's
// environment; false when it cannot.
bool inicia_jogo(Corrida& k);

// Whether the game still runs; reaped once it has ended.
bool vivo(Corrida& k);

// The game has ended, or does within a moment: its socket closing comes
// a little before its exit.
bool acaba_logo(Corrida& k);

// The game's process group (its pid) ended whole, the game reaped, and
// whatever it started elsewhere ended too.
void encerra_jogo(Corrida& k);

// Fixed clock: waits until the game reports frame q on screen.
bool espera_quadro(Corrida& k, long q);

// Fixed clock: lets the game run to frame q (relogio::NENHUM: freely);
// false once its socket has gone.
bool responde(Corrida& k, long q);

// ---- The sound (audio.cpp) ---------------------------------------------------

// audio.raw to audio.wav, copied a piece at a time. On the fixed clock it
// holds (fim + 1) / FPS s exactly: the clock writes a sample frame for
// every one of them (silence while no device is open), so less is a
// failure; more is cut. On the real clock it is what the disk driver wrote,
// none when the game opened no sound.
double grava_audio(Corrida& k, double fim);

}  // namespace corrida
