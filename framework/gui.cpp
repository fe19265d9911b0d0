/*
 * gui.cpp -- the gui framework: program entry, start-up, frame loop, input
 * translation, drawing calls, sound cache and teardown, over SDL2,
 * SDL2_mixer and SDL2_gfx.
 *
 * Everything here but the calls declared in gui.h and main is private.
 * Nothing in the frame loop or the drawing calls allocates.
 */
#include "gui.h"

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_mixer.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define GUI_CVTT_SSE2 1
#else
#define GUI_CVTT_SSE2 0
#endif

#include "fonte.h"

namespace {

/* ---- Constants --------------------------------------------------------- */

// The seven subsystems: timer, audio, video, events, joystick, haptic and
// game controller (0x7231).
constexpr Uint32 SUBSISTEMAS = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO |
                               SDL_INIT_EVENTS | SDL_INIT_JOYSTICK |
                               SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER;

// Audio device: 44100 Hz, signed 16-bit little-endian, stereo, 2048 frames.
constexpr int AUDIO_FREQ = 44100;
constexpr Uint16 AUDIO_FORMATO = AUDIO_S16LSB;
constexpr int AUDIO_CANAIS = 2;
constexpr int AUDIO_BLOCO = 2048;

// Renderer: driver chosen by SDL, accelerated, synchronised with the display.
constexpr int RENDER_DRIVER = -1;
constexpr Uint32 RENDER_FLAGS = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;

// Font cell in pixels.
constexpr Uint32 FONTE_L = 24;
constexpr Uint32 FONTE_A = 39;

// The last x of SDL2_gfx's 16-bit text pen: past it the pen would wrap to
// the left and draw the rest of the text over its start.
constexpr int PENA_MAX = 32767;

// Milliseconds slept at the end of every frame (on the desktop; the browser
// paces the frames itself).
#ifndef __EMSCRIPTEN__
constexpr Uint32 PAUSA_MS = 1;
#endif

// Key-name buffer: at most 254 characters and the terminator.
constexpr int NOME_MAX = 255;

// Sound cache entries.
constexpr int MAX_WAVS = 20;

// Game controllers open at once; the first is named "Pad", the others
// "Pad2" .. "Pad4". A controller beyond these is left closed.
constexpr int MAX_PADS = 4;

// Stick and trigger edges, in SDL's axis units (stick -32768..32767,
// trigger 0..32767): a direction or trigger is held from LIGA on, and let
// go below SOLTA. In between it keeps its state, so a hand resting near
// the edge does not make it chatter.
constexpr int PAD_LIGA = 16384;
constexpr int PAD_SOLTA = 8192;

// The names of a controller's inputs, after "Pad " (or "Pad2 ", ...). The
// first fifteen are SDL's buttons in SDL's order, D-pad included; the left
// stick holds the D-pad's four directions too; the triggers come last.
constexpr const char* NOMES_PAD[] = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "Up", "Down", "Left", "Right", "LT", "RT"};
constexpr int PAD_BOTOES = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
constexpr int PAD_LT = PAD_BOTOES;
constexpr int PAD_RT = PAD_BOTOES + 1;
constexpr int PAD_NOMES = sizeof NOMES_PAD / sizeof NOMES_PAD[0];
static_assert(PAD_NOMES == PAD_RT + 1, "one name per input");
constexpr const char* PAD_PREFIXO = "Pad";

// Rectangles a filled triangle or ellipse gathers before it hands them to
// the renderer; a shape with more distinct runs of rows (or columns) than
// this goes out in several batches.
constexpr int FAIXAS_MAX = 512;

// SDL2_gfx's filled ellipse steps its midpoint algorithm on radii scaled
// by this factor, less for large radii, to find every column it draws.
constexpr int ELIPSE_AMPLIA = 4;
constexpr int ELIPSE_MEDIA = 256;   // from this radius on, half the factor
constexpr int ELIPSE_GRANDE = 512;  // from this radius on, a quarter

// A triangle may instead go to the renderer as one polygon, only on a
// rasteriser known to sample at pixel centres with at least 8 sub-pixel
// bits, and only when every row's span is proven to be what the polygon
// covers there: each pixel centre at least GEO_MARGEM inside or outside the
// polygon's sides. Far coordinates and steep sides stay on rectangles.
#ifndef __EMSCRIPTEN__
constexpr const char* RASTERIZADORES_EXATOS[] = {"llvmpipe"};
constexpr unsigned int GL_NOME_RENDERER = 0x1F01;  // GL_RENDERER
#endif
constexpr double GEO_MARGEM = 0.125;
constexpr int GEO_LIMITE = 4096;      // largest |coordinate| of a polygon
constexpr int GEO_INCLINACAO = 16;    // largest |dx| / dy of a side
constexpr int GEO_VERTICES = 6;
constexpr int MEMO_MAX = 32;          // proven polygons kept, the oldest replaced first

// Video drivers that show nothing. SDL falls back to them when no display
// can be opened; they are accepted only when asked for by name.
constexpr const char* DRIVERS_SEM_TELA[] = {"offscreen", "dummy"};

// Every text the framework prints. MSG_TELA has no line break; the
// full-cache text is Latin-1 (0xE7 is the c-cedilla) and goes out via puts.
constexpr const char* MSG_INIT = "SDL_Init error: %s\n";
constexpr const char* MSG_MIXER = "SDL_mixer Error: %s\n";
constexpr const char* MSG_TELA = "SDL_GetDisplayBounds failed: %s";
constexpr const char* MSG_JANELA = "SDL_CreateWindow error: %s\n";
constexpr const char* MSG_RENDER = "SDL_CreateRenderer error: %s\n";
constexpr const char* MSG_SOM_CHEIO = "Acabou o espa\xE7" "o para samples de som!";
constexpr const char* MSG_SOM_FALHA = "Failed to load scratch sound effect! SDL_mixer Error: %s\n";
#ifdef _WIN32
// Title of the box that shows a start-up message where output goes nowhere.
constexpr const char* MSG_CAIXA = "The game cannot start";
constexpr int CAIXA_MAX = 1024;  // bytes of the message shown, terminator included
#endif

// Error texts the framework sets itself, in the SDL error the messages show.
constexpr const char* ERRO_SEM_TELA = "no display to open a window on (DISPLAY=\"%s\")";
constexpr const char* ERRO_SEM_DISPLAY = "no display to open a window on (DISPLAY is not set)";
constexpr const char* ERRO_NAO_ARQUIVO = "Couldn't open %s: not a regular file";
constexpr const char* ERRO_ABRIR = "Couldn't open %s: %s";

