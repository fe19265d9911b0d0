// gui_ajuda.h's helpers on their own, fed as gui_tecla and gui_tique would
// feed them: key state across modifier changes, repeats and frames, key
// names, UTF-8 to Latin-1 with its invalid and unmappable input and its
// bounds, text width, sound names, fixed steps and the program's folder.
#include <gui_ajuda.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- Key names

struct Base {
    const char* tecla;
    // What must remain of tecla once its modifier prefixes are gone.
    const char* base;
};

TEST(TeclaBase, TiraOsPrefixosNaOrdemDoFramework) {
    const Base casos[] = {
        {"Space", "Space"},
        {"Shift-Left", "Left"},
        {"Ctrl-Alt-Shift-Space", "Space"},
        {"Ctrl-Left Ctrl", "Left Ctrl"},
        {"Shift-Left Shift", "Left Shift"},
        {"Alt-Shift-Keypad Enter", "Keypad Enter"},
        {"Ctrl--", "-"},
        {"Keypad -", "Keypad -"},
        {"Shift-", ""},  // a key with no name, Shift held
        {"", ""},
        // The framework's order is Ctrl, Alt, Shift: anything else is the name.
        {"Shift-Ctrl-A", "Ctrl-A"},
    };
    // Only whole prefixes go, each at most once: "Ctrl--" loses "Ctrl-" and leaves "-", the name
    // of the minus key.
    for (const auto& c : casos) EXPECT_STREQ(ajuda_tecla_base(c.tecla), c.base) << c.tecla;
    // A null name gives an empty string, not null, so the result can be compared at once.
    EXPECT_STREQ(ajuda_tecla_base(nullptr), "");
}

// ---- Key state

struct Evento {
    const char* tecla;
    // As in gui_tecla: 0 for a press or an auto-repeat, 1 for a release.
    int soltou;
};
using Eventos = std::vector<Evento>;
// Told from a key by its null pointer; an empty name is a real event and is fed as one.
constexpr Evento FIM = {nullptr, 0};  // ajuda_teclas_fim_do_quadro

// The table's content as sets of names, so that a comparison does not depend on which entry a key
// happens to occupy.
struct Estado {
    std::set<std::string> segura, apertou, soltou;
    int ctrl, alt, shift;
    bool operator==(const Estado& o) const {
        return segura == o.segura && apertou == o.apertou && soltou == o.soltou && ctrl == o.ctrl &&
               alt == o.alt && shift == o.shift;
    }
};

std::string texto(const std::set<std::string>& s) {
    std::string r = "[";
    // r already holds the opening bracket, so a size above 1 means that a name came before and a
    // comma is due.
    for (const auto& n : s) r += (r.size() > 1 ? ", " : "") + n;
    return r + "]";
}
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Estado;
// without it a failed comparison would not print the names readably.
void PrintTo(const Estado& e, std::ostream* os) {
    *os << "segura " << texto(e.segura) << " apertou " << texto(e.apertou) << " soltou "
        << texto(e.soltou) << " ctrl " << e.ctrl << " alt " << e.alt << " shift " << e.shift;
}

Estado estado(const AjudaTeclas& k) {
    Estado e{{}, {}, {}, k.ctrl, k.alt, k.shift};
    for (const auto& t : k.t) {
        // An empty name marks a free entry. Its flags must be clear too, or a key that later takes
        // the entry could inherit them.
        if (t.nome[0] == '\0') {
            EXPECT_FALSE(t.segura || t.apertou || t.soltou) << "a free entry with flags";
            continue;
        }
        if (t.segura) e.segura.insert(t.nome);
        if (t.apertou) e.apertou.insert(t.nome);
        if (t.soltou) e.soltou.insert(t.nome);
    }
    return e;
}

AjudaTeclas alimenta(const Eventos& ev) {
    // All zeros is the empty table: no names, no flags, no modifiers. Every sequence starts from
    // it.
    AjudaTeclas k{};
    for (const auto& e : ev) {
        // Compares the pointer, not the text, so {"", 0} still reaches ajuda_teclas_evento.
        if (e.tecla == nullptr)
            ajuda_teclas_fim_do_quadro(&k);
        else
            ajuda_teclas_evento(&k, e.tecla, e.soltou);
    }
    return k;
}

struct CasoTeclas {
    const char* nome;
    Eventos eventos;
    Estado esperado;
};

