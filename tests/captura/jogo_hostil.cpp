// A game that makes gui-captura's life hard, one way per mode
// (JOGO_HOSTIL=mode), for the tool's tests:
//   encolhe   shrinks its window at frame 10
//   esconde   hides its window at frame 10
//   ignora    ignores SIGTERM
//   filho     starts a child (sleep 300) that stays in its process group
//   sessao    starts a child that leaves it for a session of its own (setsid)
//   grupo     starts a child that leaves it for a group of its own (setpgid)
//   cresce    grows its window to 640x480 at frame 10
//   muda      moves its window 100 pixels right and 50 down at frame 10
//   duas      opens a second window in frame 1
//   falador   prints 200000 lines, then quits at frame 3
//   antiga    plays a square wave through SDL_OpenAudio's callback from
//             frame JOGO_HOSTIL_QUADRO on
//   fila      queues 0.1 s of it with SDL_QueueAudio on a device without a
//             callback in frame JOGO_HOSTIL_QUADRO
//   formato   opens a sound device of 22050 Hz mono in frame 1
//   apaga     removes the fixed clock's sound file (GUI_RELOGIO_AUDIO) in
//             frame 3, as another run into the same folder would
//   desvia    points the descriptor the fixed clock writes its sound
//             through at /dev/null in frame 3
// (antiga, fila and formato close the framework's sound device first.)
//   espera    busy-waits 100 ms on SDL_GetTicks in frame 5
//   som       plays JOGO_HOSTIL_SOM while frame JOGO_HOSTIL_QUADRO is drawn
// It prints "jogo PID", "filho PID" and, in its first frame, "xvfb PID" (its
// X server's, the peer of its X connection) and "display NAME", so that a
// test can see that none is left running; and "mouse X Y BUTTON UP" for
// each mouse call.
#include <gui.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int QUADRO_MUDA = 10;   // frame at which the window changes
constexpr int QUADRO_ESPERA = 5;  // frame of the busy wait
constexpr Uint32 ESPERA_MS = 100;
constexpr int MAX_JANELAS = 16;   // window ids looked at for its own
constexpr int MAX_DESCRITORES = 256;

constexpr int LINHAS_FALADOR = 200000;
constexpr int QUADRO_FALADOR = 3;
constexpr int AUDIO_FREQ = 44100;    // what the fixed clock records
constexpr int ONDA_AMOSTRAS = 50;    // half a period of the square wave
constexpr Sint16 ONDA = 20000;

std::string modo;
int quadro = 0;     // frames drawn so far
int quadro_som = 0;
std::string som;
SDL_atomic_t tocando;     // the callback's wave has begun
SDL_AudioDeviceID fila = 0;

// A square wave, stereo S16, once tocando is set.
void onda(void*, Uint8* b, int n) {
    static long i = 0;
    Sint16* a = reinterpret_cast<Sint16*>(b);
    for (int k = 0; k < n / 4; k++) {
        const Sint16 v = SDL_AtomicGet(&tocando) ? ((i++ / ONDA_AMOSTRAS) % 2 ? ONDA : -ONDA) : 0;
        a[2 * k] = a[2 * k + 1] = v;
    }
}

SDL_AudioSpec formato(SDL_AudioCallback cb, int freq, Uint8 canais) {
    SDL_AudioSpec s = {};
    s.freq = freq;
    s.format = AUDIO_S16LSB;
    s.channels = canais;
    s.samples = 1024;
    s.callback = cb;
    return s;
}