/* ---- Types ------------------------------------------------------------- */

// An open controller. Each mask has one bit per entry of NOMES_PAD: what
// its buttons, its left stick and its triggers hold, and what the game has
// last been told is held (the three together).
struct Pad {
    SDL_GameController* ctl;
    SDL_JoystickID id;
    Uint32 botoes;
    Uint32 stick;
    Uint32 gatilhos;
    Uint32 avisado;
};

// A cached sound: the caller's name text (its address is the key) and the chunk.
struct Wav {
    String arq;
    Mix_Chunk* wav;
};

// An edge of a triangle from its upper end (x1, y1) to its lower end (x2, y2).
struct Aresta {
    int x1, y1, x2, y2;
};

// An ellipse's columns gathered in faixas: their count, and the run each
// side of the centre is widening (0 right, 1 left; -1 for none).
struct Colunas {
    int n;
    int lado[2];
};

// A triangle's cut vertices and the polygon proven to paint its rows.
struct Lembrado {
    Sint16 vx[3], vy[3];
    int nv;
    SDL_FPoint p[GEO_VERTICES];
};

/* ---- Module state ------------------------------------------------------ */

SDL_Renderer* ren = nullptr;  // the window's renderer; set once at start-up
int quit = 0;                 // set by gui_quit, tested before each frame
char nome[NOME_MAX] = {};     // the last key name built by nome_tecla
Wav wavs[MAX_WAVS] = {};      // sound cache, filled from index 0
int nwavs = 0;                // entries of wavs in use
int t1 = 0;                   // tick count at the previous time reading
Pad pads[MAX_PADS] = {};      // open controllers; ctl null for a free slot
SDL_Rect faixas[FAIXAS_MAX];  // a shape's rows or columns, runs of equal spans merged
int geometria = -1;           // 1 on a rasteriser a polygon is exact on, 0 not, -1 not yet known
Lembrado memo[MEMO_MAX] = {}; // recent proven polygons; a game draws the same ones each frame
int nmemo = 0;                // entries of memo in use
int memo_prox = 0;            // the entry replaced next
#ifdef __EMSCRIPTEN__
int primeiro = 1;             // the browser's first frame is still to come
int espera = 0;               // the page holds the game at its first frame until a gesture
#endif

/* ---- Private helpers --------------------------------------------------- */

Uint8 canal(double c);                     // colour component -> 8-bit channel
Sint16 corta(Uint32 v);                    // low 16 bits of v, read as signed
void anexa(int* n, const char* s);         // append to nome, bounded
String nome_tecla(int mod, SDL_Keycode code);  // "Ctrl-Alt-Shift-" + key name
int botao_de(Uint8 button);                // SDL button -> botao 0, 1 or -1
String nome_pad(int slot, int i);          // "Pad A", "Pad2 Left", ...
Pad* pad_de(SDL_JoystickID id);            // the open controller with that id, or null
void avisa_pad(int slot);                  // tell the game what changed on a controller
void abre_pad(int indice);                 // a controller connected: open it in a free slot
void fecha_pad(SDL_JoystickID id);         // a controller removed: release all, close
Uint32 lado_pad(Uint32 mask, Uint32 bit, int d);                // one side of an axis
Uint32 eixo_pad(Uint32 mask, Uint32 menos, Uint32 mais, int v);  // stick or trigger edges
void trata_pad(const SDL_Event& e);        // one controller event
void trata_evento(const SDL_Event& e);     // one event -> one callback or none
double intervalo(int antes, int agora);    // seconds between two tick readings
int sem_tela();                            // SDL fell back to a driver with no display
int centro(int tela, int janela);          // (tela - janela) / 2 without overflow
Mix_Chunk* carrega(String arq);            // open and load a sound file, or null
void quadro();                             // one frame: events, tick, clear, draw, present
#ifdef __EMSCRIPTEN__
int pagina_espera();                       // the page waits for its starting gesture
void quadro_navegador();                   // a frame, or the end once gui_quit was called
EM_BOOL visibilidade(int, const EmscriptenVisibilityChangeEvent* v, void*);  // pause while hidden
#endif
void cleanup();                            // free sounds, shut mixer and SDL down
void falha_no_inicio(const char* msg);     // print a start-up message with SDL's error
int arestas_de(const Sint16* vx, const Sint16* vy, Aresta* a);  // a polygon's slanted edges
Uint32 cruza(const Aresta& a, int y);      // where row y crosses an edge, 16.16
Sint16 arredonda(Uint32 v);                // a 16.16 value to the nearest column
int rasterizador_exato();                  // the renderer is GL on a listed rasteriser
int poligono(const Sint16* vx, const Sint16* vy, int n, SDL_Vertex* v);
                                           // the polygon covering faixas[0..n), or 0
int linhas_de(const Sint16* vx, const Sint16* vy, int* lotes);
                                           // a triangle's rows into faixas; their count
int lembra(const Sint16* vx, const Sint16* vy, SDL_Vertex* v);  // a remembered polygon, or 0
void guarda(const Sint16* vx, const Sint16* vy, const SDL_Vertex* v, int nv);
void coluna(Colunas* c, int s, Sint16 x, Sint16 y1, Sint16 y2);  // one column into faixas
void quadrantes(Colunas* c, Sint16 x, Sint16 y, Sint16 dx, Sint16 dy);
                                           // an ellipse's columns at x - dx and x + dx
void colunas_elipse(Sint16 x, Sint16 y, Sint16 rx, Sint16 ry);  // a filled ellipse's columns
void texto_cortado(Sint16 x, Sint16 y, String txt, size_t n, Uint8 r, Uint8 g, Uint8 b);
                                           // the first n bytes of txt, as stringRGBA draws them

// 255 * c truncated to 32 bits, low 8 bits kept. A product that is NaN or
// does not fit in 32 signed bits gives 0 instead of an undefined conversion.
// On x86 the truncating conversion itself yields 0x80000000 for those, whose
// low 8 bits are that 0, so one instruction makes both the test and the cut.
Uint8 canal(double c) {
    const double p = c * 255.0;
#if GUI_CVTT_SSE2
    return static_cast<Uint8>(_mm_cvttsd_si32(_mm_set_sd(p)));
#else
    if (!(p > -2147483649.0 && p < 2147483648.0)) return 0;
    return static_cast<Uint8>(static_cast<Uint32>(static_cast<Sint32>(p)) & 0xFFu);
#endif
}

