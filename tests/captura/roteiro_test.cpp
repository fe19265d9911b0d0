// gui-captura's timeline on its own: each line read into events or refused
// with the reason, numbers out of range refused before any conversion, key
// names only as the game sees them, and the run planned from the events
// (the earliest end, shot names once, the GIF's pictures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roteiro.h"

namespace {

using roteiro::Evento;
using roteiro::Tipo;

const roteiro::Relogio FIXO = {true, 60}, REAL = {false, 60};

// Events as "type@when": D down, U up, M move, P press, R release, S shot,
// E end, G a GIF picture, B a pad's button, X a pad's axis (as
// ":pad/number=value"), K a recorded event (with its fields).
std::string resumo(const std::vector<Evento>& ev) {
    std::string s;
    for (const Evento& e : ev) {
        const char* t = "DUMPRSEGBXK";
        s += (s.empty() ? "" : " ") + std::string(1, t[static_cast<int>(e.tipo)]) + "@" +
             std::to_string(static_cast<long>(e.quando));
        if (!e.tecla.empty()) s += ":" + e.tecla;
        if (e.tipo == Tipo::MOVE) s += ":" + std::to_string(e.x) + "," + std::to_string(e.y);
        if (e.tipo == Tipo::PAD_BOTAO || e.tipo == Tipo::PAD_EIXO)
            s += "/" + std::to_string(e.pad) + "/" + std::to_string(e.controle) + "=" + std::to_string(e.valor);
        if (e.tipo == Tipo::RECEBE) s += ":" + e.nome;
    }
    return s;
}

// One line each: what it becomes, or the words of its refusal.
TEST(Roteiro, LinhasLidasOuRecusadas) {
    struct Caso {
        const char* linha;
        roteiro::Relogio relogio;
        const char* eventos;  // resumo(), or "" when refused
        const char* erro;     // part of the refusal, or "" when read
    } casos[] = {
        {"frame 3 tap A", FIXO, "D@3:A U@3:A", ""},
        {"at 0.5 shot x  # half a second", FIXO, "S@30", ""},
        {"at 0 shot x", FIXO, "S@1", ""},
        {"   # only a comment", FIXO, "", ""},
        {"frame 2 tap Ctrl-Shift-A", FIXO,
         "D@2:Left Ctrl D@2:Left Shift D@2:A U@2:A U@2:Left Shift U@2:Left Ctrl", ""},
        {"frame 4 down Keypad Enter", FIXO, "D@4:Keypad Enter", ""},
        {"frame 1 click left 10 20", FIXO, "M@1:10,20 P@1 R@1", ""},
        {"frame 5 drag right 0 0 30 30 3", FIXO, "M@5:0,0 P@5 M@6:10,10 M@7:20,20 M@8:30,30 R@8", ""},
        {"at 1 drag left 0 0 10 0 0.05", FIXO, "M@60:0,0 P@60 M@61:3,0 M@62:7,0 M@63:10,0 R@63", ""},
        {"frame 1 move -32768 32767", FIXO, "M@1:-32768,32767", ""},
        {"at 1.5 end", REAL, "E@1", ""},
        // Game controllers: SDL's button and axis numbers; a tap's release
        // a frame later, so that the game sees both.
        {"frame 3 tap Pad A", FIXO, "B@3:Pad A/0/0=1 B@4:Pad A/0/0=0", ""},
        {"frame 3 down Pad2 Left", FIXO, "B@3:Pad2 Left/1/13=1", ""},
        {"frame 3 up Pad4 RightShoulder", FIXO, "B@3:Pad4 RightShoulder/3/10=0", ""},
        {"frame 3 tap Pad Guide", FIXO, "B@3:Pad Guide/0/5=1 B@4:Pad Guide/0/5=0", ""},
        {"frame 3 down Pad RT", FIXO, "X@3:Pad RT/0/5=32767", ""},
        {"frame 3 up Pad3 LT", FIXO, "X@3:Pad3 LT/2/4=0", ""},
        {"frame 3 stick Pad -32768 32767", FIXO, "X@3/0/0=-32768 X@3/0/1=32767", ""},
        {"frame 3 trigger Pad2 LT 16384", FIXO, "X@3/1/4=16384", ""},
        {"at 2 tap Pad B", REAL, "B@2:Pad B/0/1=1 B@2:Pad B/0/1=0", ""},
        {"frame 3 tap Pad2 a", FIXO, "", "unknown key \"Pad2 a\""},
        {"frame 3 tap Pad5 A", FIXO, "", "unknown key \"Pad5 A\""},
        {"frame 3 tap Pad1 A", FIXO, "", "unknown key \"Pad1 A\""},
        {"frame 3 tap Pad Misc", FIXO, "", "unknown key \"Pad Misc\""},
        {"frame 3 tap Shift-Pad A", FIXO, "", "a pad's name takes no Ctrl-, Alt- or Shift-"},
        {"frame 3 stick Pad 32768 0", FIXO, "", "an axis value from -32768 to 32767"},
        {"frame 3 stick Pad5 0 0", FIXO, "", "the pad is Pad, Pad2, Pad3 or Pad4"},
        {"frame 3 stick Pad 0", FIXO, "", "unknown event or wrong arguments"},
        {"frame 3 trigger Pad LT -1", FIXO, "", "an axis value from 0 to 32767"},
        {"frame 3 trigger Pad LB 1", FIXO, "", "the trigger is LT or RT"},
        // Events as a recording wrote them.
        {"frame 12 got key down 44 32 0 0  # Space", FIXO, "K@12:key down 44 32 0 0", ""},
        {"frame 3 got button up 1 -5 7 2", FIXO, "K@3:button up 1 -5 7 2", ""},
        {"frame 3 got motion 1 2 -3 4 4", FIXO, "K@3:motion 1 2 -3 4 4", ""},
        {"frame 3 got wheel 0 -1 0", FIXO, "K@3:wheel 0 -1 0", ""},
        {"frame 9 got quit", FIXO, "K@9:quit", ""},
        {"at 1 got quit", FIXO, "", "a recorded event takes a frame number"},
        {"frame 1 got quit", REAL, "", "frame numbers need the fixed clock"},
        {"frame 1 got key sideways 1 2 3 4", FIXO, "", "a recorded event is"},
        {"frame 1 got key down 1 2 3", FIXO, "", "a recorded event is"},
        {"frame 1 got quit 1", FIXO, "", "a recorded event is"},
        {"frame 1 got teleport 1 2", FIXO, "", "a recorded event is"},
        {"frame 1 got button down 1 x 2 1", FIXO, "", "whole numbers"},
        {"frame 1 got key down 1 2 3 2147483648", FIXO, "", "whole numbers"},
        // Numbers out of range.
        {"at 1e300 shot b", FIXO, "", "beyond the longest run"},
        {"at 1e300 shot b", REAL, "", "beyond the longest run"},
        {"at 166667 shot b", FIXO, "", "beyond the longest run"},
        {"at inf shot b", FIXO, "", "bad time"},
        {"at -1 shot b", FIXO, "", "bad time"},
        {"frame 9223372036854775807 shot b", FIXO, "", "bad frame number"},
        {"frame 10000001 shot b", FIXO, "", "bad frame number"},
        {"frame 0 shot b", FIXO, "", "frames count from 1"},
        {"frame 2.5 shot b", FIXO, "", "bad frame number"},
        {"frame 5 drag left 0 0 10 10 2000000000", FIXO, "", "at most 10000 steps"},
        {"at 1 drag left 0 0 10 10 1e300", REAL, "", "at most 10000 steps"},
        {"frame 5 drag left 0 0 10 10 -1", FIXO, "", "bad drag duration"},
        {"frame 1 move 2147483647 2147483647", FIXO, "", "whole-pixel coordinates from -32768 to 32767"},
        {"frame 1 click left 32768 0", FIXO, "", "whole-pixel coordinates"},
        // Keys the game would see under another name, or never.
        {"frame 1 tap Application", FIXO, "", "unknown key \"Application\""},
        {"frame 1 tap z", FIXO, "", "unknown key \"z\" (the game names it \"Z\")"},
        {"frame 1 tap !", FIXO, "", "unknown key \"!\""},
        {"frame 1 tap space", FIXO, "", "unknown key \"space\""},
        {"frame 1 tap Shift_L", FIXO, "", "unknown key \"Shift_L\""},
        {"frame 1 tap F13", FIXO, "", "unknown key \"F13\""},
        {"frame 1 tap F01", FIXO, "", "unknown key \"F01\""},
        {"frame 1 tap Ctrl-", FIXO, "", "unknown key \"Ctrl-\""},
        // Everything else refused.
        {"frame 1 shot ../fora", FIXO, "", "a shot's name is a plain file name"},
        {"frame 1 shot a.diff", FIXO, "", "a shot's name is a plain file name"},
        {"frame 1 shot a.mascara", FIXO, "", "a shot's name has no \".mascara\""},
        {"frame 3 frobnicate", FIXO, "", "unknown event or wrong arguments"},
        {"frame 3 press middle", FIXO, "", "the button is left or right"},
        // Of two wrong arguments, the first is named.
        {"frame 3 click middle 40000 0", FIXO, "", "the button is left or right"},
        {"frame 3 shot x", REAL, "", "frame numbers need the fixed clock"},
        {"when 3 shot x", FIXO, "", "a line starts with \"at\" or \"frame\""},
        {"frame 3", FIXO, "", "expected \"at SECONDS EVENT\""},
    };
    for (const Caso& c : casos) {
        roteiro::Roteiro r;
        const std::string erro = roteiro::le_linha(c.linha, "t:1", c.relogio, &r);
        if (*c.erro != '\0') {
            EXPECT_NE(erro.find(c.erro), std::string::npos) << c.linha << "\n" << erro;
            EXPECT_EQ(erro.rfind("t:1: ", 0), 0u) << erro;
            EXPECT_TRUE(r.eventos.empty()) << c.linha << ": a refused line adds nothing";
        } else {
            EXPECT_EQ(erro, "") << c.linha;
            EXPECT_EQ(resumo(r.eventos), c.eventos) << c.linha;
        }
    }
}

// A refused line is shown as it is, whatever it holds: a byte-order mark
// named, NUL and control bytes escaped (the message is not cut at them), a
// huge line cut with its length.
TEST(Roteiro, RecusasLegiveis) {
    const std::string enorme(1 << 20, 'n');
    struct Caso {
        const char* nome;
        std::string linha;
        std::vector<std::string> partes;  // in the message
        size_t max;                       // its largest size
    } casos[] = {
        {"byte-order mark", "\xEF\xBB\xBF" "frame 1 shot x", {"t:1: the line starts with a UTF-8 byte-order mark"}, 200},
        {"NUL byte", std::string("frame 1 shot a\0b", 16), {"\"frame 1 shot a\\x00b\"", "plain file name"}, 300},
        {"escape", "frame 1 tap \x1b[2J", {"unknown key \"\\x1b[2J\""}, 300},
        {"a 1 MiB name", "frame 1 shot " + enorme, {"frame 1 shot nnn", "... (1048589 bytes)"}, 500},
        {"a 1 MiB key", "frame 1 tap " + enorme, {"... (1048576 bytes)"}, 700},
    };
    for (const Caso& c : casos) {
        roteiro::Roteiro r;
        const std::string erro = roteiro::le_linha(c.linha, "t:1", FIXO, &r);
        for (const std::string& p : c.partes) EXPECT_NE(erro.find(p), std::string::npos) << c.nome << "\n" << erro;
        EXPECT_EQ(erro.find('\0'), std::string::npos) << c.nome;
        EXPECT_EQ(erro.find('\x1b'), std::string::npos) << c.nome;
        EXPECT_LE(erro.size(), c.max) << c.nome;
        EXPECT_TRUE(r.eventos.empty()) << c.nome;
    }
    // Twice the same long name: the message stays short too.
    roteiro::Roteiro r;
    EXPECT_EQ(roteiro::le_linha("frame 1 shot " + std::string(200, 'x'), "t:1", FIXO, &r), "");
    EXPECT_EQ(roteiro::le_linha("frame 2 shot " + std::string(200, 'x'), "t:2", FIXO, &r), "");
    roteiro::Plano p;
    const std::string dup = roteiro::planeja(r, FIXO, 0, &p);
    EXPECT_NE(dup.find("is taken already at t:1"), std::string::npos) << dup;
    EXPECT_LE(dup.size(), 250u) << dup;
}

roteiro::Roteiro le(const std::vector<std::string>& linhas, const roteiro::Relogio& c) {
    roteiro::Roteiro r;
    for (size_t i = 0; i < linhas.size(); i++) {
        const std::string e = roteiro::le_linha(linhas[i], "-e " + std::to_string(i + 1), c, &r);
        EXPECT_EQ(e, "") << linhas[i];
    }
    return r;
}

// The game gets as many controllers as the highest one named; none when no
// line names one. A real-clock tap is held 50 ms, so that it spans frames.
TEST(Roteiro, PadsDoPlano) {
    struct Caso {
        std::vector<std::string> linhas;
        int pads;
    } casos[] = {
        {{"frame 1 tap Space", "frame 2 shot a"}, 0},
        {{"frame 1 tap Pad A"}, 1},
        {{"frame 1 tap Pad3 A", "frame 2 stick Pad 0 0"}, 3},
        {{"frame 1 trigger Pad4 RT 9"}, 4},
        {{"frame 5 end", "frame 9 tap Pad2 A"}, 0},
    };
    for (const Caso& c : casos) {
        roteiro::Plano p;
        ASSERT_EQ(roteiro::planeja(le(c.linhas, FIXO), FIXO, 0, &p), "");
        EXPECT_EQ(p.pads, c.pads) << c.linhas.front();
    }
    roteiro::Plano p;
    ASSERT_EQ(roteiro::planeja(le({"at 1 tap Pad A"}, REAL), REAL, 0, &p), "");
    ASSERT_EQ(p.eventos.size(), 2u);
    EXPECT_NEAR(p.eventos[1].quando - p.eventos[0].quando, 0.05, 1e-9);
}

// However many lines, a timeline holds a bounded number of events.
TEST(Roteiro, EventosLimitados) {
    roteiro::Roteiro r;
    std::string erro;
    int linhas = 0;
    for (; linhas < 200 && erro.empty(); linhas++)
        erro = roteiro::le_linha("frame 1 drag left 0 0 9 9 10000", "t:" + std::to_string(linhas + 1), FIXO, &r);
    EXPECT_NE(erro.find("a timeline has at most 1000000 events"), std::string::npos) << erro;
    EXPECT_LE(r.eventos.size(), roteiro::EVENTOS_MAX);
    EXPECT_EQ(linhas, 100) << "each drag line is 10003 events: the 100th passes the bound";
}

// The earliest end ends the run, whatever the order of the lines; each line
// after it is named once in a warning; events at the end frame still run.
TEST(Roteiro, OPrimeiroFimVale) {
    roteiro::Plano p;
    const auto r = le({"frame 10 end", "frame 2 shot a", "frame 5 end", "frame 5 shot b", "frame 8 tap Space",
                       "frame 9 shot c"},
                      FIXO);
    ASSERT_EQ(roteiro::planeja(r, FIXO, 0, &p), "");
    EXPECT_EQ(p.fim, 5);
    EXPECT_EQ(resumo(p.eventos), "S@2 E@5 S@5");
    ASSERT_EQ(p.avisos.size(), 3u);
    EXPECT_EQ(p.avisos[0], "-e 1: after the end at frame 5 (-e 3): not run");
    EXPECT_EQ(p.avisos[1], "-e 5: after the end at frame 5 (-e 3): not run");
    EXPECT_EQ(p.avisos[2], "-e 6: after the end at frame 5 (-e 3): not run");

    // Without an end: the last event, at least frame 1; the real clock runs
    // half a second more.
    ASSERT_EQ(roteiro::planeja(le({"frame 7 shot a", "frame 3 shot b"}, FIXO), FIXO, 0, &p), "");
    EXPECT_EQ(p.fim, 7);
    EXPECT_EQ(resumo(p.eventos), "S@3 S@7");
    EXPECT_TRUE(p.avisos.empty());
    ASSERT_EQ(roteiro::planeja(roteiro::Roteiro{}, FIXO, 0, &p), "");
    EXPECT_EQ(p.fim, 1);
    ASSERT_EQ(roteiro::planeja(le({"at 2 shot a"}, REAL), REAL, 0, &p), "");
    EXPECT_DOUBLE_EQ(p.fim, 2 + roteiro::MARGEM_REAL_S);
}

// Recorded input is given inside the game, the X server's dropped: typed
// input beside it is refused, naming both lines.
TEST(Roteiro, EntradaGravadaSemDigitada) {
    roteiro::Plano p;
    EXPECT_EQ(roteiro::planeja(le({"frame 2 got quit", "frame 3 shot a"}, FIXO), FIXO, 0, &p), "");
    EXPECT_EQ(resumo(p.eventos), "K@2:quit S@3");
    EXPECT_EQ(roteiro::planeja(le({"frame 2 got quit", "frame 3 shot a", "frame 4 click left 1 1"}, FIXO), FIXO, 0, &p),
              "-e 3: typed input in a timeline of recorded input (-e 1): the game takes the recorded events alone");
}

// A shot name twice would overwrite the first picture: refused, both
// lines named.
TEST(Roteiro, NomeDeFotoRepetidoRecusado) {
    roteiro::Plano p;
    const auto r = le({"frame 2 shot a", "frame 3 shot b", "frame 9 shot a"}, FIXO);
    EXPECT_EQ(roteiro::planeja(r, FIXO, 0, &p), "-e 3: the shot \"a\" is taken already at -e 1");
}

// The GIF: a picture every FPS / gif-fps frames from frame 1, each frame
// once (frame 1 is not taken twice), each shown for that step, and a bound
// on their number.
TEST(Roteiro, QuadrosDoGif) {
    struct Caso {
        int fps, gif_fps;
        long fim;
        std::vector<long> quadros;
        int atraso_cs;
    } casos[] = {
        {60, 60, 4, {1, 2, 3, 4}, 2},
        {60, 100, 3, {1, 2, 3}, 2},
        {60, 10, 13, {1, 6, 12}, 10},
        {60, 20, 1, {1}, 5},
        {30, 7, 9, {1, 4, 8}, 13},
    };
    for (const Caso& c : casos) {
        const roteiro::Relogio relogio = {true, c.fps};
        roteiro::Plano p;
        ASSERT_EQ(roteiro::planeja(le({"frame " + std::to_string(c.fim) + " end"}, relogio), relogio, c.gif_fps, &p),
                  "");
        std::vector<long> gif;
        for (const Evento& e : p.eventos)
            if (e.tipo == Tipo::GIF) gif.push_back(static_cast<long>(e.quando));
        EXPECT_EQ(gif, c.quadros) << c.fps << "/" << c.gif_fps;
        EXPECT_EQ(p.gif_atraso_cs, c.atraso_cs) << c.fps << "/" << c.gif_fps;
    }
    roteiro::Plano p;
    const std::string erro = roteiro::planeja(le({"frame 10000000 end"}, FIXO), FIXO, 60, &p);
    EXPECT_NE(erro.find("the GIF would have 10000001 pictures (at most 10000)"), std::string::npos) << erro;
}

}  // namespace
