// gui-relogio.so: a fixed clock for reproducible frames. Preloaded into a
// game (LD_PRELOAD), it makes SDL's millisecond clock, its 64-bit twin, the
// performance counter and time() advance by 1/FPS s per presented frame, so
// frame N is the same picture on every run and every machine.
//
// The clock also advances when the game waits: SDL_Delay, nanosleep, usleep,
// sleep and clock_nanosleep (relative) called from the game's own code in its
// main thread return at once, having moved the clock on by what was asked.
// The clock reads in whole frames: the sleeps add up, and each time they pass
// the end of a frame the clock shows the next one; a present ends the frame
// it was drawn in. So a short pause per frame (the gui framework's 1 ms)
// changes nothing, and a game that waits for its next tick gets there. The
// sleeps SDL, the GL stack or the sound libraries make on their own (SDL's
// vsync pacing), those of other threads and of programs the game starts
// (GUI_RELOGIO_JOGO names the game's pid) keep the real clock, as do
// absolute clock_nanosleep, clock_gettime and gettimeofday.
//
//   GUI_RELOGIO_FPS    clock frames per second (default 60, at most 1000):
//                      after N frames SDL_GetTicks() is N * 1000 / FPS
//   GUI_RELOGIO_CANAL  descriptor of a socket to a driver: after presenting
//                      the frame it asked for, the library writes "N\n" and
//                      waits for a line with the next frame to stop at
//                      ("0": none); protocolo_relogio.h
//   GUI_RELOGIO_PARAR  the first frame to stop at (default none)
//   GUI_RELOGIO_GRAVA  descriptor: every input event the game takes is
//                      written there as a timeline line (protocolo_relogio.h)
//   GUI_RELOGIO_ENTRADA  descriptor of such lines: the game gets them, at
//                      their frames, instead of the X server's input
//   GUI_RELOGIO_AUDIO  a file for the game's sound, S16LE stereo 44100 Hz:
//                      every output device (SDL_OpenAudioDevice or
//                      SDL_OpenAudio, with a callback or SDL_QueueAudio) is
//                      fed by the frames, not by its own thread. Each present
//                      mixes the next 1/FPS s (the first one also writes
//                      1/FPS s of silence first), so a sound started while
//                      frame N is drawn begins at N / FPS s of the file;
//                      silence while no device is open. What it cannot
//                      record (another format) or write it tells the driver.
//
// SDL's own internal timing (vsync, double-click detection) keeps the real
// clock; only the calls a game makes see the fixed one.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "protocolo_relogio.h"