// Unsigned arithmetic in the callers makes x + larg wrap instead of overflow.
Sint16 corta(Uint32 v) {
    return static_cast<Sint16>(static_cast<Uint16>(v & 0xFFFFu));
}

// Appends s to nome from position *n, stopping one short of the end so the
// text is always terminated; over-long names are truncated.
void anexa(int* n, const char* s) {
    while (*s != '\0' && *n < NOME_MAX - 1) nome[(*n)++] = *s++;
    nome[*n] = '\0';
}

String nome_tecla(int mod, SDL_Keycode code) {
    int n = 0;
    nome[0] = '\0';
    if (mod & KMOD_CTRL) anexa(&n, "Ctrl-");
    if (mod & KMOD_ALT) anexa(&n, "Alt-");
    if (mod & KMOD_SHIFT) anexa(&n, "Shift-");
    anexa(&n, SDL_GetKeyName(code));
    return nome;
}

// Left is botao 0, right botao 1; any other button gives -1.
int botao_de(Uint8 button) {
    if (button == SDL_BUTTON_LEFT) return 0;
    if (button == SDL_BUTTON_RIGHT) return 1;
    return -1;
}

// The name is built in nome, like a key's: no modifier prefix.
String nome_pad(int slot, int i) {
    int n = 0;
    nome[0] = '\0';
    anexa(&n, PAD_PREFIXO);
    if (slot > 0) {
        const char numero[] = {static_cast<char>('1' + slot), '\0'};
        anexa(&n, numero);
    }
    anexa(&n, " ");
    anexa(&n, NOMES_PAD[i]);
    return nome;
}

Pad* pad_de(SDL_JoystickID id) {
    for (Pad& p : pads)
        if (p.ctl != nullptr && p.id == id) return &p;
    return nullptr;
}

// Releases first, then presses, each in the order of NOMES_PAD.
void avisa_pad(int slot) {
    Pad& p = pads[slot];
    const Uint32 agora = p.botoes | p.stick | p.gatilhos;
    const Uint32 soltos = p.avisado & ~agora, novos = agora & ~p.avisado;
    p.avisado = agora;
    for (int i = 0; i < PAD_NOMES; i++)
        if (soltos & (1u << i)) gui_tecla(nome_pad(slot, i), 1);
    for (int i = 0; i < PAD_NOMES; i++)
        if (novos & (1u << i)) gui_tecla(nome_pad(slot, i), 0);
}

// SDL announces each controller present at start-up as well; one already
// open (announced twice) keeps its slot.
void abre_pad(int indice) {
    if (pad_de(SDL_JoystickGetDeviceInstanceID(indice)) != nullptr) return;
    for (Pad& p : pads) {
        if (p.ctl != nullptr) continue;
        SDL_GameController* ctl = SDL_GameControllerOpen(indice);
        if (ctl == nullptr) return;
        p = Pad{ctl, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(ctl)), 0, 0, 0, 0};
        return;
    }
}

// A controller left closed while all places were taken gets the one freed.
void fecha_pad(SDL_JoystickID id) {
    Pad* p = pad_de(id);
    if (p == nullptr) return;
    p->botoes = p->stick = p->gatilhos = 0;
    avisa_pad(static_cast<int>(p - pads));
    SDL_GameControllerClose(p->ctl);
    *p = Pad{};
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_IsGameController(i) && SDL_JoystickGetDeviceInstanceID(i) != id) abre_pad(i);
}

// bit of mask after a reading d of its side of an axis (positive toward
// it): held from PAD_LIGA on, let go below PAD_SOLTA.
Uint32 lado_pad(Uint32 mask, Uint32 bit, int d) {
    const int limite = (mask & bit) ? PAD_SOLTA : PAD_LIGA;
    return d >= limite ? (mask | bit) : (mask & ~bit);
}

// The bits menos and mais (either may be 0) of mask after a reading v of
// their axis.
Uint32 eixo_pad(Uint32 mask, Uint32 menos, Uint32 mais, int v) {
    if (menos != 0) mask = lado_pad(mask, menos, -v);
    if (mais != 0) mask = lado_pad(mask, mais, v);
    return mask;
}

void trata_pad(const SDL_Event& e) {
    constexpr Uint32 CIMA = 1u << SDL_CONTROLLER_BUTTON_DPAD_UP;
    constexpr Uint32 BAIXO = 1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    constexpr Uint32 ESQUERDA = 1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    constexpr Uint32 DIREITA = 1u << SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        abre_pad(e.cdevice.which);
        return;
    }
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        fecha_pad(e.cdevice.which);
        return;
    }
    Pad* p = pad_de(e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which);
    if (p == nullptr) return;
    if (e.type == SDL_CONTROLLERAXISMOTION) {
        const int v = e.caxis.value;
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: p->stick = eixo_pad(p->stick, ESQUERDA, DIREITA, v); break;
        case SDL_CONTROLLER_AXIS_LEFTY: p->stick = eixo_pad(p->stick, CIMA, BAIXO, v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            p->gatilhos = eixo_pad(p->gatilhos, 0, 1u << PAD_LT, v);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            p->gatilhos = eixo_pad(p->gatilhos, 0, 1u << PAD_RT, v);
            break;
        default: return;
        }
    } else {
        if (e.cbutton.button >= PAD_BOTOES) return;
        const Uint32 bit = 1u << e.cbutton.button;
        if (e.type == SDL_CONTROLLERBUTTONDOWN) p->botoes |= bit;
        else p->botoes &= ~bit;
    }
    avisa_pad(static_cast<int>(p - pads));
}

void trata_evento(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        gui_quit();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        gui_tecla(nome_tecla(e.key.keysym.mod, e.key.keysym.sym), e.type == SDL_KEYUP);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int botao = botao_de(e.button.button);
        if (botao >= 0)
            gui_mouse(e.button.x, e.button.y, botao,
                      e.type == SDL_MOUSEBUTTONUP ? e.button.clicks : 0);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK)
            gui_mouse(e.motion.x, e.motion.y, 0, 0);
        else if (e.motion.state & SDL_BUTTON_RMASK)
            gui_mouse(e.motion.x, e.motion.y, 1, 0);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        trata_pad(e);
        break;
    default:
        break;
    }
}

