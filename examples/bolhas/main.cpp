/*
 * main.cpp -- Bolhas: pop the bubbles before they get away.
 *
 * Bubbles rise from the bottom. A left click pops the bubble under the
 * pointer (the smaller, the more points); a double click sets off a bomb
 * that pops all bubbles around it (one more bomb every 25 points). Dragging
 * with the right button slides the needles along the top edge: a bubble
 * that rises into them pops, one that gets past costs a life. Popping the
 * big bubble in the middle starts a game; it comes back when the five
 * lives are gone. Releasing Escape ends the program.
 *
 * With a game controller: the left stick or the D-pad moves a cross-hair,
 * A pops the bubble under it, X sets off a bomb there, and the shoulder
 * buttons slide the needles. The cross-hair shows once the pad is used.
 *
 * The sounds pop.wav and boom.wav are opened from the working directory;
 * the build writes them beside the program, so run it from there.
 */
#include <gui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

/* ---- Constants --------------------------------------------------------- */

constexpr int LARGURA = 640, ALTURA = 480;  // window, pixels

constexpr int NBOLHAS = 32;                         // bubbles at once, at most
constexpr int BOLHA_RMIN = 14, BOLHA_RVARIA = 22;     // radius: MIN up to MIN + VARIA pixels
constexpr double BOLHA_VMIN = 45, BOLHA_VVARIA = 55;  // rising speed, alike, pixels/s,
constexpr double BOLHA_VPONTO = 1.5;                // plus this per point scored
constexpr double NASCE_S = 0.9;                     // seconds between bubbles at first,
constexpr double NASCE_PONTOS = 40;                 // halved at this score
constexpr int INICIO_R = 60;                        // the start bubble, pixels

constexpr double POP_S = 0.3;      // a pop's droplets shown, seconds
constexpr int GOTAS = 8, GOTA_R = 3;  // droplets per pop; their radius, pixels
constexpr double GOTA_V = 150;     // droplets' speed, pixels/s

constexpr int AGULHA_L = 120, AGULHA_A = 6;    // needle bar's width and thickness, pixels
constexpr int ESPINHO_L = 12, ESPINHO_A = 10;  // one needle's width and length, pixels

constexpr int VIDAS = 5, BOMBAS = 3;  // lives and bombs of a new game
constexpr int BOMBAS_MAX = 5;         // bombs held at most
constexpr int BOMBA_PONTOS = 25;    // points for one more bomb
constexpr int BOMBA_RAIO = 110;     // blast, pixels
constexpr double EXPLOSAO_S = 0.4;  // blast shown, seconds

constexpr int LETRA_L = 24, LETRA_A = 39;           // font cell, pixels
constexpr int PLACAR_Y = ALTURA - LETRA_A / 2 - 4;  // middle of the score line, pixels
constexpr int ICONE_R = 7, ICONE_PASSO = 20;        // bombs and lives: radius, spacing

constexpr double MIRA_V = 360;    // cross-hair's speed, pixels/s
constexpr int MIRA_L = 10;        // its arms' length, pixels
constexpr double AGULHA_V = 480;  // needles' speed by the pad, pixels/s

constexpr double PI = 3.14159265358979323846;
constexpr String SOM_POP = "pop.wav", SOM_BOOM = "boom.wav";  // in the working directory

/* ---- Module state ------------------------------------------------------ */

int tem_bolha[NBOLHAS] = {};                          // slot in use
double bolha_x[NBOLHAS] = {}, bolha_y[NBOLHAS] = {};  // centre, pixels
double bolha_v[NBOLHAS] = {};                         // rising speed, pixels/s
int bolha_r[NBOLHAS] = {};
double bolha_pop[NBOLHAS] = {};  // seconds left of its pop; 0 while whole

double explosao_x = 0, explosao_y = 0, explosao_t = 0;  // blast shown: centre, seconds left
int agulha_x = LARGURA / 2;  // middle of the needle bar, pixels
int jogando = 0;             // a game is on; else the start bubble waits in slot 0
int pontos = 0, vidas = 0, bombas = 0, proxima_bomba = 0;
double nasce_t = 0;  // seconds to the next bubble

// The first game controller: the cross-hair (shown once the pad is used)
// and the directions it and the needles are held in.
double mira_x = LARGURA / 2, mira_y = ALTURA / 2;
int mira_visivel = 0;
int mira_esq = 0, mira_dir = 0, mira_cima = 0, mira_baixo = 0;
int agulha_esq = 0, agulha_dir = 0;
double agulha_f = agulha_x;  // the needles' place while the pad slides them, pixels

/* ---- Private helpers --------------------------------------------------- */

double sorteia(double min, double varia) {
    return min + varia * std::rand() / RAND_MAX;
}

int inteira(int i) {
    return tem_bolha[i] && bolha_pop[i] <= 0;
}

int acerta(int i, double x, double y, double folga) {
    const double dx = x - bolha_x[i], dy = y - bolha_y[i], r = bolha_r[i] + folga;
    return inteira(i) && dx * dx + dy * dy <= r * r;
}

