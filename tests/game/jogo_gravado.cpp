/*
 * Each game runs in a forked child, and what happens in it is learned from the drawing calls it
 * records, parsed back into a scene. The methods of Partida wrap the callbacks around one shared
 * record, chamadas, clearing it before each call, so a frame's calls have to be copied out before
 * the next one. The players at the end work in a closed loop: tick, draw, parse the frame, then
 * decide from that scene whether to go on or drop a bomb.
 */
#include "jogo_gravado.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace gravado {

/* ---- A fresh program per case ------------------------------------------ */

std::string em_jogo_novo_devolve(const std::function<std::string()>& partida) {
    int canal[2];
    if (pipe(canal) != 0) {
        ADD_FAILURE() << "pipe failed";
        return "";
    }
    std::fflush(nullptr);  // or the child would print the parent's pending output again
    const pid_t pid = fork();
    if (pid == 0) {
        close(canal[0]);
        const std::string s = partida();
        // A write to a pipe may take fewer bytes than offered, so the loop goes on from the first
        // unsent byte.
        for (size_t feito = 0; feito < s.size();) {
            const ssize_t n = write(canal[1], s.data() + feito, s.size() - feito);
            if (n <= 0) break;
            feito += static_cast<size_t>(n);
        }
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the parent, which is
        // why the output is flushed by hand just before. The exit status carries the child's test
        // failures across, as its failure records die with it.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    // While the parent held this write end open, the read loop below would never see the end of
    // the text.
    close(canal[1]);
    std::string s;
    char buf[4096];
    // Reading comes before waitpid: a child with more text than the pipe holds blocks until
    // someone reads, and waiting first would hang both.
    for (ssize_t n; (n = read(canal[0], buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    close(canal[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        ADD_FAILURE() << "the game's program failed ("
                      << (WIFSIGNALED(st) ? "signal " + std::to_string(WTERMSIG(st))
                                          : "status " + std::to_string(WEXITSTATUS(st)))
                      << "); its failures are printed above";
        return "";
    }
    return s;
}

void em_jogo_novo(const std::function<void()>& partida) {
    em_jogo_novo_devolve([&] {
        partida();
        return std::string();
    });
}

/* ---- What one frame shows ---------------------------------------------- */

namespace {

bool branco(const Chamada& c) { return c.r == 1 && c.g == 1 && c.b == 1; }
bool vermelho(const Chamada& c) { return c.r == 1 && c.g == 0 && c.b == 0; }
// Colours are compared exactly, so a roof and its body must carry the very same doubles.
bool mesma_cor(const Chamada& a, const Chamada& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

Cena le_cena(const std::vector<Chamada>& cs) {
    Cena c;
    size_t k = 0;
    // Returns the scene with whatever was read so far, so callers must look at valida before
    // trusting the fields.
    auto falha = [&](const std::string& o) {
        ADD_FAILURE() << "frame not in the scene's shape: " << o << " (call " << k << ")\n"
                      << to_string(cs);
        c.valida = false;
        return c;
    };
    // The bounds test comes first, so a frame that ends early is reported as a failure instead of
    // being read past its end.
    auto eh = [&](Tipo t) { return k < cs.size() && cs[k].tipo == t; };

    // Bomb and helicopter are both rectangles; size and colour tell them apart.
    if (eh(Tipo::ret) && cs[k].v[2] == 5 && cs[k].v[3] == 10 && branco(cs[k])) {
        c.bomba = true;
        c.bomba_x = cs[k].v[0];
        c.bomba_y = cs[k].v[1];
        k++;
    }
    if (!(eh(Tipo::ret) && cs[k].v[2] == 30 && cs[k].v[3] == 20 && vermelho(cs[k])))
        return falha("the helicopter, a red 30 x 20 box, comes first or right after the bomb");
    c.heli_x = cs[k].v[0];
    c.heli_y = cs[k].v[1];
    k++;
    if (eh(Tipo::texto) && cs[k].txt == "GAME OVER") {
        if (cs[k].v != std::vector<int>{300, 250} || !branco(cs[k]))
            return falha("\"GAME OVER\" is white at (300, 250)");
        c.game_over = true;
        k++;
    }
    // Any text still here is taken as the score, since "GAME OVER" was consumed above.
    if (eh(Tipo::texto)) {
        if (cs[k].v != std::vector<int>{750, 10} || !branco(cs[k]))
            return falha("the score is white at (750, 10)");
        c.score = cs[k].txt;
        k++;
    }
    for (int i = 0; i < NPREDIOS; i++) {
        Predio& p = c.predios[i];
        if (eh(Tipo::triang)) {
            // Top and left edge come from the apex's y and the second corner's x. With x 100 and
            // top 480 the triangle is (115, 480, 100, 510, 130, 510), the body is (100, 510, 30,
            // 90), and the building counts (600 - 480) / 30 = 4 blocks, roof included.
            const Chamada& t = cs[k];
            const int x = t.v[2], topo = t.v[1];
            if (t.v != std::vector<int>{x + 15, topo, x, topo + 30, x + 30, topo + 30})
                return falha("a roof has its apex at (x + 15, top) and its base 30 lower");
            k++;
            if (!eh(Tipo::ret) || !mesma_cor(cs[k], t) ||
                cs[k].v != std::vector<int>{x, topo + 30, 30, 600 - topo - 30})
                return falha("a roof is followed by its body, from under it to the ground");
            if ((600 - topo) % 30 != 0) return falha("a building is whole blocks tall");
            p = {x, (600 - topo) / 30, true, t.r, t.g, t.b};
            k++;
        } else if (eh(Tipo::ret)) {
            const Chamada& r = cs[k];
            // Height 0 passes: a building with no blocks left must still be drawn, as an empty box
            // at y 600, to keep the count at twenty.
            const int alt = r.v[3];
            if (r.v[2] != 30 || r.v[1] != 600 - alt || alt % 30 != 0)
                return falha("a roofless building is 30 wide, whole blocks, down to y 600");
            p = {r.v[0], alt / 30, false, r.r, r.g, r.b};
            k++;
        } else {
            return falha("building " + std::to_string(i) + " expected");
        }
    }
    if (k != cs.size()) return falha("nothing is drawn after the twentieth building");
    c.valida = true;
    return c;
}

int blocos_perdidos(const Cena& antes, const Cena& depois) {
    int n = 0;
    for (int i = 0; i < NPREDIOS; i++) n += antes.predios[i].blocos - depois.predios[i].blocos;
    return n;
}

/* ---- A game in progress ------------------------------------------------ */

int draw_da_altura(int blocos) {
    // rand_int(4) rounds 4 r / 32767: these draws sit well inside each step.
    static const int draws[] = {0, 8192, 16384, 24575, 32767};
    // blocos must be 2 to 6, as it indexes the table directly. For 5 the draw is 24575, and 4 *
    // 24575 / 32767 = 2.99997 rounds to 3, plus the 2 lowest blocks.
    return draws[blocos - 2];
}

// Both vectors need an entry for each of the twenty buildings. The colour draws stay within 0 to
// 32767 up to the last one, where red is 29500, green 2500 and blue 13800.
std::vector<int> draws_da_cidade(const std::vector<int>& blocos, const std::vector<bool>& telhas) {
    std::vector<int> d;
    for (int i = 0; i < NPREDIOS; i++) {
        d.push_back(1000 + 1500 * i);   // red
        d.push_back(31000 - 1500 * i);  // green
        d.push_back(500 + 700 * i);     // blue
        d.push_back(telhas[i] ? 2 * i : 2 * i + 1);
        d.push_back(draw_da_altura(blocos[i]));
    }
    return d;
}

Partida::Partida() {
    chamadas.clear();
    gui_init(&titulo, &largura, &altura);
    EXPECT_TRUE(chamadas.empty()) << "gui_init drew:\n" << to_string(chamadas);
    inicio = cena();
}

void Partida::tique(double dt) {
    chamadas.clear();
    gui_tique(dt);
    if (!chamadas.empty()) {
        ADD_FAILURE() << "gui_tique drew, which never shows:\n" << to_string(chamadas);
        chamadas.clear();
    }
}

void Partida::tecla(String nome, int soltou) {
    chamadas.clear();
    gui_tecla(nome, soltou);
    EXPECT_TRUE(chamadas.empty()) << "gui_tecla drew:\n" << to_string(chamadas);
}

void Partida::mouse(int x, int y, int botao, int soltou) {
    chamadas.clear();
    gui_mouse(x, y, botao, soltou);
    EXPECT_TRUE(chamadas.empty()) << "gui_mouse drew:\n" << to_string(chamadas);
}

std::vector<Chamada> Partida::quadro() {
    chamadas.clear();
    gui_desenhar();
    std::vector<Chamada> a = chamadas;
    chamadas.clear();
    gui_desenhar();
    if (a != chamadas)
        ADD_FAILURE() << "the same state drawn twice differs:\n"
                      << to_string(a) << "then\n" << to_string(chamadas);
    chamadas.clear();
    return a;
}

Cena Partida::cena() {
    return le_cena(quadro());
}

void Partida::ate_passe(int k) {
    // The current pass is read from the drawn height: y 140 is pass 2. If pass k is already
    // reached nothing ticks, and the check on x below then holds only for a helicopter standing at
    // -30.
    for (int passe = (cena().heli_y - 100) / 20; passe < k; passe++) tique(2.0);
    const Cena c = cena();
    EXPECT_EQ(c.heli_x, -30);
    EXPECT_EQ(c.heli_y, 100 + 20 * k);
    EXPECT_FALSE(c.game_over);
}

Cena Partida::espera_bomba(double dt) {
    Cena c = cena();
    // An unreadable frame ends the wait too, so a broken scene is not reported again on every
    // tick.
    for (int n = 0; c.bomba && c.valida && n < LIMITE; n++) {
        tique(dt);
        c = cena();
    }
    EXPECT_FALSE(c.bomba) << "the bomb never stopped falling";
    return c;
}

Cena Partida::ate_o_fim(double dt, double limite) {
    Cena c = cena();
    // t adds up game time, not clock time: 40 s at the default step is 10240 ticks.
    for (double t = 0; !c.game_over && c.valida && t < limite; t += dt) {
        tique(dt);
        c = cena();
    }
    EXPECT_TRUE(c.game_over) << "no game over within " << limite << " s";
    return c;
}

bool derruba(Partida& p, std::vector<Alvo> alvos, int ate_o_passe) {
    // At 800 pixels a second this is 3.125 pixels a tick, so a target narrower than 4 pixels can
    // be stepped over.
    const double dt = 1.0 / 256;
    Cena c = p.cena();
    Cena antes;
    int voando = -1;  // the target of the falling bomb
    for (int n = 0; n < LIMITE && !alvos.empty(); n++) {
        if (!c.valida || c.game_over || (c.heli_y - 100) / 20 > ate_o_passe) return false;
        if (!c.bomba && voando < 0 && c.heli_x >= 0) {
            // A drawn x of h means h <= heli_x < h + 1; the bomb comes out 13 to the right.
            for (size_t a = 0; a < alvos.size(); a++)
                if (c.heli_x + 13 >= alvos[a].de && c.heli_x + 14 <= alvos[a].ate) {
                    // Kept from before the drop, to count the blocks lost once the bomb is gone.
                    // For a target {100, 130} the drop happens at a drawn x from 87 to 116.
                    antes = c;
                    voando = static_cast<int>(a);
                    p.solta_espaco();
                    break;
                }
        }
        p.tique(dt);
        c = p.cena();
        if (voando >= 0 && !c.bomba) {
            // A bomb that took no blocks leaves its target pending for another try. Erasing shifts
            // the later indices, so voando must be reset straight after.
            if (blocos_perdidos(antes, c) > 0) alvos.erase(alvos.begin() + voando);
            voando = -1;
        }
    }
    return alvos.empty();
}

}  // namespace gravado
