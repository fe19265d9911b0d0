// Fuzz target: Skyrazer's rules under any sequence of key events, mouse
// events and ticks. The game's source is compiled into this file (its
// callbacks renamed skyrazer_*), so its private state is read directly;
// the tela_* calls are stubs that record the picture, which is checked
// against that state after every step.
//
// Input: a seed for rand (the city), then steps. A step is a key event
// (a name from a table or raw bytes, down or up), a mouse event, a tick
// with dt from 0 to 10 s, or a run of equal ticks.
#include "../game/jogo_embutido.h"

#include <fuzzer/FuzzedDataProvider.h>

#include "confere.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/* ---- The recorded picture ---------------------------------------------- */

enum class Forma { ret, triang, texto };

struct Chamada {
    Forma forma;
    std::array<int, 6> v;  // coordinates and sizes, in argument order
    double r, g, b;
    std::string txt;
    bool operator==(const Chamada& o) const {
        return forma == o.forma && v == o.v && txt == o.txt &&
               // The same colour bits: a NaN colour must compare equal to itself.
               std::memcmp(&r, &o.r, sizeof r) == 0 && std::memcmp(&g, &o.g, sizeof g) == 0 &&
               std::memcmp(&b, &o.b, sizeof b) == 0;
    }
};

std::vector<Chamada> quadro;

/* ---- A copy of the state, for comparing one step with the next --------- */

struct Estado {
    double hx, hy, bx, by;
    int bomba, pontos, fim;
    std::array<int, NPREDIOS> alt, telha;
};

Estado le_estado() {
    Estado s{heli_x, heli_y, bomba_x, bomba_y, tem_bomba, score, game_over, {}, {}};
    for (int i = 0; i < NPREDIOS; i++) {
        s.alt[i] = predio_alt[i];
        s.telha[i] = predio_telha[i];
    }
    return s;
}

bool mesmo(const Estado& a, const Estado& b) {
    return a.hx == b.hx && a.hy == b.hy && a.bomba == b.bomba && a.pontos == b.pontos &&
           a.fim == b.fim && a.alt == b.alt && a.telha == b.telha &&
           (!a.bomba || (a.bx == b.bx && a.by == b.by));
}

// Most hits a building of n blocks can take while every tick is under
// 0.1 s: it can be hit only while its top is at the ground or above.
int max_acertos(int n) {
    int k = 0;
    while (n >= 0) {
        n -= PREDIO_DANO;
        k++;
    }
    return k;
}

/* ---- Checks ------------------------------------------------------------- */

// What every state must satisfy, on its own.
void confere_estado(const Estado& s, const std::array<int, NPREDIOS>& alt0, bool curtos) {
    CONFERE(s.pontos % PONTOS == 0);
    CONFERE(s.bomba == 0 || s.bomba == 1);
    CONFERE(s.fim == 0 || s.fim == 1);
    CONFERE(s.hx >= -HELI_L && s.hx <= LARGURA);
    // Level flight: pass k at 100 + 20k, never a pass past the one that
    // reaches the ground, and that one ends the game.
    const double k = (s.hy - HELI_Y0) / HELI_DESCE;
    CONFERE(k == std::floor(k) && k >= 0 && k <= 25);
    CONFERE(s.fim || k <= 24);
    int acertos = 0;
    for (int i = 0; i < NPREDIOS; i++) {
        CONFERE((alt0[i] - s.alt[i]) % PREDIO_DANO == 0 && s.alt[i] <= alt0[i]);
        CONFERE(!s.telha[i] || s.alt[i] == alt0[i]);
        const int n = (alt0[i] - s.alt[i]) / PREDIO_DANO;
        if (curtos) CONFERE(n <= max_acertos(alt0[i]));
        acertos += n;
    }
    CONFERE(s.pontos == PONTOS * acertos);
    if (curtos) CONFERE(s.pontos <= 180);
}