// In the first case FIM clears the press of Left but keeps it held; the release named "Shift-Left"
// then moves Left from segura to soltou. The modifiers follow the modifier keys held, not the
// prefixes: "Shift-A" with no Shift key pressed leaves shift at 0.
TEST(AjudaTeclas, EstadoDepoisDeCadaSequencia) {
    const CasoTeclas casos[] = {
        {"hold Left, press Shift, release Left",
         {{"Left", 0}, FIM, {"Shift-Left Shift", 0}, {"Shift-Left", 1}},
         {{"Left Shift"}, {"Left Shift"}, {"Left"}, 0, 0, 1}},
        {"then release Shift",
         {{"Left", 0}, {"Shift-Left Shift", 0}, {"Shift-Left", 1}, FIM, {"Left Shift", 1}},
         {{}, {}, {"Left Shift"}, 0, 0, 0}},
        {"hold Shift, press Right, release Shift: Right stays held",
         {{"Shift-Left Shift", 0}, {"Shift-Right", 0}, {"Left Shift", 1}, FIM},
         {{"Right"}, {}, {}, 0, 0, 0}},
        {"auto-repeats in the same frame and in later ones",
         {{"A", 0}, {"A", 0}, {"A", 0}, FIM, {"A", 0}, {"Shift-A", 0}},
         {{"A"}, {}, {}, 0, 0, 0}},
        {"pressed and released within one frame",
         {{"Space", 0}, {"Space", 1}},
         {{}, {"Space"}, {"Space"}, 0, 0, 0}},
        {"and the frame after",
         {{"Space", 0}, {"Space", 1}, FIM},
         {{}, {}, {}, 0, 0, 0}},
        {"pressed again in a later frame counts again",
         {{"Space", 0}, {"Space", 1}, FIM, {"Space", 0}},
         {{"Space"}, {"Space"}, {}, 0, 0, 0}},
        {"two Shift keys: one released, the other still held",
         {{"Shift-Left Shift", 0}, {"Shift-Right Shift", 0}, {"Shift-Left Shift", 1}, FIM},
         {{"Right Shift"}, {}, {}, 0, 0, 1}},
        {"Ctrl held over C",
         {{"Ctrl-Left Ctrl", 0}, {"Ctrl-C", 0}, FIM},
         {{"Left Ctrl", "C"}, {}, {}, 1, 0, 0}},
        {"Ctrl released before C",
         {{"Ctrl-Left Ctrl", 0}, {"Ctrl-C", 0}, FIM, {"Left Ctrl", 1}, {"C", 1}},
         {{}, {}, {"Left Ctrl", "C"}, 0, 0, 0}},
        {"Right Alt and every prefix",
         {{"Ctrl-Left Ctrl", 0}, {"Ctrl-Alt-Right Alt", 0}, {"Ctrl-Alt-Shift-Right Shift", 0},
          {"Ctrl-Alt-Shift-Tab", 0}, FIM},
         {{"Left Ctrl", "Right Alt", "Right Shift", "Tab"}, {}, {}, 1, 1, 1}},
        {"a release with no press before it (held when the game started)",
         {{"Return", 1}},
         {{}, {}, {"Return"}, 0, 0, 0}},
        {"a key with no name is not followed",
         {{"", 0}, {"Shift-", 0}},
         {{}, {}, {}, 0, 0, 0}},
    };
    for (const auto& c : casos) {
        // Also names the case for the check inside estado, which does not know which sequence it
        // is reading.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(estado(alimenta(c.eventos)), c.esperado);
    }
}