// The difference is taken modulo 2^32 and read as signed, so the wrap of
// the millisecond counter does not disturb it.
double intervalo(int antes, int agora) {
    const Uint32 d = static_cast<Uint32>(agora) - static_cast<Uint32>(antes);
    return static_cast<double>(static_cast<Sint32>(d)) / 1000.0;
}

// A fallback to a driver with no display is a failure, with the display
// named in the error text; such a driver asked for by name is not.
int sem_tela() {
    const char* pedido = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* atual = SDL_GetCurrentVideoDriver();
    if ((pedido != nullptr && *pedido != '\0') || atual == nullptr) return 0;
    for (const char* d : DRIVERS_SEM_TELA) {
        if (SDL_strcasecmp(atual, d) != 0) continue;
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr)
            SDL_SetError(ERRO_SEM_TELA, display);
        else
            SDL_SetError("%s", ERRO_SEM_DISPLAY);
        return 1;
    }
    return 0;
}

// The difference is taken in 64 bits; half of any difference of two ints
// fits in an int again.
int centro(int tela, int janela) {
    return static_cast<int>((static_cast<long long>(tela) - janela) / 2);
}

// Only a regular file is opened: a device, FIFO or directory could block the
// frame loop or never end. A failed open keeps its cause in the error text,
// which the loader would otherwise overwrite.
Mix_Chunk* carrega(String arq) {
    struct stat st = {};
    int causa = 0;
    if (stat(arq, &st) != 0)
        causa = errno;
    else if (!S_ISREG(st.st_mode)) {
        SDL_SetError(ERRO_NAO_ARQUIVO, arq);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFile(arq, "rb");
    if (rw == nullptr && causa == 0) causa = errno;
    Mix_Chunk* wav = Mix_LoadWAV_RW(rw, 1);
    if (rw == nullptr) SDL_SetError(ERRO_ABRIR, arq, std::strerror(causa));
    return wav;
}

// The event record lives in the frame; nothing here allocates.
void quadro() {
    SDL_Event e = {};
    while (SDL_PollEvent(&e)) trata_evento(e);
    const int t2 = static_cast<int>(SDL_GetTicks());
    gui_tique(intervalo(t1, t2));
    t1 = t2;
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    gui_desenhar();
    SDL_RenderPresent(ren);
}

#ifdef __EMSCRIPTEN__
// The page still waits for the player's first key, click or tap.
int pagina_espera() {
    return EM_ASM_INT({ return Module['esperaGesto'] ? 1 : 0; }, 0);
}

// The browser calls this once per display refresh. quit is tested before
// each frame, as in the desktop loop, and again after it: the page keeps
// the frame just drawn (Module.guiFim) before SDL takes the canvas away.
// While the page waits for its starting gesture (Module.esperaGesto) the
// first frame stays on the canvas, input events are dropped (gamepads
// plugged in are still opened) and the clock is held: the frame after the
// gesture is ticked from the gesture on.
void quadro_navegador() {
    if (espera) {
        if (pagina_espera()) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED) trata_evento(e);
            return;
        }
        // A gamepad's press that started the page is none of the game's.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONUP);
        espera = 0;
        t1 = static_cast<int>(SDL_GetTicks());
    }
    if (primeiro) t1 = static_cast<int>(SDL_GetTicks());
    if (!quit) quadro();
    if (primeiro) espera = !quit && pagina_espera();
    primeiro = 0;
    if (!quit) return;
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module['guiFim']) Module['guiFim'](); });
    cleanup();
}

// A hidden page runs no frames; on its return the clock starts again from
// that moment, so the hidden time never reaches gui_tique.
EM_BOOL visibilidade(int, const EmscriptenVisibilityChangeEvent* v, void*) {
    if (quit) return EM_FALSE;
    if (v->hidden) {
        emscripten_pause_main_loop();
    } else {
        t1 = static_cast<int>(SDL_GetTicks());
        emscripten_resume_main_loop();
    }
    return EM_FALSE;
}
#endif

// The window and renderer go with SDL_Quit.
void cleanup() {
    for (int i = 0; i < nwavs; i++) Mix_FreeChunk(wavs[i].wav);
    Mix_Quit();
    SDL_Quit();
}

// The message goes to standard output. On Windows a game started from the
// desktop has no console and no redirected output: there the same text is
// shown in a message box as well, so the player sees why it did not start.
void falha_no_inicio(const char* msg) {
    printf(msg, SDL_GetError());
#ifdef _WIN32
    const HANDLE saida = GetStdHandle(STD_OUTPUT_HANDLE);
    if (saida == nullptr || saida == INVALID_HANDLE_VALUE) {
        static char texto[CAIXA_MAX];
        snprintf(texto, sizeof texto, msg, SDL_GetError());
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, MSG_CAIXA, texto, nullptr);
    }
#endif
}

// The triangle's rows are SDL2_gfx's filled polygon of three vertices,
// row for row: the edges in its order (last to first vertex, then first to
// second, second to third), each with its upper end first; horizontal edges
// are left out.
int arestas_de(const Sint16* vx, const Sint16* vy, Aresta* a) {
    int n = 0;
    for (int i = 0; i < 3; i++) {
        const int p = i == 0 ? 2 : i - 1, q = i;
        if (vy[p] < vy[q])
            a[n++] = {vx[p], vy[p], vx[q], vy[q]};
        else if (vy[p] > vy[q])
            a[n++] = {vx[q], vy[q], vx[p], vy[p]};
    }
    return n;
}

// ((65536 * (y - y1)) / (y2 - y1)) * (x2 - x1) + 65536 * x1 in 32-bit
// arithmetic that wraps where the products pass the int range, as the
// library's compiled code does; the division is signed, on the wrapped
// product.
Uint32 cruza(const Aresta& a, int y) {
    const Sint32 q = static_cast<Sint32>(65536u * static_cast<Uint32>(y - a.y1)) / (a.y2 - a.y1);
    return static_cast<Uint32>(q) * static_cast<Uint32>(a.x2 - a.x1) +
           65536u * static_cast<Uint32>(a.x1);
}

// Whole part plus the half bit (an arithmetic shift), then the 16-bit
// coordinate the library's line call takes.
Sint16 arredonda(Uint32 v) {
    const Sint32 s = static_cast<Sint32>(v);
    const Sint32 c = (s >> 16) + ((s & 32768) >> 15);
    return corta(static_cast<Uint32>(c));
}

