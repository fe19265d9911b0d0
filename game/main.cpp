/*
 * main.cpp -- Skyrazer: a helicopter over twenty buildings.
 *
 * The helicopter crosses the window left to right and comes back at the
 * left edge 20 pixels lower after each pass. Releasing Space (or a game
 * controller's A button) drops a bomb;
 * a bomb that strikes a building knocks three blocks off it and scores
 * three. The game ends when the helicopter touches a building or the
 * ground, and the final scene stays until the window is closed.
 *
 * Only the five callbacks are public; the state and rules are private.
 */
#include <gui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/* ---- Constants --------------------------------------------------------- */

constexpr int LARGURA = 800;  // window width, pixels
constexpr int ALTURA = 600;   // window height, pixels; y 600 is the ground

constexpr int HELI_VX = 800;  // helicopter's speed to the right, pixels/s
constexpr int HELI_L = 30;    // helicopter's width, pixels
constexpr int HELI_A = 20;    // helicopter's height, pixels
constexpr int HELI_X0 = 0;    // helicopter's start, pixels
constexpr int HELI_Y0 = 100;
constexpr int HELI_DESCE = 20;  // descent at each wrap, pixels

constexpr int BOMBA_VY = 300;  // bomb's falling speed, pixels/s
constexpr int BOMBA_L = 5;     // bomb's width, pixels
constexpr int BOMBA_A = 10;    // bomb's height, pixels

constexpr int BLOCO_L = 30;   // width of a block and of every building, pixels
constexpr int BLOCO_A = 30;   // height of a block, pixels
constexpr int NPREDIOS = 20;  // number of buildings
constexpr int PREDIO_X0 = 100;  // left edge of building 0, pixels
constexpr int PREDIO_MIN = 2;   // starting height: 2 + rand_int(4) blocks
constexpr int PREDIO_VARIA = 4;
constexpr int PREDIO_DANO = 3;  // blocks a hit knocks off
constexpr int PONTOS = 3;       // points per hit

constexpr int RAND_15 = 32767;  // draws are brought down to 0 .. 32767

constexpr int GAME_OVER_X = 300;  // "GAME OVER" and score positions, pixels
constexpr int GAME_OVER_Y = 250;
constexpr int SCORE_X = 750;
constexpr int SCORE_Y = 10;

/* ---- Module state ------------------------------------------------------ */

double heli_x = 0;  // helicopter's left and top edges, pixels
double heli_y = 0;
double bomba_x = 0;  // falling bomb's left and top edges, pixels
double bomba_y = 0;
int tem_bomba = 0;  // a bomb is falling
int score = 0;
int game_over = 0;  // once set, never cleared

int predio_x[NPREDIOS] = {};     // left edge, pixels
int predio_alt[NPREDIOS] = {};   // height in blocks; falls to 0 and below
double predio_r[NPREDIOS] = {};  // colour, 0 .. 1
double predio_g[NPREDIOS] = {};
double predio_b[NPREDIOS] = {};
int predio_telha[NPREDIOS] = {};  // has a roof (never hit yet)

/* ---- Private helpers --------------------------------------------------- */

int sorteia();                  // one draw from rand, in 0 .. 32767
int rand_int(int max);          // a whole number from 0 to max
int predio_y(int i);            // y of building i's top
int testa_colisao(double x, double y, double xr, double l, double yr);
void move_heli(double dt);      // fly right; wrap once and descend
void colisao_heli();            // bottom-right corner vs buildings and ground
void move_bomba(double dt);     // fall; gone past the ground
void colisao_bomba();           // bottom corners vs every building

// rand's range may be wider than 15 bits; the low 15 are kept.
int sorteia() {
    return std::rand() & RAND_15;
}

int rand_int(int max) {
    return static_cast<int>(std::round(static_cast<double>(sorteia()) / RAND_15 * max));
}

int predio_y(int i) {
    return ALTURA - BLOCO_A * predio_alt[i];
}

// The column from (xr, yr) down without limit, closed left and top, open right.
int testa_colisao(double x, double y, double xr, double l, double yr) {
    return x >= xr && x < xr + l && y >= yr;
}

void move_heli(double dt) {
    heli_x += HELI_VX * dt;
    if (heli_x > LARGURA) {
        heli_x = -HELI_L;
        heli_y += HELI_DESCE;
    }
}