TEST(AjudaTeclas, ConsultasPeloNomeSemPrefixos) {
    // Left goes down before the end of the frame and the other two after it, so all three are held
    // but only the last two count as newly pressed.
    AjudaTeclas k = alimenta({{"Left", 0}, FIM, {"Shift-Left Shift", 0}, {"Shift-Up", 0}});
    EXPECT_TRUE(ajuda_teclas_segura(&k, "Left"));
    EXPECT_TRUE(ajuda_teclas_segura(&k, "Shift-Left")) << "prefixes are ignored";
    EXPECT_FALSE(ajuda_teclas_apertou(&k, "Left")) << "pressed in the frame before";
    EXPECT_TRUE(ajuda_teclas_apertou(&k, "Up"));
    // "Lef" and, below, "Left Shif" are beginnings of names that are held: a comparison by prefix
    // would accept them.
    EXPECT_FALSE(ajuda_teclas_segura(&k, "Lef")) << "whole names only";
    EXPECT_FALSE(ajuda_teclas_segura(&k, "Left Shif"));
    EXPECT_FALSE(ajuda_teclas_segura(&k, "Down"));
    // No end of frame follows, so the release is still visible to ajuda_teclas_soltou below.
    ajuda_teclas_evento(&k, "Shift-Left", 1);
    EXPECT_FALSE(ajuda_teclas_segura(&k, "Left"));
    EXPECT_TRUE(ajuda_teclas_soltou(&k, "Left"));
    EXPECT_FALSE(ajuda_teclas_soltou(&k, "Up"));
}

// More keys than entries: the first AJUDA_TECLAS_MAX are followed, the rest are
// not until an entry frees at the end of a frame; a long name is cut but
// still pairs its press and release.
TEST(AjudaTeclas, LimitesDaTabela) {
    AjudaTeclas k{};
    std::vector<std::string> nomes;
    // One name more than the table has entries; the last one is the key that finds no room.
    for (int i = 0; i < AJUDA_TECLAS_MAX + 1; i++) nomes.push_back("K" + std::to_string(i));
    for (const auto& n : nomes) ajuda_teclas_evento(&k, n.c_str(), 0);
    for (int i = 0; i < AJUDA_TECLAS_MAX; i++) EXPECT_TRUE(ajuda_teclas_segura(&k, nomes[i].c_str())) << nomes[i];
    EXPECT_FALSE(ajuda_teclas_segura(&k, nomes.back().c_str()));
    // The release alone does not free the entry, since soltou must stay readable until the frame
    // ends. Only after the next call can another key take it.
    ajuda_teclas_evento(&k, "K0", 1);
    ajuda_teclas_fim_do_quadro(&k);
    // The key needs a new event to be followed: its first press was dropped, not queued.
    ajuda_teclas_evento(&k, nomes.back().c_str(), 0);
    EXPECT_TRUE(ajuda_teclas_segura(&k, nomes.back().c_str()));

    AjudaTeclas l{};
    const std::string longo(3 * AJUDA_TECLA_NOME_MAX, 'x');
    // Pressed with a prefix and released without one. The prefix must go before the name is cut:
    // cut first, "Shift-xxx..." would keep six fewer x than the plain name, and the release would
    // not match.
    ajuda_teclas_evento(&l, ("Shift-" + longo).c_str(), 0);
    EXPECT_TRUE(ajuda_teclas_segura(&l, longo.c_str()));
    ajuda_teclas_evento(&l, longo.c_str(), 1);
    EXPECT_FALSE(ajuda_teclas_segura(&l, longo.c_str()));
}

// ---- Text

TEST(Texto, LarguraDe24PorByte) {
    EXPECT_EQ(ajuda_texto_largura(nullptr), 0);
    EXPECT_EQ(ajuda_texto_largura(""), 0);
    EXPECT_EQ(ajuda_texto_largura("A"), 24);
    // Nine bytes, the space included: 9 * 24 = 216.
    EXPECT_EQ(ajuda_texto_largura("GAME OVER"), 216);
    EXPECT_EQ(ajuda_texto_largura("\xc3\xa7"), 48) << "a UTF-8 character is two bytes";
    // Any length: the most whole cells an int holds, never an overflow.
    const size_t cabe = static_cast<size_t>(INT_MAX / 24);
    // With a 32-bit int, cabe is 89478485 and the width 2147483640, only 7 below INT_MAX: one more
    // cell no longer fits.
    EXPECT_EQ(ajuda_texto_largura(std::string(cabe, 'a').c_str()), static_cast<int>(cabe) * 24);
    EXPECT_EQ(ajuda_texto_largura(std::string(cabe + 1, 'a').c_str()), static_cast<int>(cabe) * 24);
    // 104857600 bytes would need 2516582400 pixels, which wraps to a negative number in 32 bits;
    // the width must stay at the limit instead.
    EXPECT_EQ(ajuda_texto_largura(std::string(100u << 20, 'a').c_str()), static_cast<int>(cabe) * 24);
}

struct Conversao {
    const char* nome;
    std::string utf8, latin1;
};