#ifdef _WIN32
#define GUI_GL_CHAMADA __stdcall
#else
#define GUI_GL_CHAMADA
#endif
// glGetString is called through the pointer SDL looks up; clang's check of
// a callee's type would need the C++ sanitizer runtime in C games too.
#ifdef __clang__
#define GUI_CHAMADA_GL_SEM_CHECAGEM __attribute__((no_sanitize("function")))
#else
#define GUI_CHAMADA_GL_SEM_CHECAGEM
#endif

// Asked once the renderer exists: SDL's GL renderers, and GL's renderer
// string names the rasteriser. Other renderers (and the browser, whose
// WebGL hides it) keep the rectangles.
GUI_CHAMADA_GL_SEM_CHECAGEM int rasterizador_exato() {
#ifdef __EMSCRIPTEN__
    return 0;
#else
    SDL_RendererInfo info = {};
    if (SDL_GetRendererInfo(ren, &info) != 0 || info.name == nullptr) return 0;
    if (SDL_strcmp(info.name, "opengl") != 0 && SDL_strcmp(info.name, "opengles2") != 0) return 0;
    if (SDL_GL_GetCurrentContext() == nullptr) return 0;
    using LeTexto = const unsigned char*(GUI_GL_CHAMADA*)(unsigned int);
    const auto le = reinterpret_cast<LeTexto>(SDL_GL_GetProcAddress("glGetString"));
    if (le == nullptr) return 0;
    const char* gl = reinterpret_cast<const char*>(le(GL_NOME_RENDERER));
    if (gl == nullptr) return 0;
    for (const char* r : RASTERIZADORES_EXATOS)
        if (SDL_strncmp(gl, r, SDL_strlen(r)) == 0) return 1;
    return 0;
#endif
}

// x of the line through p and q at height y.
double na_altura(const SDL_FPoint& p, const SDL_FPoint& q, double y) {
    return p.x + (static_cast<double>(q.x) - p.x) * (y - p.y) / (static_cast<double>(q.y) - p.y);
}

// x of a side (two or three points from the top down) at height y.
double no_lado(const SDL_FPoint* l, int n, double y) {
    if (n == 3 && y > l[1].y) return na_altura(l[1], l[2], y);
    return na_altura(l[0], l[1], y);
}

// Where the line through a and b meets the line through c and d, into *p;
// 0 for parallel lines.
int encontro(const SDL_FPoint& a, const SDL_FPoint& b, const SDL_FPoint& c, const SDL_FPoint& d,
             SDL_FPoint* p) {
    const double s = (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
    const double t = (static_cast<double>(d.x) - c.x) / (static_cast<double>(d.y) - c.y);
    if (s == t) return 0;
    const double y = (c.x - a.x + s * a.y - t * c.y) / (s - t);
    *p = {static_cast<float>(a.x + s * (y - a.y)), static_cast<float>(y)};
    return 1;
}

// The triangle's sides in pixel space, where row y's centre is y + 0.5:
// the library paints column c when c + 0.5 lies right of its left edge
// line at row y and left of its right edge line plus one, so each side is
// its edge line moved down half a row (the right one also a column right),
// then sideways to the middle of the shifts that keep every row's pixel
// centres GEO_MARGEM from it (that takes the library's rounding ties out).
// The polygon is cut a quarter row above the top row's centre and below
// the bottom row's; then every row of faixas[0..n) is checked against it.
int poligono(const Sint16* vx, const Sint16* vy, int n, SDL_Vertex* v) {
    for (int i = 0; i < 3; i++)
        if (SDL_abs(vx[i]) > GEO_LIMITE || SDL_abs(vy[i]) > GEO_LIMITE) return 0;
    int o[3] = {0, 1, 2};  // top, middle, bottom
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2 - i; j++)
            if (vy[o[j]] > vy[o[j + 1]]) {
                const int t = o[j];
                o[j] = o[j + 1];
                o[j + 1] = t;
            }
    const int ax = vx[o[0]], ay = vy[o[0]], bx = vx[o[1]], by = vy[o[1]];
    const int cx = vx[o[2]], cy = vy[o[2]];
    const long long giro = static_cast<long long>(bx - ax) * (cy - ay) -
                           static_cast<long long>(cx - ax) * (by - ay);
    if (giro == 0 || cy == ay) return 0;
    // Each side from the top down; the middle vertex on the side it bends.
    const SDL_Point todos[3] = {{ax, ay}, {bx, by}, {cx, cy}};
    const SDL_Point longo[2] = {{ax, ay}, {cx, cy}};
    const SDL_Point* lados[2] = {giro < 0 ? todos : longo, giro < 0 ? longo : todos};
    SDL_FPoint l[2][3];
    int nl[2] = {};
    for (int s = 0; s < 2; s++) {
        const int m = lados[s] == todos ? 3 : 2;
        const float dx = s == 0 ? 0.0f : 1.0f;
        for (int i = 0; i < m; i++) {
            // A horizontal end of the bent side is not part of it.
            if (m == 3 && i == 0 && todos[0].y == todos[1].y) continue;
            if (m == 3 && i == 2 && todos[1].y == todos[2].y) continue;
            l[s][nl[s]++] = {static_cast<float>(lados[s][i].x) + dx,
                             static_cast<float>(lados[s][i].y) + 0.5f};
        }
        for (int i = 0; i + 1 < nl[s]; i++)
            if (SDL_fabsf(l[s][i + 1].x - l[s][i].x) >
                GEO_INCLINACAO * (l[s][i + 1].y - l[s][i].y))
                return 0;
    }
    // The shifts each row allows each side; the middle of what all allow.
    double de[2] = {-1.0, -1.0}, ate[2] = {1.0, 1.0};
    for (int k = 0; k < n; k++) {
        const double borda[2] = {faixas[k].x - 0.5, faixas[k].x + faixas[k].w - 0.5};
        for (int y = faixas[k].y; y < faixas[k].y + faixas[k].h; y++)
            for (int s = 0; s < 2; s++) {
                const double x = no_lado(l[s], nl[s], y + 0.5);
                de[s] = SDL_max(de[s], borda[s] + GEO_MARGEM - x);
                ate[s] = SDL_min(ate[s], borda[s] + 1.0 - GEO_MARGEM - x);
            }
    }
    for (int s = 0; s < 2; s++) {
        if (de[s] > ate[s]) return 0;
        const float d = static_cast<float>((de[s] + ate[s]) / 2);
        for (int i = 0; i < nl[s]; i++) l[s][i].x += d;
    }
    const float topo = static_cast<float>(ay) + 0.25f, base = static_cast<float>(cy) + 0.75f;
    SDL_FPoint te = {static_cast<float>(no_lado(l[0], nl[0], topo)), topo};
    SDL_FPoint td = {static_cast<float>(no_lado(l[1], nl[1], topo)), topo};
    SDL_FPoint be = {static_cast<float>(no_lado(l[0], nl[0], base)), base};
    SDL_FPoint bd = {static_cast<float>(no_lado(l[1], nl[1], base)), base};
    if (!(te.x < td.x && be.x < bd.x)) return 0;
    // Where the sides meet within a margin of the row past the top (or the
    // bottom), that point ends the polygon instead of the cut: no pixel
    // centre lies between the two, and the polygon has a vertex less.
    SDL_FPoint p;
    const int pico = encontro(l[0][0], l[0][1], l[1][0], l[1][1], &p) &&
                     p.y >= ay - 0.5 + GEO_MARGEM && p.y <= topo;
    if (pico) te = td = p;
    const int fundo = encontro(l[0][nl[0] - 2], l[0][nl[0] - 1], l[1][nl[1] - 2],
                               l[1][nl[1] - 1], &p) &&
                      p.y >= base && p.y <= cy + 1.5 - GEO_MARGEM;
    if (fundo) be = bd = p;
    // Clockwise on screen: top, right side down, bottom, left side up.
    SDL_FPoint e[3] = {te, be, be}, d[3] = {td, bd, bd};
    int ne = 2, nd = 2;
    if (nl[0] == 3) e[1] = l[0][1], e[2] = be, ne = 3;
    if (nl[1] == 3) d[1] = l[1][1], d[2] = bd, nd = 3;
    for (int k = 0; k < n; k++) {
        const double esq = faixas[k].x - 0.5, dir = faixas[k].x + faixas[k].w - 0.5;
        for (int y = faixas[k].y; y < faixas[k].y + faixas[k].h; y++) {
            const double xe = no_lado(e, ne, y + 0.5), xd = no_lado(d, nd, y + 0.5);
            if (xe - esq < GEO_MARGEM || esq + 1.0 - xe < GEO_MARGEM ||
                xd - dir < GEO_MARGEM || dir + 1.0 - xd < GEO_MARGEM)
                return 0;
        }
    }
    int nv = 0;
    for (int i = 0; i < nd; i++) v[nv++].position = d[i];
    for (int i = ne - 1 - fundo; i >= pico; i--) v[nv++].position = e[i];
    return nv;
}