void poe_bolha(int i, double x, double y, int r, double v) {
    tem_bolha[i] = 1;
    bolha_x[i] = x;
    bolha_y[i] = y;
    bolha_r[i] = r;
    bolha_v[i] = v;
    bolha_pop[i] = 0;
}

// Between games only the start bubble is left.
void termina() {
    jogando = 0;
    for (int i = 0; i < NBOLHAS; i++) tem_bolha[i] = 0;
    poe_bolha(0, LARGURA / 2, ALTURA / 2, INICIO_R, 0);
}

void nasce_bolha() {
    for (int i = 0; i < NBOLHAS; i++)
        if (!tem_bolha[i]) {
            // One draw after the other: the order in which a call's
            // arguments are evaluated differs between compilers.
            const int r = static_cast<int>(sorteia(BOLHA_RMIN, BOLHA_RVARIA));
            const double x = sorteia(r, LARGURA - 2 * r);
            const double v = sorteia(BOLHA_VMIN, BOLHA_VVARIA) + BOLHA_VPONTO * pontos;
            poe_bolha(i, x, ALTURA + r, r, v);
            return;
        }
}

// Small bubbles score 3, big ones 1. The start bubble starts a new game.
void estoura(int i) {
    bolha_pop[i] = POP_S;
    if (!jogando) {
        jogando = 1;
        pontos = 0;
        vidas = VIDAS;
        bombas = BOMBAS;
        proxima_bomba = BOMBA_PONTOS;
        nasce_t = 0;
        return;
    }
    pontos += 1 + (BOLHA_RMIN + BOLHA_RVARIA - bolha_r[i]) / 10;
    if (pontos >= proxima_bomba) {
        if (bombas < BOMBAS_MAX) bombas++;
        proxima_bomba += BOMBA_PONTOS;
    }
}

// Only the bubble drawn on top pops.
void clique(int x, int y) {
    for (int i = NBOLHAS - 1; i >= 0; i--)
        if (acerta(i, x, y, 0)) {
            estoura(i);
            som_tocar(SOM_POP);
            return;
        }
}

void explode(int x, int y) {
    if (!jogando || bombas == 0) return;
    bombas--;
    explosao_x = x;
    explosao_y = y;
    explosao_t = EXPLOSAO_S;
    som_tocar(SOM_BOOM);
    for (int i = 0; i < NBOLHAS; i++)
        if (acerta(i, x, y, BOMBA_RAIO)) estoura(i);
}

// A bubble whose top reaches the needles pops; one wholly past the top edge
// is lost, and with the last life the game ends.
void move_bolhas(double dt) {
    for (int i = 0; i < NBOLHAS && jogando; i++) {
        if (!inteira(i)) continue;
        bolha_y[i] -= bolha_v[i] * dt;
        if (bolha_y[i] - bolha_r[i] <= AGULHA_A + ESPINHO_A &&
            std::fabs(bolha_x[i] - agulha_x) <= AGULHA_L / 2 + bolha_r[i] / 2) {
            estoura(i);
            som_tocar(SOM_POP);
        } else if (bolha_y[i] + bolha_r[i] < 0) {
            tem_bolha[i] = 0;
            if (--vidas == 0) termina();
        }
    }
}

// A whole bubble: rim, darker inside, highlight. A popping one: droplets
// flying out from where its rim was.
void desenha_bolha(int i) {
    const int x = static_cast<int>(bolha_x[i]), y = static_cast<int>(bolha_y[i]), r = bolha_r[i];
    if (bolha_pop[i] <= 0) {
        tela_circ(x, y, r, 0.55, 0.85, 1.0);
        tela_circ(x, y, r - 3, 0.1, 0.35, 0.6);
        tela_elipse(x - r / 3, y - r / 3, r / 4, r / 6, 0.9, 0.95, 1.0);
        return;
    }
    const double d = r + GOTA_V * (POP_S - bolha_pop[i]);
    for (int g = 0; g < GOTAS; g++)
        tela_circ(x + static_cast<int>(d * std::cos(2 * PI * g / GOTAS)),
                  y + static_cast<int>(d * std::sin(2 * PI * g / GOTAS)), GOTA_R, 0.8, 0.95, 1.0);
}