// Two bytes join as in c3 a7: the low bits 03 shifted left by 6, plus 27, give e7. A valid
// character beyond ff becomes one question mark. In invalid input, a sequence that began well and
// was cut becomes one mark (e2 82), while bytes that cannot follow each other get one each (e0 80
// af gives three).
TEST(Utf8, ParaLatin1) {
    // Some literals are split after an escape because A and B are hexadecimal digits: written
    // together, they would be read as part of the escape.
    const Conversao casos[] = {
        {"ASCII", "Skyrazer 123 ~", "Skyrazer 123 ~"},
        {"Portuguese", "A\xc3\xa7\xc3\xa3o, cora\xc3\xa7\xc3\xa3o", "A\xe7\xe3o, cora\xe7\xe3o"},
        {"first and last Latin-1", "\xc2\x80\xc2\xa0\xc2\xa1\xc3\xbf", "\x80\xa0\xa1\xff"},
        {"U+0100, first beyond Latin-1", "a\xc4\x80z", "a?z"},
        {"euro sign", "5\xe2\x82\xac", "5?"},
        {"four-byte emoji", "<\xf0\x9f\x98\x80>", "<?>"},
        {"highest code point", "\xf4\x8f\xbf\xbf", "?"},
        {"stray continuation bytes", "a\x80\xbf" "b", "a??b"},
        {"overlong two-byte NUL", "\xc0\x80", "??"},
        {"overlong two-byte A", "\xc1\x81", "??"},
        {"overlong three-byte", "\xe0\x80\xaf", "???"},
        {"overlong four-byte", "\xf0\x80\x80\xaf", "????"},
        {"surrogate", "\xed\xa0\x80", "???"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????"},
        {"lead bytes that never start anything", "\xf5\xff\xfe", "???"},
        {"cut short at the end", "ok\xe2\x82", "ok?"},
        {"cut short before ASCII", "\xe2\x82" "A\xc3" "B", "?A?B"},
        {"a valid pair after a broken one", "\xe2\xc3\xa9", "?\xe9"},
        {"empty", "", ""},
    };
    for (const auto& c : casos) {
        char buf[64];
        // Filled with a non-zero byte, so that the terminator that ends the string below must come
        // from the call.
        std::memset(buf, 'Z', sizeof buf);
        const int n = ajuda_utf8_para_latin1(buf, sizeof buf, c.utf8.c_str());
        EXPECT_EQ(std::string(buf), c.latin1) << c.nome;
        // The return value counts the bytes written without the terminator.
        EXPECT_EQ(n, static_cast<int>(c.latin1.size())) << c.nome;
    }
}

// The destination is never written past tamanho and always terminated.
TEST(Utf8, LimitesDoDestino) {
    struct Caso {
        // Counts the terminator: 4 leaves room for three characters, and 1 for none.
        int tamanho;
        const char* origem;
        std::string esperado;
    };
    // The limit applies to the output, not to the input: in the second case two source bytes
    // become one, which fills a destination of 2 with its terminator.
    const Caso casos[] = {
        {4, "abcdef", "abc"},
        {2, "\xc3\xa9\xc3\xa9", "\xe9"},
        {3, "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", "??"},
        {1, "abc", ""},
        {7, "abc", "abc"},
    };
    for (const auto& c : casos) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        const int n = ajuda_utf8_para_latin1(buf, c.tamanho, c.origem);
        EXPECT_EQ(std::string(buf), c.esperado) << c.tamanho << " " << c.origem;
        EXPECT_EQ(n, static_cast<int>(c.esperado.size()));
        // Starts at tamanho, not at the end of the text: the bytes between the two belong to the
        // destination and may hold anything.
        for (int i = c.tamanho; i < static_cast<int>(sizeof buf); i++)
            EXPECT_EQ(buf[i], 'Z') << "byte " << i << " written, tamanho " << c.tamanho;
    }
    char buf[4] = {'Z', 'Z', 'Z', 'Z'};
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
    EXPECT_EQ(ajuda_utf8_para_latin1(buf, 0, "abc"), 0);
    EXPECT_EQ(buf[0], 'Z');
    EXPECT_EQ(ajuda_utf8_para_latin1(nullptr, 4, "abc"), 0);
    // A null source still has a destination to terminate: buf turns from four Z into an empty
    // string.
    EXPECT_EQ(ajuda_utf8_para_latin1(buf, 4, nullptr), 0);
    EXPECT_STREQ(buf, "");
}