// The rows of SDL2_gfx's filled triangle, runs of rows with the same span
// merged into one rectangle of faixas; a full faixas goes to the renderer
// and sets *lotes. No rows (all vertices on one row) gives 0.
int linhas_de(const Sint16* vx, const Sint16* vy, int* lotes) {
    Aresta a[3];
    const int na = arestas_de(vx, vy, a);
    if (na == 0) return 0;
    const int topo = SDL_min(vy[0], SDL_min(vy[1], vy[2]));
    const int base = SDL_max(vy[0], SDL_max(vy[1], vy[2]));
    int n = 0;
    for (int y = topo; y <= base; y++) {
        // A row meets exactly two edges: those it lies in from the upper
        // end down, and on the bottom row those that end there.
        Uint32 p[2] = {};
        int k = 0;
        for (int i = 0; i < na && k < 2; i++)
            if ((y >= a[i].y1 && y < a[i].y2) || (y == base && y > a[i].y1 && y <= a[i].y2))
                p[k++] = cruza(a[i], y);
        // The library sorts the two by their difference read as int.
        const int troca = static_cast<Sint32>(p[0] - p[1]) > 0;
        const int xa = arredonda(p[troca] + 1), xb = arredonda(p[1 - troca] - 1);
        const int x = SDL_min(xa, xb), w = SDL_abs(xb - xa) + 1;
        if (n > 0 && faixas[n - 1].x == x && faixas[n - 1].w == w &&
            faixas[n - 1].y + faixas[n - 1].h == y) {
            faixas[n - 1].h++;
            continue;
        }
        if (n == FAIXAS_MAX) {
            SDL_RenderFillRects(ren, faixas, n);
            n = 0;
            *lotes = 1;
        }
        faixas[n++] = {x, y, w, 1};
    }
    return n;
}

int lembra(const Sint16* vx, const Sint16* vy, SDL_Vertex* v) {
    for (int i = 0; i < nmemo; i++) {
        const Lembrado& m = memo[i];
        if (SDL_memcmp(m.vx, vx, sizeof m.vx) != 0 || SDL_memcmp(m.vy, vy, sizeof m.vy) != 0)
            continue;
        for (int k = 0; k < m.nv; k++) v[k].position = m.p[k];
        return m.nv;
    }
    return 0;
}

void guarda(const Sint16* vx, const Sint16* vy, const SDL_Vertex* v, int nv) {
    Lembrado& m = memo[memo_prox];
    SDL_memcpy(m.vx, vx, sizeof m.vx);
    SDL_memcpy(m.vy, vy, sizeof m.vy);
    m.nv = nv;
    for (int k = 0; k < nv; k++) m.p[k] = v[k].position;
    memo_prox = (memo_prox + 1) % MEMO_MAX;
    if (nmemo < MEMO_MAX) nmemo++;
}

// Column x from row y1 to row y2 (in either order, as a vertical line is
// to SDL) on side s of the centre: it widens that side's run when it lies
// next to it with the same rows.
void coluna(Colunas* c, int s, Sint16 x, Sint16 y1, Sint16 y2) {
    const int topo = SDL_min(y1, y2), alt = SDL_abs(y2 - y1) + 1;
    const int k = c->lado[s];
    if (k >= 0 && faixas[k].y == topo && faixas[k].h == alt) {
        if (s == 0 && faixas[k].x + faixas[k].w == x) {
            faixas[k].w++;
            return;
        }
        if (s == 1 && faixas[k].x - 1 == x) {
            faixas[k].x--;
            faixas[k].w++;
            return;
        }
    }
    if (c->n == FAIXAS_MAX) {
        SDL_RenderFillRects(ren, faixas, c->n);
        c->n = 0;
        c->lado[0] = c->lado[1] = -1;
    }
    c->lado[s] = c->n;
    faixas[c->n++] = {x, topo, 1, alt};
}