void colisao_heli() {
    for (int i = 0; i < NPREDIOS; i++)
        if (testa_colisao(heli_x + HELI_L, heli_y + HELI_A, predio_x[i], BLOCO_L, predio_y(i)))
            game_over = 1;
    if (heli_y > ALTURA - HELI_A) game_over = 1;
}

void move_bomba(double dt) {
    bomba_y += BOMBA_VY * dt;
    if (bomba_y > ALTURA - BOMBA_A) tem_bomba = 0;
}

// One bomb can hit two neighbours in the same tick, one under each corner.
void colisao_bomba() {
    for (int i = 0; i < NPREDIOS; i++) {
        const double yr = predio_y(i);
        if (testa_colisao(bomba_x + BOMBA_L, bomba_y + BOMBA_A, predio_x[i], BLOCO_L, yr) ||
            testa_colisao(bomba_x, bomba_y + BOMBA_A, predio_x[i], BLOCO_L, yr)) {
            tem_bomba = 0;
            predio_alt[i] -= PREDIO_DANO;
            predio_telha[i] = 0;
            score += PONTOS;
        }
    }
}

}  // namespace

/* ---- Callbacks --------------------------------------------------------- */

// Five draws per building: red, green, blue, roof, height.
void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "Skyrazer";
    *largura = LARGURA;
    *altura = ALTURA;
    heli_x = HELI_X0;
    heli_y = HELI_Y0;
    tem_bomba = 0;
    for (int i = 0; i < NPREDIOS; i++) {
        predio_x[i] = PREDIO_X0 + BLOCO_L * i;
        predio_r[i] = static_cast<double>(sorteia()) / RAND_15;
        predio_g[i] = static_cast<double>(sorteia()) / RAND_15;
        predio_b[i] = static_cast<double>(sorteia()) / RAND_15;
        predio_telha[i] = sorteia() % 2 == 0;
        predio_alt[i] = PREDIO_MIN + rand_int(PREDIO_VARIA);
    }
}

// Only the release of a plain Space, or of the first pad's A, drops a
// bomb, and only one at a time.
void gui_tecla(String tecla, int soltou) {
    const int bomba = std::strcmp(tecla, "Space") == 0 || std::strcmp(tecla, "Pad A") == 0;
    if (game_over || !bomba || !soltou || tem_bomba) return;
    tem_bomba = 1;
    bomba_x = heli_x + HELI_L / 2 - BOMBA_L / 2;
    bomba_y = heli_y + HELI_A - BOMBA_A;
}

void gui_mouse(int, int, int, int) {}

void gui_tique(double dt) {
    if (game_over) return;
    move_heli(dt);
    colisao_heli();
    if (tem_bomba) {
        move_bomba(dt);
        colisao_bomba();
    }
}

// Bomb, helicopter, texts, then the buildings over them all.
void gui_desenhar() {
    if (tem_bomba)
        tela_ret(static_cast<int>(bomba_x), static_cast<int>(bomba_y), BOMBA_L, BOMBA_A, 1, 1, 1);
    tela_ret(static_cast<int>(heli_x), static_cast<int>(heli_y), HELI_L, HELI_A, 1, 0, 0);
    if (game_over) tela_texto(GAME_OVER_X, GAME_OVER_Y, "GAME OVER", 1, 1, 1);
    if (score != 0) {
        char txt[16];
        std::snprintf(txt, sizeof txt, "%d", score);
        tela_texto(SCORE_X, SCORE_Y, txt, 1, 1, 1);
    }
    for (int i = 0; i < NPREDIOS; i++) {
        const int x = predio_x[i];
        const int altura = BLOCO_A * predio_alt[i];
        if (predio_telha[i]) {
            tela_triang(x + BLOCO_L / 2, ALTURA - altura, x, ALTURA + BLOCO_A - altura,
                        x + BLOCO_L, ALTURA + BLOCO_A - altura,
                        predio_r[i], predio_g[i], predio_b[i]);
            tela_ret(x, ALTURA + BLOCO_A - altura, BLOCO_L, altura - BLOCO_A,
                     predio_r[i], predio_g[i], predio_b[i]);
        } else {
            tela_ret(x, ALTURA - altura, BLOCO_L, altura, predio_r[i], predio_g[i], predio_b[i]);
        }
    }
}