// ---- Sound names

TEST(AjudaSons, UmEnderecoPorNome) {
    // Static storage starts zeroed, which is the empty table; no call prepares it.
    static AjudaSons s;  // as a game holds it
    // Joined at run time, so that its characters stand at another address than the literals: only
    // the content can show that the names are equal.
    std::string construido = "sons/";
    construido += "bip.wav";
    const String a = ajuda_sons_nome(&s, nullptr, "sons/bip.wav");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "sons/bip.wav");
    // EXPECT_EQ compares the two pointers, EXPECT_STREQ the characters. The same address is what
    // matters here.
    EXPECT_EQ(ajuda_sons_nome(&s, construido.c_str(), nullptr), a);
    EXPECT_EQ(ajuda_sons_nome(&s, "sons/", "bip.wav"), a);
    EXPECT_EQ(ajuda_sons_nome(&s, "", "sons/bip.wav"), a);
    construido = "sons/bop.wav";  // the same buffer, another name
    const String b = ajuda_sons_nome(&s, construido.c_str(), "");
    EXPECT_NE(b, a);
    EXPECT_STREQ(b, "sons/bop.wav");
    EXPECT_STREQ(a, "sons/bip.wav") << "a kept name never changes";
    // Five calls, but only two different joined names.
    EXPECT_EQ(s.n, 2);
}

TEST(AjudaSons, LimitesDaTabela) {
    static AjudaSons s;
    std::vector<String> dados;
    for (int i = 0; i < AJUDA_SONS_MAX; i++) {
        // Gone at the end of each turn, so a pointer that stays valid in dados must lead into the
        // table.
        const std::string n = std::to_string(i) + ".wav";
        dados.push_back(ajuda_sons_nome(&s, "/d/", n.c_str()));
        ASSERT_NE(dados.back(), nullptr) << i;
    }
    EXPECT_EQ(ajuda_sons_nome(&s, "/d/", "novo.wav"), nullptr) << "full";
    // The search must come before the test for a full table. Names were added in order, so "7.wav"
    // has the address at index 7.
    EXPECT_EQ(ajuda_sons_nome(&s, "/d/", "7.wav"), dados[7]) << "names kept still found when full";
    // A set of pointers orders by address: its size shows that no two names share one.
    EXPECT_EQ(std::set<String>(dados.begin(), dados.end()).size(), static_cast<size_t>(AJUDA_SONS_MAX));

    // A second table, since s is full and would refuse any new name whatever its length.
    static AjudaSons t;
    // The limit counts the terminator, so one character less than AJUDA_SOM_NOME_MAX is the
    // longest name kept.
    const std::string cabe(AJUDA_SOM_NOME_MAX - 1, 'a'), excede(AJUDA_SOM_NOME_MAX, 'a');
    // Cut in two so that the limit is tried on the joined length. substr(100) throws on a shorter
    // string, so AJUDA_SOM_NOME_MAX must stay above 100.
    EXPECT_NE(ajuda_sons_nome(&t, cabe.substr(0, 100).c_str(), cabe.substr(100).c_str()), nullptr);
    EXPECT_EQ(ajuda_sons_nome(&t, excede.substr(0, 100).c_str(), excede.substr(100).c_str()), nullptr);
    // The refused name must not use up an entry.
    EXPECT_EQ(t.n, 1);
}

// ---- Fixed steps

struct CasoPasso {
    const char* nome;
    double passo;
    int max;
    std::vector<double> dts;
    // One count for each entry of dts, in the same order.
    std::vector<int> passos;
    double resto;  // acumulado at the end
};