namespace {

bool escreve(int fd, const char* s, size_t n);
void recusa(const char* a, const char* b = "", const char* c = "", const char* d = "");

constexpr Uint64 FPS_PADRAO = relogio::FPS_PADRAO;
constexpr time_t EPOCA = 946684800;  // what time() says at frame 0: 2000-01-01 UTC

bool configurado = false;
Uint64 fps = FPS_PADRAO;
int canal = -1;     // socket to the driver, -1 when none
Uint64 parar = 0;   // frame after which to stop; 0 for none
Uint64 quadros = 0; // frames presented so far
Uint64 jogo = 0;    // the game's pid (GUI_RELOGIO_JOGO), 0 when not given
// The clock: whole frames of time gone (presents and sleeps), and the sleeps
// since the last frame's start, in units of 1/(FPS * 1e9) s: a frame is
// QUADRO_UNIDADES of them.
Uint64 relogio_q = 0;
Uint64 resto = 0;
constexpr Uint64 QUADRO_UNIDADES = 1000000000;
constexpr Uint64 SONO_MAX_NS = Uint64{1} << 50;  // 13 days: a longer sleep counts as this
// A game that reads the clock this often without presenting waits on it:
// the driver is told once, for its message.
constexpr Uint64 LEITURAS_ESPERA = 1000000;
Uint64 leituras = 0;     // clock readings since the last present
bool avisou = false;     // the driver has been told of such a wait

// The audio fed by the frames (GUI_RELOGIO_AUDIO): every output device the
// game opens, by callback or by queue, mixed into one file of the format
// the driver writes (S16LE stereo 44100 Hz); silence while none is open.
int audio = -1;                        // the file, -1 when none
const char* audio_nome = "";
constexpr int AUDIO_FREQ = 44100, AUDIO_CANAIS = 2;
constexpr int POR_AMOSTRA = AUDIO_CANAIS * 2;  // bytes of a sample frame
struct Dispositivo {
    SDL_AudioDeviceID id = 0;          // 0: a free slot
    SDL_AudioCallback mistura = nullptr;  // the game's callback; none for a queue
    void* dados = nullptr;
    Uint8* fila = nullptr;             // SDL_QueueAudio's bytes not yet played
    Uint32 na_fila = 0, capacidade = 0;
};
constexpr int DISPOSITIVOS_MAX = 8;
constexpr Uint32 FILA_MAX = 256u << 20;  // bytes queued on one device
Dispositivo dispositivos[DISPOSITIVOS_MAX];
Uint64 amostras = 0;                   // sample frames written so far
constexpr int BLOCO_MAX = 1 << 16;     // bytes mixed at once
Uint8 bloco[BLOCO_MAX];
Uint8 parte[BLOCO_MAX];

// Input recorded (grava) or given back (entrada, with the next event read).
int grava = -1;
std::FILE* entrada = nullptr;
bool tem_proximo = false;
Uint64 quadro_proximo = 0;
SDL_Event evento_proximo = {};
Uint32 janela_id = 0;  // the window the game presents in

Uint64 numero(const char* nome, Uint64 padrao) {
    const char* v = std::getenv(nome);
    if (v == nullptr || *v == '\0') return padrao;
    char* fim = nullptr;
    const unsigned long long n = std::strtoull(v, &fim, 10);
    return *fim == '\0' ? n : padrao;
}

void configura() {
    if (configurado) return;
    configurado = true;
    jogo = numero(relogio::ENV_JOGO, 0);
    fps = numero(relogio::ENV_FPS, FPS_PADRAO);
    if (fps == 0 || fps > relogio::FPS_MAX) fps = FPS_PADRAO;
    const Uint64 c = numero(relogio::ENV_CANAL, static_cast<Uint64>(-1));
    canal = c <= 0x7fffffff ? static_cast<int>(c) : -1;
    parar = numero(relogio::ENV_PARAR, relogio::NENHUM);
    const char* a = std::getenv(relogio::ENV_AUDIO);
    if (a != nullptr && *a != '\0') {
        audio_nome = a;
        audio = open(a, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (audio < 0) recusa("cannot write the sound into ", a, ": ", std::strerror(errno));
    }
    const Uint64 g = numero(relogio::ENV_GRAVA, static_cast<Uint64>(-1));
    if (g <= 0x7fffffff) grava = static_cast<int>(g);
    const Uint64 e = numero(relogio::ENV_ENTRADA, static_cast<Uint64>(-1));
    if (e <= 0x7fffffff) entrada = fdopen(static_cast<int>(e), "r");
}

Uint64 milissegundos() {
    configura();
    if (++leituras == LEITURAS_ESPERA && !avisou && canal >= 0 && parar != relogio::NENHUM) {
        avisou = true;
        const char linha[] = {relogio::ESPERA, relogio::FIM_DE_LINHA};
        if (!escreve(canal, linha, sizeof linha)) {
            close(canal);
            canal = -1;
        }
    }
    return relogio_q * 1000 / fps;
}

// Moves the clock on by ns of sleep. Only a sleep past the end of the frame
// shows: one that ends exactly there still belongs to it.
void dorme(Uint64 ns) {
    configura();
    if (ns == 0) return;
    leituras = 0;
    resto += (ns < SONO_MAX_NS ? ns : SONO_MAX_NS) * fps;
    if (resto > QUADRO_UNIDADES) {
        const Uint64 n = (resto - 1) / QUADRO_UNIDADES;
        relogio_q += n;
        resto -= n * QUADRO_UNIDADES;
    }
}

// Libraries whose sleeps are their own business (SDL's vsync pacing, the GL
// stack's, the sound servers'): they keep the real clock.
const char* const ALHEIAS[] = {
    "libSDL2", "libGL", "libEGL", "libOpenGL", "libgallium", "libLLVM", "libvulkan", "libX", "libxcb",
    "libwayland", "libdrm", "libgbm", "libglapi", "libasound", "libpulse", "libpipewire", "libjack",
    "libdbus", "libsystemd", "libudev", "libdecor", "libc.so", "libpthread", "ld-linux", "gui-relogio",
};

// A sleep asked for by the game's own code (its program, its own libraries,
// the C++ library on its behalf) in its main thread, from where the call
// returns to.
bool do_jogo(const void* retorno) {
    configura();
    if (syscall(SYS_gettid) != getpid()) return false;
    if (jogo != 0 && static_cast<Uint64>(getpid()) != jogo) return false;  // a program the game started
    Dl_info info;
    if (dladdr(retorno, &info) == 0) return false;
    const char* nome = info.dli_fname != nullptr ? info.dli_fname : "";
    if (const char* barra = std::strrchr(nome, '/')) nome = barra + 1;
    if (std::strstr(nome, "_dri") != nullptr || std::strstr(nome, "mesa") != nullptr) return false;
    for (const char* a : ALHEIAS)
        if (std::strncmp(nome, a, std::strlen(a)) == 0) return false;
    return true;
}

template <typename F>
F real(const char* nome) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

// The frame is on the X server once the game's connection has been synced,
// so the driver reads back exactly this picture.
void sincroniza(SDL_Renderer* r) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* w = SDL_RenderGetWindow(r);
    if (w != nullptr && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
}

bool escreve(int fd, const char* s, size_t n) {
    while (n > 0) {
        const ssize_t k = write(fd, s, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        s += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

int decimal(Uint64 q, char* linha) {
    char digitos[24];
    int k = 0, n = 0;
    do {
        digitos[k++] = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q > 0);
    while (k > 0) linha[n++] = digitos[--k];
    return n;
}

// Tells the driver which frame is on screen (and the clock's, when sleeps
// have put it ahead) and waits for the next stop. A driver gone lets the
// game run on freely.
void para() {
    char linha[relogio::LINHA_MAX];
    int n = decimal(quadros, linha);
    if (relogio_q != quadros) {
        linha[n++] = relogio::SEPARADOR;
        n += decimal(relogio_q, linha + n);
    }
    linha[n++] = relogio::FIM_DE_LINHA;
    Uint64 proximo = 0;
    bool ok = escreve(canal, linha, static_cast<size_t>(n));
    for (char c = 0; ok;) {
        const ssize_t r = read(canal, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r != 1) {
            ok = false;
        } else if (c == relogio::FIM_DE_LINHA) {
            break;
        } else if (c >= '0' && c <= '9') {
            proximo = proximo * 10 + static_cast<Uint64>(c - '0');
        }
    }
    if (!ok) {
        close(canal);
        canal = -1;
        proximo = 0;
    }
    parar = proximo;
}

// Tells the driver, once, what the clock cannot record: the run fails
// with it. The sound stops being written.
void recusa(const char* a, const char* b, const char* c, const char* d) {
    static bool dito = false;
    if (audio >= 0) close(audio);
    audio = -1;
    if (dito || canal < 0) return;
    dito = true;
    char linha[relogio::RECUSA_MAX];
    size_t n = 0;
    linha[n++] = relogio::RECUSA;
    const char* partes[] = {a, b, c, d};
    for (const char* p : partes)
        for (; *p != '\0' && n + 1 < sizeof linha; p++) linha[n++] = *p == relogio::FIM_DE_LINHA ? ' ' : *p;
    linha[n++] = relogio::FIM_DE_LINHA;
    if (!escreve(canal, linha, n)) {
        close(canal);
        canal = -1;
    }
}

Dispositivo* dispositivo_de(SDL_AudioDeviceID id) {
    for (Dispositivo& d : dispositivos)
        if (id != 0 && d.id == id) return &d;
    return nullptr;
}

// The devices' own threads get silence: the frames feed the file.
void silencio(void* dados, Uint8* destino, int n) {
    (void)dados;
    std::memset(destino, 0, static_cast<size_t>(n));
}

// What one device plays next, n bytes into parte: its callback's mix with
// the device locked as its own thread would, or its queue; silence while
// paused.
void toca(Dispositivo& d, int n) {
    std::memset(parte, 0, static_cast<size_t>(n));
    if (SDL_GetAudioDeviceStatus(d.id) != SDL_AUDIO_PLAYING) return;
    if (d.mistura != nullptr) {
        SDL_LockAudioDevice(d.id);
        d.mistura(d.dados, parte, n);
        SDL_UnlockAudioDevice(d.id);
        return;
    }
    const Uint32 k = d.na_fila < static_cast<Uint32>(n) ? d.na_fila : static_cast<Uint32>(n);
    std::memcpy(parte, d.fila, k);
    std::memmove(d.fila, d.fila + k, d.na_fila - k);
    d.na_fila -= k;
}

// Writes sample frames up to "ate": every open device mixed (16-bit sums,
// saturated), or silence.
void alimenta(Uint64 ate, bool mudo) {
    while (amostras < ate && audio >= 0) {
        Uint64 n = ate - amostras;
        if (n * POR_AMOSTRA > BLOCO_MAX) n = BLOCO_MAX / POR_AMOSTRA;
        const int bytes = static_cast<int>(n * POR_AMOSTRA);
        std::memset(bloco, 0, static_cast<size_t>(bytes));
        for (Dispositivo& d : dispositivos) {
            if (mudo || d.id == 0) continue;
            toca(d, bytes);
            for (int i = 0; i < bytes; i += 2) {
                const int v = static_cast<Sint16>(bloco[i] | bloco[i + 1] << 8) +
                              static_cast<Sint16>(parte[i] | parte[i + 1] << 8);
                const int c = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
                bloco[i] = static_cast<Uint8>(c & 0xff);
                bloco[i + 1] = static_cast<Uint8>((c >> 8) & 0xff);
            }
        }
        if (!escreve(audio, reinterpret_cast<const char*>(bloco), static_cast<size_t>(bytes))) {
            recusa("cannot write the sound into ", audio_nome, ": ", std::strerror(errno != 0 ? errno : EIO));
            return;
        }
        amostras += n;
    }
}

// After frame N is presented, the clock at frame C (N without sleeps): the
// audio up to (C + 1) / FPS s.
void audio_do_quadro() {
    if (audio < 0) return;
    if (quadros == 1) alimenta(AUDIO_FREQ / fps, true);
    alimenta((relogio_q + 1) * AUDIO_FREQ / fps, false);
}

// A device the game opened for output, recorded; false (and the driver
// told) when the file cannot take it.
bool guarda_dispositivo(const char* chamada, SDL_AudioDeviceID id, const SDL_AudioSpec& pedido) {
    if (pedido.format != AUDIO_S16LSB || pedido.channels != AUDIO_CANAIS || pedido.freq != AUDIO_FREQ) {
        char detalhe[96];
        std::snprintf(detalhe, sizeof detalhe, " asked for format 0x%x, %d channels, %d Hz", pedido.format,
                      pedido.channels, pedido.freq);
        recusa(chamada, detalhe, "; the fixed clock records S16 stereo 44100 Hz alone (--relogio real does any)");
        return false;
    }
    for (Dispositivo& d : dispositivos)
        if (d.id == 0) {
            d = Dispositivo{};
            d.id = id;
            d.mistura = pedido.callback;
            d.dados = pedido.userdata;
            return true;
        }
    recusa(chamada, ": more sound devices open at once than the fixed clock records");
    return false;
}

void esquece_dispositivo(SDL_AudioDeviceID id) {
    if (Dispositivo* d = dispositivo_de(id)) {
        std::free(d->fila);
        *d = Dispositivo{};
    }
}

// The input events recorded and given back: keys, buttons, motion with a
// button held, the wheel and the close request.
bool de_entrada(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_QUIT:
        return true;
    default:
        return false;
    }
}

// Game controllers, recorded as the timeline's pad lines: by SDL's
// instance id in the order first seen ("Pad", "Pad2" ...), with SDL's
// button names in its order and the left stick's last place.
constexpr int PADS_MAX = 4;
const char* const PAD_BOTOES[] = {"A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick",
                                  "LeftShoulder", "RightShoulder", "Up", "Down", "Left", "Right"};
SDL_JoystickID pads_vistos[PADS_MAX];
int n_pads = 0;
int stick[PADS_MAX][2] = {};

int pad_de(SDL_JoystickID id) {
    for (int i = 0; i < n_pads; i++)
        if (pads_vistos[i] == id) return i;
    if (n_pads == PADS_MAX) return -1;
    pads_vistos[n_pads] = id;
    return n_pads++;
}

// A pad's line. A pad event written at frame F reaches the game in frame
// F + 1, so one taken in frame N is written at N - 1 (at 1 before the
// first frame). One the timeline cannot say is kept as a comment.
int grava_pad(const SDL_Event& e, char* l, size_t tam) {
    const unsigned long long q = quadros > 0 ? quadros : 1, agora = quadros + 1;
    const bool botao = e.type != SDL_CONTROLLERAXISMOTION;
    const int p = pad_de(botao ? e.cbutton.which : e.caxis.which);
    char nome[8] = "Pad";
    if (p > 0) std::snprintf(nome, sizeof nome, "Pad%d", p + 1);
    if (p < 0)
        return std::snprintf(l, tam, "# frame %llu: a fifth game controller's event, not kept\n", agora);
    if (botao) {
        if (e.cbutton.button >= sizeof PAD_BOTOES / sizeof PAD_BOTOES[0])
            return std::snprintf(l, tam, "# frame %llu: %s button %d, not kept\n", agora, nome,
                                 static_cast<int>(e.cbutton.button));
        return std::snprintf(l, tam, "frame %llu %s %s %s\n", q, e.type == SDL_CONTROLLERBUTTONDOWN ? "down" : "up",
                             nome, PAD_BOTOES[e.cbutton.button]);
    }
    const int v = e.caxis.value;
    switch (e.caxis.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
    case SDL_CONTROLLER_AXIS_LEFTY:
        stick[p][e.caxis.axis] = v;
        return std::snprintf(l, tam, "frame %llu stick %s %d %d\n", q, nome, stick[p][0], stick[p][1]);
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return std::snprintf(l, tam, "frame %llu trigger %s %s %d\n", q, nome,
                             e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? "LT" : "RT", v < 0 ? 0 : v);
    default:
        return std::snprintf(l, tam, "# frame %llu: %s axis %d at %d, not kept\n", agora, nome,
                             static_cast<int>(e.caxis.axis), v);
    }
}

// Writes e, taken by the game while frame quadros + 1 is drawn.
void grava_evento(const SDL_Event& e) {
    char l[256];
    int n = 0;
    const unsigned long long q = quadros + 1;
    switch (e.type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        n = grava_pad(e, l, sizeof l);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        n = std::snprintf(l, sizeof l, "frame %llu %s key %s %d %d %d %d  # %s\n", q, relogio::RECEBE,
                          e.type == SDL_KEYDOWN ? "down" : "up", static_cast<int>(e.key.keysym.scancode),
                          static_cast<int>(e.key.keysym.sym), static_cast<int>(e.key.keysym.mod),
                          static_cast<int>(e.key.repeat), SDL_GetKeyName(e.key.keysym.sym));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        n = std::snprintf(l, sizeof l, "frame %llu %s button %s %d %d %d %d\n", q, relogio::RECEBE,
                          e.type == SDL_MOUSEBUTTONDOWN ? "down" : "up", static_cast<int>(e.button.button),
                          e.button.x, e.button.y, static_cast<int>(e.button.clicks));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.state == 0) return;  // without a button held it is not kept
        n = std::snprintf(l, sizeof l, "frame %llu %s motion %d %d %d %d %u\n", q, relogio::RECEBE, e.motion.x,
                          e.motion.y, e.motion.xrel, e.motion.yrel, static_cast<unsigned>(e.motion.state));
        break;
    case SDL_MOUSEWHEEL:
        n = std::snprintf(l, sizeof l, "frame %llu %s wheel %d %d %u\n", q, relogio::RECEBE, e.wheel.x, e.wheel.y,
                          static_cast<unsigned>(e.wheel.direction));
        break;
    case SDL_QUIT:
        n = std::snprintf(l, sizeof l, "frame %llu %s quit\n", q, relogio::RECEBE);
        break;
    default:
        return;
    }
    if (n > 0 && n < static_cast<int>(sizeof l) && !escreve(grava, l, static_cast<size_t>(n))) {
        close(grava);
        grava = -1;
    }
}

// Reads the next line of entrada into proximo; false at its end. The
// driver checked every line before writing them.
bool le_proximo() {
    char l[256];
    while (entrada != nullptr && std::fgets(l, sizeof l, entrada) != nullptr) {
        unsigned long long q = 0;
        char tipo[16] = "", estado[8] = "";
        int a = 0, b = 0, c = 0, d = 0;
        unsigned u = 0;
        int usados = 0;
        if (std::sscanf(l, "frame %llu got %15s %n", &q, tipo, &usados) != 2) continue;
        const char* resto_linha = l + usados;
        SDL_Event e = {};
        if (std::strcmp(tipo, "key") == 0 &&
            std::sscanf(resto_linha, "%7s %d %d %d %d", estado, &a, &b, &c, &d) == 5) {
            e.type = std::strcmp(estado, "down") == 0 ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = static_cast<SDL_Scancode>(a);
            e.key.keysym.sym = b;
            e.key.keysym.mod = static_cast<Uint16>(c);
            e.key.repeat = static_cast<Uint8>(d);
        } else if (std::strcmp(tipo, "button") == 0 &&
                   std::sscanf(resto_linha, "%7s %d %d %d %d", estado, &a, &b, &c, &d) == 5) {
            e.type = std::strcmp(estado, "down") == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.state = e.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.button = static_cast<Uint8>(a);
            e.button.x = b;
            e.button.y = c;
            e.button.clicks = static_cast<Uint8>(d);
        } else if (std::strcmp(tipo, "motion") == 0 &&
                   std::sscanf(resto_linha, "%d %d %d %d %u", &a, &b, &c, &d, &u) == 5) {
            e.type = SDL_MOUSEMOTION;
            e.motion.x = a;
            e.motion.y = b;
            e.motion.xrel = c;
            e.motion.yrel = d;
            e.motion.state = u;
        } else if (std::strcmp(tipo, "wheel") == 0 && std::sscanf(resto_linha, "%d %d %u", &a, &b, &u) == 3) {
            e.type = SDL_MOUSEWHEEL;
            e.wheel.x = a;
            e.wheel.y = b;
            e.wheel.direction = u;
        } else if (std::strcmp(tipo, "quit") == 0) {
            e.type = SDL_QUIT;
        } else {
            continue;
        }
        evento_proximo = e;
        quadro_proximo = q;
        return true;
    }
    return false;
}

// Replaying: the driver still holds the game, so the X server's input is
// not the game's.
bool reproduz() {
    return entrada != nullptr && canal >= 0 && parar != relogio::NENHUM;
}

// The next event given back that is due in this frame, into *e (taken
// from the list), or only whether there is one (e null).
bool devido(SDL_Event* e) {
    if (entrada == nullptr) return false;
    if (!tem_proximo) tem_proximo = le_proximo();
    if (!tem_proximo || quadro_proximo > quadros + 1) return false;
    if (e == nullptr) return true;
    tem_proximo = false;
    *e = evento_proximo;
    Uint32 id = janela_id;
    if (id == 0)
        if (SDL_Window* w = SDL_GetKeyboardFocus()) id = SDL_GetWindowID(w);
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: e->key.windowID = id; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: e->button.windowID = id; break;
    case SDL_MOUSEMOTION: e->motion.windowID = id; break;
    case SDL_MOUSEWHEEL: e->wheel.windowID = id; break;
    default: break;
    }
    return true;
}

// An event the game is about to take: its time on the fixed clock,
// recorded when recording. False for one to drop (the X server's input
// during a replay).
bool toma(SDL_Event* e) {
    if (grava >= 0 && (e->type == SDL_CONTROLLERBUTTONDOWN || e->type == SDL_CONTROLLERBUTTONUP ||
                       e->type == SDL_CONTROLLERAXISMOTION))
        grava_evento(*e);
    if (!de_entrada(*e)) return true;
    if (reproduz()) return false;
    e->common.timestamp = static_cast<Uint32>(milissegundos());
    if (grava >= 0) grava_evento(*e);
    return true;
}

}  // namespace

extern "C" {

Uint32 SDL_GetTicks(void) {
    return static_cast<Uint32>(milissegundos());
}

Uint64 SDL_GetTicks64(void) {
    return milissegundos();
}

Uint64 SDL_GetPerformanceCounter(void) {
    configura();
    return relogio_q * SDL_GetPerformanceFrequency() / fps;
}

time_t time(time_t* t) noexcept {
    const time_t v = EPOCA + static_cast<time_t>(milissegundos() / 1000);
    if (t != nullptr) *t = v;
    return v;
}

void SDL_RenderPresent(SDL_Renderer* r) {
    using Present = void (*)(SDL_Renderer*);
    static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    configura();
    if (janela_id == 0)
        if (SDL_Window* w = SDL_RenderGetWindow(r)) janela_id = SDL_GetWindowID(w);
    if (real != nullptr) real(r);
    quadros++;
    relogio_q++;
    resto = 0;
    leituras = 0;
    audio_do_quadro();
    if (canal >= 0 && parar != 0 && quadros >= parar) {
        sincroniza(r);
        para();
    }
}

// With GUI_RELOGIO_AUDIO every output device opened, by either call, keeps
// its callback (or its queue) for the frames and its thread gets silence.
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* nome, int captura, const SDL_AudioSpec* pedido,
                                      SDL_AudioSpec* obtido, int mudancas) {
    using Abre = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const Abre real = reinterpret_cast<Abre>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    configura();
    if (real == nullptr) return 0;
    if (audio < 0 || captura || pedido == nullptr) return real(nome, captura, pedido, obtido, mudancas);
    SDL_AudioSpec meu = *pedido;
    meu.callback = silencio;
    meu.userdata = nullptr;
    // The file takes the format asked for, whatever the device would prefer.
    SDL_AudioSpec tido = {};
    const SDL_AudioDeviceID d = real(nome, captura, &meu, &tido, 0);
    if (d == 0 || !guarda_dispositivo("SDL_OpenAudioDevice", d, *pedido)) return d;
    tido.callback = pedido->callback;
    tido.userdata = pedido->userdata;
    if (obtido != nullptr) *obtido = tido;
    return d;
}

// The older call: device 1.
int SDL_OpenAudio(SDL_AudioSpec* pedido, SDL_AudioSpec* obtido) {
    using Abre = int (*)(SDL_AudioSpec*, SDL_AudioSpec*);
    static const Abre real = reinterpret_cast<Abre>(dlsym(RTLD_NEXT, "SDL_OpenAudio"));
    configura();
    if (real == nullptr) return -1;
    if (audio < 0 || pedido == nullptr) return real(pedido, obtido);
    SDL_AudioSpec meu = *pedido;
    meu.callback = silencio;
    meu.userdata = nullptr;
    SDL_AudioSpec tido = {};
    if (real(&meu, &tido) != 0) return -1;
    constexpr SDL_AudioDeviceID LEGADO = 1;  // what SDL's own functions name it
    if (!guarda_dispositivo("SDL_OpenAudio", LEGADO, *pedido)) return 0;
    if (obtido != nullptr) {
        *obtido = tido;
        obtido->callback = pedido->callback;
        obtido->userdata = pedido->userdata;
    } else {
        *pedido = tido;
    }
    return 0;
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID d) {
    using Fecha = void (*)(SDL_AudioDeviceID);
    static const Fecha real = reinterpret_cast<Fecha>(dlsym(RTLD_NEXT, "SDL_CloseAudioDevice"));
    esquece_dispositivo(d);
    if (real != nullptr) real(d);
}

void SDL_CloseAudio(void) {
    using Fecha = void (*)();
    static const Fecha real = reinterpret_cast<Fecha>(dlsym(RTLD_NEXT, "SDL_CloseAudio"));
    esquece_dispositivo(1);
    if (real != nullptr) real();
}

// A device without a callback: its queue is the clock's, played by the frames.
int SDL_QueueAudio(SDL_AudioDeviceID id, const void* dados, Uint32 n) {
    using Enfila = int (*)(SDL_AudioDeviceID, const void*, Uint32);
    static const Enfila real = reinterpret_cast<Enfila>(dlsym(RTLD_NEXT, "SDL_QueueAudio"));
    Dispositivo* d = dispositivo_de(id);
    if (d == nullptr || d->mistura != nullptr) return real != nullptr ? real(id, dados, n) : -1;
    if (n > FILA_MAX - d->na_fila) {
        recusa("SDL_QueueAudio: more than 256 MiB queued on one device");
        return SDL_SetError("too much audio queued");
    }
    if (d->na_fila + n > d->capacidade) {
        Uint32 c = d->capacidade ? d->capacidade : BLOCO_MAX;
        while (c < d->na_fila + n) c = c > FILA_MAX / 2 ? FILA_MAX : c * 2;
        Uint8* f = static_cast<Uint8*>(std::realloc(d->fila, c));
        if (f == nullptr) return SDL_OutOfMemory();
        d->fila = f;
        d->capacidade = c;
    }
    std::memcpy(d->fila + d->na_fila, dados, n);
    d->na_fila += n;
    return 0;
}

Uint32 SDL_GetQueuedAudioSize(SDL_AudioDeviceID id) {
    using Tamanho = Uint32 (*)(SDL_AudioDeviceID);
    static const Tamanho real = reinterpret_cast<Tamanho>(dlsym(RTLD_NEXT, "SDL_GetQueuedAudioSize"));
    Dispositivo* d = dispositivo_de(id);
    if (d == nullptr || d->mistura != nullptr) return real != nullptr ? real(id) : 0;
    return d->na_fila;
}

void SDL_ClearQueuedAudio(SDL_AudioDeviceID id) {
    using Limpa = void (*)(SDL_AudioDeviceID);
    static const Limpa real = reinterpret_cast<Limpa>(dlsym(RTLD_NEXT, "SDL_ClearQueuedAudio"));
    Dispositivo* d = dispositivo_de(id);
    if (d == nullptr || d->mistura != nullptr) {
        if (real != nullptr) real(id);
        return;
    }
    d->na_fila = 0;
}

// The game's events: given back at their frames during a replay, recorded
// when recording.
int SDL_PollEvent(SDL_Event* e) {
    using Poll = int (*)(SDL_Event*);
    static const Poll original = real<Poll>("SDL_PollEvent");
    configura();
    if (devido(e)) {
        if (e != nullptr) e->common.timestamp = static_cast<Uint32>(milissegundos());
        return 1;
    }
    SDL_Event meu;
    SDL_Event* destino = e != nullptr ? e : &meu;
    if (original == nullptr) return 0;
    // Without e the game asks whether one is waiting: it takes none.
    if (e == nullptr && !reproduz()) return original(nullptr);
    for (;;) {
        if (original(destino) == 0) return 0;
        if (toma(destino)) {
            if (e == nullptr) SDL_PushEvent(destino);
            return 1;
        }
    }
}

int SDL_WaitEventTimeout(SDL_Event* e, int ms) {
    using Espera = int (*)(SDL_Event*, int);
    static const Espera original = real<Espera>("SDL_WaitEventTimeout");
    configura();
    if (devido(e)) {
        if (e != nullptr) e->common.timestamp = static_cast<Uint32>(milissegundos());
        return 1;
    }
    if (original == nullptr) return 0;
    for (;;) {
        SDL_Event meu;
        SDL_Event* destino = e != nullptr ? e : &meu;
        if (original(destino, ms) == 0) return 0;
        if (toma(destino)) {
            if (e == nullptr) SDL_PushEvent(destino);
            return 1;
        }
        if (ms >= 0) return 0;  // dropped: a timed wait ends empty rather than waits again
    }
}

int SDL_WaitEvent(SDL_Event* e) {
    return SDL_WaitEventTimeout(e, -1);
}

// The sleeps: the game's own return at once with the clock moved on.
void SDL_Delay(Uint32 ms) {
    using Delay = void (*)(Uint32);
    static const Delay original = real<Delay>("SDL_Delay");
    if (do_jogo(__builtin_return_address(0))) {
        dorme(Uint64{ms} * 1000000);
    } else if (original != nullptr) {
        original(ms);
    }
}

int nanosleep(const struct timespec* pedido, struct timespec* resta) {
    using Nano = int (*)(const struct timespec*, struct timespec*);
    static const Nano original = real<Nano>("nanosleep");
    if (pedido == nullptr || pedido->tv_sec < 0 || pedido->tv_nsec < 0 || pedido->tv_nsec >= 1000000000 ||
        !do_jogo(__builtin_return_address(0)))
        return original != nullptr ? original(pedido, resta) : (errno = ENOSYS, -1);
    dorme(static_cast<Uint64>(pedido->tv_sec) * 1000000000 + static_cast<Uint64>(pedido->tv_nsec));
    if (resta != nullptr) *resta = {};
    return 0;
}

int clock_nanosleep(clockid_t relogio, int opcoes, const struct timespec* pedido, struct timespec* resta) {
    using Nano = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
    static const Nano original = real<Nano>("clock_nanosleep");
    if ((opcoes & TIMER_ABSTIME) != 0 || pedido == nullptr || pedido->tv_sec < 0 || pedido->tv_nsec < 0 ||
        pedido->tv_nsec >= 1000000000 || !do_jogo(__builtin_return_address(0)))
        return original != nullptr ? original(relogio, opcoes, pedido, resta) : ENOSYS;
    dorme(static_cast<Uint64>(pedido->tv_sec) * 1000000000 + static_cast<Uint64>(pedido->tv_nsec));
    if (resta != nullptr) *resta = {};
    return 0;
}

int usleep(useconds_t us) {
    using Usleep = int (*)(useconds_t);
    static const Usleep original = real<Usleep>("usleep");
    if (!do_jogo(__builtin_return_address(0))) return original != nullptr ? original(us) : 0;
    dorme(Uint64{us} * 1000);
    return 0;
}

unsigned sleep(unsigned s) {
    using Sleep = unsigned (*)(unsigned);
    static const Sleep original = real<Sleep>("sleep");
    if (!do_jogo(__builtin_return_address(0))) return original != nullptr ? original(s) : 0;
    dorme(Uint64{s} * 1000000000);
    return 0;
}

}  // extern "C"