// From one state to the next. tique: the step was a tick of dt seconds;
// solta: the step was the release of a plain Space.
void confere_passo(const Estado& a, const Estado& b, bool tique, double dt, bool solta) {
    CONFERE(b.pontos >= a.pontos);
    CONFERE(!a.fim || b.fim);
    if (a.fim) CONFERE(mesmo(a, b));
    if (!tique) {
        // Input moves nothing, scores nothing; it can only drop a bomb.
        CONFERE(a.hx == b.hx && a.hy == b.hy && a.alt == b.alt && a.pontos == b.pontos);
        CONFERE(a.fim == b.fim && a.telha == b.telha);
        // Only the release of a plain Space drops one, one at a time, in play.
        CONFERE((b.bomba && !a.bomba) == (solta && !a.bomba && !a.fim));
        if (b.bomba && !a.bomba) {
            CONFERE(std::fabs(b.bx - (a.hx + 13)) < 1e-9 && b.by == a.hy + 10);
        } else {
            CONFERE(a.bomba == b.bomba);
            CONFERE(!a.bomba || (a.bx == b.bx && a.by == b.by));
        }
        return;
    }
    if (a.fim) return;
    // At most one wrap and 20 px of descent per tick.
    CONFERE(b.hy == a.hy || b.hy == a.hy + HELI_DESCE);
    if (b.hy != a.hy) CONFERE(b.hx == -HELI_L);
    if (dt == 0) CONFERE(b.hx == a.hx && b.hy == a.hy && (!a.bomba || b.by == a.by));
    // Heights fall by exactly one hit of 3 blocks per tick, or not at all.
    int caidas = 0;
    for (int i = 0; i < NPREDIOS; i++) {
        CONFERE(b.alt[i] == a.alt[i] || b.alt[i] == a.alt[i] - PREDIO_DANO);
        if (b.alt[i] != a.alt[i]) {
            CONFERE(!b.telha[i]);
            caidas++;
        }
    }
    CONFERE(b.pontos - a.pontos == PONTOS * caidas);
    // A bomb appears only from a key, falls straight down, and a hit ends it.
    CONFERE(!b.bomba || a.bomba);
    if (a.bomba && b.bomba) CONFERE(b.bx == a.bx && b.by >= a.by);
    if (caidas > 0) CONFERE(a.bomba && !b.bomba);
}

// The picture drawn from the state: bomb, helicopter, texts, then the city.
void confere_quadro(const Estado& s) {
    quadro.clear();
    skyrazer_desenhar();
    const std::vector<Chamada> primeiro = quadro;
    quadro.clear();
    skyrazer_desenhar();
    CONFERE(quadro == primeiro);  // drawing changes nothing

    size_t i = 0;
    auto ret = [](const Chamada& c, int x, int y, int l, int a) {
        return c.forma == Forma::ret && c.v[0] == x && c.v[1] == y && c.v[2] == l && c.v[3] == a;
    };
    int brancas = 0, vermelhas = 0;
    for (const Chamada& c : quadro) {
        if (c.forma == Forma::ret && c.v[2] == BOMBA_L && c.v[3] == BOMBA_A) brancas++;
        if (c.forma == Forma::ret && c.r == 1 && c.g == 0 && c.b == 0 && c.v[2] == HELI_L &&
            c.v[3] == HELI_A)
            vermelhas++;
    }
    CONFERE(brancas == s.bomba);  // at most one bomb, and only while it falls
    CONFERE(vermelhas == 1);
    if (s.bomba) {
        CONFERE(i < quadro.size() && ret(quadro[i], static_cast<int>(std::trunc(s.bx)),
                                         static_cast<int>(std::trunc(s.by)), BOMBA_L, BOMBA_A));
        CONFERE(quadro[i].r == 1 && quadro[i].g == 1 && quadro[i].b == 1);
        i++;
    }
    CONFERE(i < quadro.size() && ret(quadro[i], static_cast<int>(std::trunc(s.hx)),
                                     static_cast<int>(std::trunc(s.hy)), HELI_L, HELI_A));
    i++;
    const bool texto_fim = i < quadro.size() && quadro[i].forma == Forma::texto &&
                           quadro[i].txt == "GAME OVER" && quadro[i].v[0] == GAME_OVER_X &&
                           quadro[i].v[1] == GAME_OVER_Y;
    CONFERE(texto_fim == (s.fim != 0));
    if (texto_fim) i++;
    if (s.pontos != 0) {
        CONFERE(i < quadro.size() && quadro[i].forma == Forma::texto &&
                quadro[i].txt == std::to_string(s.pontos) && quadro[i].v[0] == SCORE_X &&
                quadro[i].v[1] == SCORE_Y);
        i++;
    }
    for (int p = 0; p < NPREDIOS; p++) {
        const int x = PREDIO_X0 + BLOCO_L * p, altura = BLOCO_A * s.alt[p];
        if (s.telha[p]) {
            CONFERE(i + 1 < quadro.size() && quadro[i].forma == Forma::triang);
            const Chamada& t = quadro[i];
            CONFERE(t.v[0] == x + 15 && t.v[1] == ALTURA - altura && t.v[2] == x &&
                    t.v[3] == ALTURA + BLOCO_A - altura && t.v[4] == x + BLOCO_L &&
                    t.v[5] == t.v[3]);
            CONFERE(ret(quadro[i + 1], x, ALTURA + BLOCO_A - altura, BLOCO_L, altura - BLOCO_A));
            i += 2;
        } else {
            CONFERE(i < quadro.size() && ret(quadro[i], x, ALTURA - altura, BLOCO_L, altura));
            i++;
        }
    }
    CONFERE(i == quadro.size());
}