// The library's filled quadrants: the centre column alone for dx 0 (a
// pixel when dy is 0 too), else the columns at x + dx and x - dx, each
// from y - dy to y + dy in 16 bits.
void quadrantes(Colunas* c, Sint16 x, Sint16 y, Sint16 dx, Sint16 dy) {
    const Sint16 cima = corta(static_cast<Uint32>(y - dy));
    const Sint16 baixo = corta(static_cast<Uint32>(y + dy));
    if (dx == 0) {
        coluna(c, 0, x, cima, baixo);
        return;
    }
    coluna(c, 0, corta(static_cast<Uint32>(x + dx)), cima, baixo);
    coluna(c, 1, corta(static_cast<Uint32>(x - dx)), cima, baixo);
}

// SDL2_gfx's filled ellipse, step for step: its midpoint algorithm on the
// scaled radii in 32-bit arithmetic that wraps where the library's
// products pass the int range, as its compiled code does; a column each
// time the step reaches a new screen column, and in the steep part the
// row above the last one drawn. The columns go to the renderer from
// faixas, runs of neighbours with the same rows merged. rx and ry are not
// negative, and neither is 0.
void colunas_elipse(Sint16 x, Sint16 y, Sint16 rx, Sint16 ry) {
    Colunas c = {0, {-1, -1}};
    const int amplia = rx >= ELIPSE_GRANDE || ry >= ELIPSE_GRANDE ? ELIPSE_AMPLIA / 4
                       : rx >= ELIPSE_MEDIA || ry >= ELIPSE_MEDIA ? ELIPSE_AMPLIA / 2
                                                                   : ELIPSE_AMPLIA;
    Sint32 velhoX = 0, velhoY = ry, telaX = 0;
    quadrantes(&c, x, y, 0, ry);
    const Uint32 rxi = static_cast<Uint32>(rx * amplia), ryi = static_cast<Uint32>(ry * amplia);
    const Uint32 rx2 = rxi * rxi, rx22 = rx2 + rx2, ry2 = ryi * ryi, ry22 = ry2 + ry2;
    Sint32 passoX = 0, passoY = static_cast<Sint32>(ryi);
    Uint32 incX = 0, incY = rx22 * ryi;
    // The flat part: a column per new screen column. The library's code
    // takes its first step before the test, whose products it takes for
    // not negative: a product that wraps still makes that step.
    Uint32 erro = ry2 - rx2 * ryi + static_cast<Uint32>(static_cast<Sint32>(rx2) / 4);
    do {
        passoX++;
        incX += ry22;
        erro += incX + ry2;
        if (static_cast<Sint32>(erro) >= 0) {
            passoY--;
            incY -= rx22;
            erro -= incY;
        }
        telaX = passoX / amplia;
        const Sint32 telaY = passoY / amplia;
        if (telaX != velhoX) {
            quadrantes(&c, x, y, corta(static_cast<Uint32>(telaX)),
                       corta(static_cast<Uint32>(telaY)));
            velhoX = telaX;
            velhoY = telaY;
        }
    } while (static_cast<Sint32>(incX) <= static_cast<Sint32>(incY));
    // The steep part.
    if (passoY > 0) {
        const Uint32 cx = static_cast<Uint32>(passoX), cy = static_cast<Uint32>(passoY - 1);
        erro = ry2 * cx * (cx + 1) + static_cast<Uint32>(static_cast<Sint32>(ry2 + 3) / 4) +
               rx2 * cy * cy - rx2 * ry2;
        while (passoY > 0) {
            passoY--;
            incY -= rx22;
            erro += rx2;
            erro -= incY;
            if (static_cast<Sint32>(erro) <= 0) {
                passoX++;
                incX += ry22;
                erro += incX;
            }
            telaX = passoX / amplia;
            const Sint32 telaY = passoY / amplia;
            if (telaX != velhoX) {
                if (velhoY - 1 >= telaY)
                    quadrantes(&c, x, y, corta(static_cast<Uint32>(telaX)),
                               corta(static_cast<Uint32>(velhoY - 1)));
                velhoX = telaX;
                velhoY = telaY;
            }
        }
    }
    if (c.n > 0) SDL_RenderFillRects(ren, faixas, c.n);
}

// Cell by cell, stopping at a cell that fails as stringRGBA does. Kept out
// of line so that tela_texto's usual path stays as light as stringRGBA.
[[gnu::noinline]] void texto_cortado(Sint16 x, Sint16 y, String txt, size_t n,
                                     Uint8 r, Uint8 g, Uint8 b) {
    for (size_t k = 0; k < n; k++)
        if (characterRGBA(ren, static_cast<Sint16>(x + static_cast<int>(FONTE_L * k)), y, txt[k],
                          r, g, b, 255) != 0)
            return;
}

}  // namespace

/* ---- Drawing calls ----------------------------------------------------- */

void tela_ret(int x, int y, int larg, int alt, double r, double g, double b) {
    const Uint32 ux = static_cast<Uint32>(x), uy = static_cast<Uint32>(y);
    boxRGBA(ren, corta(ux), corta(uy), corta(ux + static_cast<Uint32>(larg)),
            corta(uy + static_cast<Uint32>(alt)), canal(r), canal(g), canal(b), 255);
}

// The pixels and the renderer settings of SDL2_gfx's filledEllipseRGBA,
// which draws each column as its own line: here the same columns, runs of
// neighbours with the same rows merged into rectangles, go to the renderer
// together. A vertical line is a one-column rectangle to SDL, and the
// colour is opaque, so the pixels are the same on every renderer. A
// negative radius draws nothing and leaves the settings alone; a zero
// radius makes the ellipse the library's one line or pixel.
void tela_elipse(int x, int y, int rx, int ry, double r, double g, double b) {
    const Sint16 cx = corta(x), cy = corta(y), rx16 = corta(rx), ry16 = corta(ry);
    if (rx16 < 0 || ry16 < 0) return;
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(ren, canal(r), canal(g), canal(b), 255);
    if (rx16 == 0 || ry16 == 0) {
        const int x1 = corta(static_cast<Uint32>(cx - rx16));
        const int x2 = corta(static_cast<Uint32>(cx + rx16));
        const int y1 = corta(static_cast<Uint32>(cy - ry16));
        const int y2 = corta(static_cast<Uint32>(cy + ry16));
        const SDL_Rect linha = {SDL_min(x1, x2), SDL_min(y1, y2), SDL_abs(x2 - x1) + 1,
                                SDL_abs(y2 - y1) + 1};
        SDL_RenderFillRect(ren, &linha);
        return;
    }
    colunas_elipse(cx, cy, rx16, ry16);
}