// The score, one tela_letra per digit.
void desenha_pontos(int x, int y) {
    char digitos[12];
    int k = 0, n = pontos;
    do {
        digitos[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0) {
        tela_letra(x, y, digitos[--k], 1, 1, 1);
        x += LETRA_L;
    }
}

// Needles along the top; score, bombs and lives along the bottom.
void desenha_placar() {
    const int x0 = agulha_x - AGULHA_L / 2;
    tela_ret(x0, 0, AGULHA_L, AGULHA_A, 0.7, 0.7, 0.75);
    for (int x = x0; x < x0 + AGULHA_L; x += ESPINHO_L)
        tela_triang(x, AGULHA_A, x + ESPINHO_L, AGULHA_A, x + ESPINHO_L / 2,
                    AGULHA_A + ESPINHO_A, 0.7, 0.7, 0.75);
    desenha_pontos(8, PLACAR_Y - LETRA_A / 2);
    for (int i = 0; i < bombas; i++)
        tela_circ(LARGURA / 2 + (2 * i + 1 - BOMBAS_MAX) * ICONE_PASSO / 2, PLACAR_Y, ICONE_R,
                  0.5, 0.5, 0.55);
    for (int i = 0; i < vidas; i++)
        tela_circ(LARGURA - ICONE_PASSO * (i + 1), PLACAR_Y, ICONE_R, 0.9, 0.2, 0.3);
}

}  // namespace

/* ---- Callbacks --------------------------------------------------------- */

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "Bolhas";
    *largura = LARGURA;
    *altura = ALTURA;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    termina();
}

// The pad's names are those of gui.h; a key with no pad's name is ignored.
void gui_tecla(String tecla, int soltou) {
    if (soltou && std::strcmp(tecla, "Escape") == 0) gui_quit();
    if (std::strncmp(tecla, "Pad ", 4) != 0) return;
    const char* nome = tecla + 4;
    const int segura = !soltou;
    mira_visivel = 1;
    if (std::strcmp(nome, "Left") == 0) mira_esq = segura;
    else if (std::strcmp(nome, "Right") == 0) mira_dir = segura;
    else if (std::strcmp(nome, "Up") == 0) mira_cima = segura;
    else if (std::strcmp(nome, "Down") == 0) mira_baixo = segura;
    else if (std::strcmp(nome, "LeftShoulder") == 0) agulha_esq = segura;
    else if (std::strcmp(nome, "RightShoulder") == 0) agulha_dir = segura;
    else if (soltou && std::strcmp(nome, "A") == 0)
        clique(static_cast<int>(mira_x), static_cast<int>(mira_y));
    else if (soltou && std::strcmp(nome, "X") == 0)
        explode(static_cast<int>(mira_x), static_cast<int>(mira_y));
}

// The right button, pressed or dragged, moves the needles; a left release
// is a click, and the one that completes a double click a bomb.
void gui_mouse(int x, int y, int botao, int soltou) {
    if (botao == 1)
        agulha_x = std::min(std::max(x, AGULHA_L / 2), LARGURA - AGULHA_L / 2);
    else if (soltou == 2)
        explode(x, y);
    else if (soltou > 0)
        clique(x, y);
}

// Pops run out and the pad aims even between games; bubbles rise only
// during one.
void gui_tique(double dt) {
    mira_x = std::min(std::max(mira_x + (mira_dir - mira_esq) * MIRA_V * dt, 0.0), LARGURA - 1.0);
    mira_y = std::min(std::max(mira_y + (mira_baixo - mira_cima) * MIRA_V * dt, 0.0), ALTURA - 1.0);
    if (agulha_dir == agulha_esq) {
        agulha_f = agulha_x;
    } else {
        agulha_f += (agulha_dir - agulha_esq) * AGULHA_V * dt;
        agulha_f = std::min(std::max(agulha_f, AGULHA_L / 2.0), LARGURA - AGULHA_L / 2.0);
        agulha_x = static_cast<int>(agulha_f);
    }
    for (int i = 0; i < NBOLHAS; i++)
        if (tem_bolha[i] && bolha_pop[i] > 0) {
            bolha_pop[i] -= dt;
            if (bolha_pop[i] <= 0) tem_bolha[i] = 0;
        }
    explosao_t -= dt;
    if (!jogando) return;
    nasce_t -= dt;
    if (nasce_t <= 0) {
        nasce_bolha();
        nasce_t = NASCE_S * NASCE_PONTOS / (NASCE_PONTOS + pontos);
    }
    move_bolhas(dt);
}

// Bubbles, then the blast, then the needles and the score over them.
void gui_desenhar() {
    for (int i = 0; i < NBOLHAS; i++)
        if (tem_bolha[i]) desenha_bolha(i);
    if (!jogando) tela_texto(LARGURA / 2 - 3 * LETRA_L, ALTURA / 4, "BOLHAS", 1, 1, 1);
    if (explosao_t > 0) {
        const int r = static_cast<int>(BOMBA_RAIO * (1 - explosao_t / EXPLOSAO_S));
        const int x = static_cast<int>(explosao_x), y = static_cast<int>(explosao_y);
        tela_circ(x, y, r, 1.0, 0.55, 0.1);
        tela_circ(x, y, r / 2, 1.0, 0.9, 0.3);
    }
    desenha_placar();
    if (mira_visivel) {
        const int x = static_cast<int>(mira_x), y = static_cast<int>(mira_y);
        tela_ret(x - MIRA_L, y, 2 * MIRA_L, 0, 1, 1, 1);
        tela_ret(x, y - MIRA_L, 0, 2 * MIRA_L, 1, 1, 1);
    }
}