// Starts a new game from a zeroed state, as at program start.
void novo_jogo(unsigned semente) {
    heli_x = heli_y = bomba_x = bomba_y = 0;
    tem_bomba = score = game_over = 0;
    for (int i = 0; i < NPREDIOS; i++) {
        predio_x[i] = predio_alt[i] = predio_telha[i] = 0;
        predio_r[i] = predio_g[i] = predio_b[i] = 0;
    }
    std::srand(semente);
    String titulo = nullptr;
    int l = 0, a = 0;
    skyrazer_init(&titulo, &l, &a);
    CONFERE(std::string(titulo) == "Skyrazer" && l == 800 && a == 600);
    for (int i = 0; i < NPREDIOS; i++) {
        CONFERE(predio_x[i] == 100 + 30 * i);
        CONFERE(predio_alt[i] >= 2 && predio_alt[i] <= 6);
    }
}

const char* const NOMES[] = {"Space", "Shift-Space", "Ctrl-Space", "Alt-Space",
                             "Ctrl-Alt-Shift-Space", "space", "SPACE", "Space ", "",
                             "A", "Return", "Left"};

constexpr int MAX_TIQUES = 20000;  // per input, to keep every run short

}  // namespace

/* ---- Stubs of the drawing calls the game uses ---------------------------- */

void tela_ret(int x, int y, int larg, int alt, double r, double g, double b) {
    quadro.push_back({Forma::ret, {x, y, larg, alt, 0, 0}, r, g, b, {}});
}
void tela_triang(int x1, int y1, int x2, int y2, int x3, int y3, double r, double g, double b) {
    quadro.push_back({Forma::triang, {x1, y1, x2, y2, x3, y3}, r, g, b, {}});
}
void tela_texto(int x, int y, String txt, double r, double g, double b) {
    quadro.push_back({Forma::texto, {x, y, 0, 0, 0, 0}, r, g, b, txt});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
    FuzzedDataProvider fdp(dados, n);
    novo_jogo(fdp.ConsumeIntegral<unsigned>());
    const Estado inicio = le_estado();
    CONFERE(inicio.hx == 0 && inicio.hy == 100 && !inicio.bomba && !inicio.pontos && !inicio.fim);
    bool curtos = true;  // every tick so far under 0.1 s
    int tiques = 0;
    Estado a = inicio;
    confere_quadro(a);
    while (fdp.remaining_bytes() > 0 && tiques < MAX_TIQUES) {
        const int op = fdp.ConsumeIntegralInRange(0, 5);
        bool tique = false, solta = false;
        double dt = 0;
        int vezes = 1;
        if (op == 0 || op == 1) {
            std::string nome = op == 0 ? NOMES[fdp.ConsumeIntegralInRange<size_t>(
                                             0, std::size(NOMES) - 1)]
                                       : fdp.ConsumeRandomLengthString(40);
            const bool soltou = fdp.ConsumeBool();
            solta = soltou && std::strcmp(nome.c_str(), "Space") == 0;
            skyrazer_tecla(nome.c_str(), soltou);
        } else if (op == 2) {
            skyrazer_mouse(fdp.ConsumeIntegral<int>(), fdp.ConsumeIntegral<int>(),
                      fdp.ConsumeIntegralInRange(0, 1), fdp.ConsumeIntegralInRange(0, 3));
        } else {
            tique = true;
            // Whole milliseconds as the framework gives them, or any double.
            dt = op == 5 ? fdp.ConsumeFloatingPointInRange(0.0, 10.0)
                         : fdp.ConsumeIntegralInRange(0, 10000) / 1000.0;
            if (op == 4) vezes = fdp.ConsumeIntegralInRange(1, 2000);
            if (dt >= 0.1) curtos = false;
        }
        for (int k = 0; k < vezes; k++) {
            if (tique) {
                skyrazer_tique(dt);
                tiques++;
            }
            const Estado b = le_estado();
            confere_estado(b, inicio.alt, curtos);
            confere_passo(a, b, tique, dt, solta);
            a = b;
        }
        confere_quadro(a);
    }
    // Played to the end, every game is over within 25 passes.
    for (int k = 0; k < 30 && !game_over; k++) {
        skyrazer_tique(1.04);
        const Estado b = le_estado();
        confere_estado(b, inicio.alt, false);
        confere_passo(a, b, true, 1.04, false);
        a = b;
    }
    CONFERE(game_over);
    confere_quadro(a);
    return 0;
}