void tela_circ(int x, int y, int raio, double r, double g, double b) {
    tela_elipse(x, y, raio, raio, r, g, b);
}

// The pixels and the renderer settings of SDL2_gfx's filledTrigonRGBA,
// which draws each row as its own line: here each row's span is worked out
// with the library's arithmetic, runs of rows with the same span become one
// rectangle, and the rectangles go to the renderer together. A horizontal
// line is a one-row rectangle to SDL, so the pixels are the same on every
// renderer. Where poligono proves a polygon covers exactly those rows, on a
// rasteriser listed as exact, the polygon goes instead. The settings are
// made even when no row has a span.
void tela_triang(int x1, int y1, int x2, int y2, int x3, int y3,
                 double r, double g, double b) {
    const Sint16 vx[3] = {corta(x1), corta(x2), corta(x3)};
    const Sint16 vy[3] = {corta(y1), corta(y2), corta(y3)};
    const SDL_Color cor = {canal(r), canal(g), canal(b), 255};
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(ren, cor.r, cor.g, cor.b, cor.a);
    SDL_Vertex v[GEO_VERTICES];
    int nv = geometria == 1 ? lembra(vx, vy, v) : 0;
    if (nv == 0) {
        int lotes = 0;
        const int n = linhas_de(vx, vy, &lotes);
        if (n == 0) return;
        if (geometria < 0 && ren != nullptr) geometria = rasterizador_exato();
        nv = geometria == 1 && !lotes ? poligono(vx, vy, n, v) : 0;
        if (nv == 0) {
            SDL_RenderFillRects(ren, faixas, n);
            return;
        }
        guarda(vx, vy, v, nv);
    }
    // A fan from the first vertex; the polygon is convex.
    int ind[3 * (GEO_VERTICES - 2)];
    for (int i = 0; i < nv; i++) {
        v[i].color = cor;
        v[i].tex_coord = {0.0f, 0.0f};
    }
    for (int i = 0; i + 2 < nv; i++) {
        ind[3 * i] = 0;
        ind[3 * i + 1] = i + 1;
        ind[3 * i + 2] = i + 2;
    }
    SDL_RenderGeometry(ren, nullptr, v, nv, ind, 3 * (nv - 2));
}

// Text that ends before the pen's last x goes to stringRGBA whole; longer
// text is cut there (beyond any window's right edge).
void tela_texto(int x, int y, String txt, double r, double g, double b) {
    if (txt == nullptr) return;
    const Sint16 px = corta(x), py = corta(y);
    const size_t cabem = static_cast<size_t>((PENA_MAX - px) / static_cast<int>(FONTE_L) + 1);
    size_t n = 0;
    while (n < cabem && txt[n] != '\0') n++;
    if (n == cabem)
        texto_cortado(px, py, txt, n, canal(r), canal(g), canal(b));
    else
        stringRGBA(ren, px, py, txt, canal(r), canal(g), canal(b), 255);
}

void tela_letra(int x, int y, char c, double r, double g, double b) {
    characterRGBA(ren, corta(x), corta(y), c, canal(r), canal(g), canal(b), 255);
}

/* ---- Sound ------------------------------------------------------------- */

// Look up by address, refuse when full, load, remember, play. The lookup
// comes first so cached sounds play on a full cache, and the full test
// before the load so a full cache never opens a file.
void som_tocar(String arqwav) {
    if (arqwav == nullptr) return;
    Mix_Chunk* wav = nullptr;
    for (int i = 0; i < nwavs && wav == nullptr; i++)
        if (wavs[i].arq == arqwav) wav = wavs[i].wav;
    if (wav == nullptr) {
        if (nwavs == MAX_WAVS) {
            puts(MSG_SOM_CHEIO);
            return;
        }
        wav = carrega(arqwav);
        if (wav == nullptr) {
            printf(MSG_SOM_FALHA, SDL_GetError());
            return;
        }
        wavs[nwavs].arq = arqwav;
        wavs[nwavs].wav = wav;
        nwavs++;
    }
    Mix_PlayChannelTimed(-1, wav, 0, -1);
}

/* ---- Ending ------------------------------------------------------------ */

void gui_quit() {
    quit = 1;
}

/* ---- Program entry ----------------------------------------------------- */

// SDL.h renames this to SDL_main on platforms where SDL has entry glue.
int main(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    String titulo = nullptr;
    int largura = 0, altura = 0;
    SDL_Rect r = {};

    if (SDL_Init(SUBSISTEMAS) != 0) {
        falha_no_inicio(MSG_INIT);
        return 1;
    }
    if (sem_tela()) {
        falha_no_inicio(MSG_INIT);
        SDL_Quit();
        return 1;
    }
    if (Mix_OpenAudio(AUDIO_FREQ, AUDIO_FORMATO, AUDIO_CANAIS, AUDIO_BLOCO) < 0) {
        falha_no_inicio(MSG_MIXER);
        SDL_Quit();
        return 1;
    }
    if (SDL_GetDisplayBounds(0, &r) != 0) {
        falha_no_inicio(MSG_TELA);
        cleanup();
        return 1;
    }
    gui_init(&titulo, &largura, &altura);
    SDL_Window* win = SDL_CreateWindow(titulo, centro(r.w, largura), centro(r.h, altura),
                                       largura, altura, SDL_WINDOW_SHOWN);
    if (win == nullptr) {
        falha_no_inicio(MSG_JANELA);
        cleanup();
        return 1;
    }
    ren = SDL_CreateRenderer(win, RENDER_DRIVER, RENDER_FLAGS);
    if (ren == nullptr) {
        falha_no_inicio(MSG_RENDER);
        cleanup();
        return 1;
    }
    gfxPrimitivesSetFont(font24x39, FONTE_L, FONTE_A);
    t1 = static_cast<int>(SDL_GetTicks());

#ifdef __EMSCRIPTEN__
    // The browser owns the loop: a frame per display refresh, no pause,
    // none at all while the page is hidden.
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilidade);
    emscripten_set_main_loop(quadro_navegador, 0, 1);
#else
    while (!quit) {
        quadro();
        SDL_Delay(PAUSA_MS);
    }
#endif
    cleanup();
    return 0;
}