void filho_que_sai(bool sessao) {
    const pid_t f = fork();
    if (f == 0) {
        if (sessao)
            setsid();
        else
            setpgid(0, 0);
        unsetenv("LD_PRELOAD");  // a plain sleep: the fixed clock would end it at once
        execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::printf("filho %ld\n", static_cast<long>(f));
}

SDL_Window* janela() {
    for (Uint32 id = 1; id <= MAX_JANELAS; id++)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// The X server's pid: the peer of the window's X connection; -1 unknown.
long pid_do_x() {
    SDL_Window* w = janela();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w == nullptr || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    ucred c = {};
    socklen_t n = sizeof c;
    if (getsockopt(ConnectionNumber(info.info.x11.display), SOL_SOCKET, SO_PEERCRED, &c, &n) != 0) return -1;
    return c.pid;
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "hostil";
    *largura = 320;
    *altura = 240;
    const char* m = std::getenv("JOGO_HOSTIL");
    modo = m ? m : "";
    if (const char* q = std::getenv("JOGO_HOSTIL_QUADRO")) quadro_som = std::atoi(q);
    if (const char* s = std::getenv("JOGO_HOSTIL_SOM")) som = s;
    std::printf("jogo %ld\n", static_cast<long>(getpid()));
    if (modo == "ignora") signal(SIGTERM, SIG_IGN);
    if (modo == "filho") {
        const pid_t f = fork();
        if (f == 0) {
            unsetenv("LD_PRELOAD");  // a plain sleep: the fixed clock would end it at once
            execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::printf("filho %ld\n", static_cast<long>(f));
    }
    if (modo == "sessao" || modo == "grupo") filho_que_sai(modo == "sessao");
    std::fflush(stdout);
}

void gui_tecla(String, int) {}

void gui_mouse(int x, int y, int botao, int soltou) {
    std::printf("mouse %d %d %d %d\n", x, y, botao, soltou);
    std::fflush(stdout);
}

void gui_tique(double) {
    if (modo == "espera" && quadro + 1 == QUADRO_ESPERA) {
        const Uint32 t = SDL_GetTicks();
        while (SDL_GetTicks() - t < ESPERA_MS) {
        }
    }
}

void gui_desenhar() {
    quadro++;
    if (quadro == 1) {
        const char* d = std::getenv("DISPLAY");
        std::printf("xvfb %ld\ndisplay %s\n", pid_do_x(), d ? d : "");
        std::fflush(stdout);
        if (modo == "duas") SDL_CreateWindow("segunda", 0, 0, 100, 100, SDL_WINDOW_SHOWN);
        // The framework's device closed: these modes play through SDL alone.
        if (modo == "antiga" || modo == "fila" || modo == "formato") Mix_CloseAudio();
        if (modo == "antiga") {
            SDL_AudioSpec s = formato(onda, AUDIO_FREQ, 2);
            if (SDL_OpenAudio(&s, nullptr) != 0) std::printf("SDL_OpenAudio: %s\n", SDL_GetError());
            SDL_PauseAudio(0);
        }
        if (modo == "fila" || modo == "formato") {
            SDL_AudioSpec s = formato(nullptr, modo == "fila" ? AUDIO_FREQ : 22050, modo == "fila" ? 2 : 1);
            fila = SDL_OpenAudioDevice(nullptr, 0, &s, nullptr, 0);
            if (fila == 0) std::printf("SDL_OpenAudioDevice: %s\n", SDL_GetError());
            SDL_PauseAudioDevice(fila, 0);
        }
    }
    if (modo == "falador" && quadro == QUADRO_FALADOR) {
        for (int i = 0; i < LINHAS_FALADOR; i++) std::printf("linha %d\n", i);
        std::fflush(stdout);
        std::exit(1);
    }
    if (modo == "apaga" && quadro == 3) {
        if (const char* a = std::getenv("GUI_RELOGIO_AUDIO")) unlink(a);
    }
    if (modo == "desvia" && quadro == 3) {
        const char* a = std::getenv("GUI_RELOGIO_AUDIO");
        for (int fd = 3; a != nullptr && fd < MAX_DESCRITORES; fd++) {
            char b[4096];
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = readlink(link.c_str(), b, sizeof b);
            if (n > 0 && std::string(b, static_cast<size_t>(n)) == a) {
                const int nulo = open("/dev/null", O_WRONLY);
                dup2(nulo, fd);
                close(nulo);
            }
        }
    }
    if (modo == "antiga" && quadro == quadro_som) SDL_AtomicSet(&tocando, 1);
    if (modo == "fila" && quadro == quadro_som) {
        SDL_AtomicSet(&tocando, 1);
        static Uint8 b[AUDIO_FREQ / 10 * 4];
        onda(nullptr, b, sizeof b);
        SDL_QueueAudio(fila, b, sizeof b);
    }
    if (quadro == QUADRO_MUDA && modo == "cresce") SDL_SetWindowSize(janela(), 640, 480);
    if (quadro == QUADRO_MUDA && modo == "muda") {
        int x = 0, y = 0;
        SDL_GetWindowPosition(janela(), &x, &y);
        SDL_SetWindowPosition(janela(), x + 100, y + 50);
    }
    tela_ret(10 + quadro % 100, 10, 40, 40, 1, 0.5, 0);
    if (modo == "som" && quadro == quadro_som) som_tocar(som.c_str());
    if (quadro == QUADRO_MUDA && modo == "encolhe") SDL_SetWindowSize(janela(), 50, 50);
    if (quadro == QUADRO_MUDA && modo == "esconde") SDL_HideWindow(janela());
}