// A frame of 3.5 steps gives 3 and carries half a step. With a cap of 4, a frame of 9.5 steps
// gives 4 and carries nothing, so the next frame of one step gives 1, not 4 again.
TEST(AjudaPassoFixo, PassosPorQuadro) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Steps and frames in binary fractions, so that the sums are exact.
    const CasoPasso casos[] = {
        {"frames shorter than a step", 1.0 / 64, 8, {1.0 / 128, 1.0 / 128, 1.0 / 128}, {0, 1, 0}, 1.0 / 128},
        {"a frame of three steps and a half", 1.0 / 64, 8, {3.5 / 64}, {3}, 0.5 / 64},
        {"exactly the cap", 1.0 / 64, 4, {4.0 / 64}, {4}, 0},
        {"beyond the cap: the rest is dropped", 1.0 / 64, 4, {9.5 / 64, 1.0 / 64}, {4, 1}, 0},
        {"a stall of an hour", 1.0 / 64, 8, {3600, 1.0 / 128}, {8, 0}, 1.0 / 128},
        {"zero, negative, NaN and infinite dt count as 0", 1.0 / 64, 8, {0, -1, NaN, inf, -inf, 1.0 / 128},
         {0, 0, 0, 0, 0, 0}, 1.0 / 128},
        {"after an infinite dt the steps go on", 1.0 / 64, 8, {inf, 1.0 / 64, 2.0 / 64}, {0, 1, 2}, 0},
        {"an infinite step size", inf, 8, {1, inf}, {0, 0}, 0},
        {"no step size", 0, 8, {1, 1}, {0, 0}, 0},
        {"no steps allowed", 1.0 / 64, 0, {1}, {0}, 0},
    };
    for (const auto& c : casos) {
        // One accumulator for the whole case, so that each frame starts from what the frame before
        // it left.
        AjudaPassoFixo p = {c.passo, c.max, 0};
        std::vector<int> n;
        for (double dt : c.dts) n.push_back(ajuda_passo_fixo(&p, dt));
        EXPECT_EQ(n, c.passos) << c.nome;
        EXPECT_EQ(p.acumulado, c.resto) << c.nome;
    }
    // An acumulado gone bad (NaN, infinite, negative) starts again from 0.
    for (double mau : {NaN, inf, -inf, -1.0}) {
        // The bad value is discarded and the frame still counts in full: one step, nothing left.
        // Had -1 been kept, the sum would be negative and give no step.
        AjudaPassoFixo p = {1.0 / 64, 8, mau};
        EXPECT_EQ(ajuda_passo_fixo(&p, 1.0 / 64), 1) << mau;
        EXPECT_EQ(p.acumulado, 0) << mau;
    }
}

// Under frames of uneven length the steps keep pace with the clock.
TEST(AjudaPassoFixo, AcompanhaORelogio) {
    AjudaPassoFixo p = {1.0 / 120, 8, 0};
    // The longest frame is 6 steps; with less than one step carried over, no call reaches the cap
    // of 8. A dropped step would break the sum checked at the end.
    const double dts[] = {0.016, 0.017, 0.001, 0.033, 0.0, 0.050};
    long passos = 0;
    double tempo = 0;
    for (int i = 0; i < 600; i++) {
        const double dt = dts[i % 6];
        tempo += dt;
        passos += ajuda_passo_fixo(&p, dt);
        // Less than a whole step may remain after a call; this is what keeps the fraction below 1.
        EXPECT_LT(p.acumulado, p.passo);
        EXPECT_GE(ajuda_passo_fixo_fracao(&p), 0.0);
        EXPECT_LT(ajuda_passo_fixo_fracao(&p), 1.0);
    }
    // 100 rounds of 0.117 s make 11.7 s, about 1404 steps. Since 1/120 is not exact in binary, the
    // count may differ by one, so steps and remainder are checked together, within a tolerance.
    EXPECT_NEAR(passos * p.passo + p.acumulado, tempo, 1e-9);
}

// ---- The program's folder

TEST(Pasta, DoExecutavel) {
    char buf[4096];
    // Stops the test on failure, since the comparison below would have no path to read.
    ASSERT_EQ(ajuda_pasta_do_executavel(buf, sizeof buf), 1);
    // canonical gives an absolute path with symbolic links resolved. The final slash is part of
    // the result, so a file name can be appended directly.
    const std::string esperado = std::filesystem::canonical(ESTE_PROGRAMA).parent_path().string() + "/";
    EXPECT_EQ(std::string(buf), esperado);
    // Too small for the path: the fallback, paths relative to the working directory.
    const int curto = static_cast<int>(esperado.size());
    // Wipes the path left by the first call; the empty string below must then be written by the
    // failing one.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(ajuda_pasta_do_executavel(buf, curto), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ajuda_pasta_do_executavel(buf, 0), 0);
    EXPECT_EQ(ajuda_pasta_do_executavel(nullptr, 10), 0);
}

}  // namespace
