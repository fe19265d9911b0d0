// tools/gen_fonte.py: placing glyphs by their bounding box, refusing fonts
// it cannot place, and reproducing the committed design table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "processo.h"

namespace {

// Runs the Python generator as a child process and judges it by exit status, standard output and
// error text. The helpers build tiny BDF fonts as text, the fixture saves them in its own folder,
// and the tests look up single table lines by their trailing code comment. The last test feeds a
// real system font and compares the whole output with the committed header.
const std::string RAIZ = FONTE_RAIZ;
const std::string GERADOR = RAIZ + "/tools/gen_fonte.py";
const std::string TABELA = RAIZ + "/framework/fonte_desenhos.h";
const std::string FONTE = "/usr/share/fonts/X11/misc/8x13-ISO8859-1.pcf.gz";

using processo::le_arquivo;

// The descent is derived as 13 - ascent, so the two add up to 13 whatever is passed: 11 gives 2,
// 10 gives 3.
std::string bdf(int ascent, const std::string& glifos) {
    return "STARTFONT 2.1\nFONT -Test-Tiny\nSIZE 12 75 75\nFONTBOUNDINGBOX 8 13 0 -2\n"
           "STARTPROPERTIES 3\nCOPYRIGHT \"Test glyphs.\"\nFONT_ASCENT " +
           std::to_string(ascent) + "\nFONT_DESCENT " + std::to_string(13 - ascent) +
           "\nENDPROPERTIES\n" + glifos + "ENDFONT\n";
}

// bbx holds width, height, x offset and y offset. Each row in linhas must end in a newline,
// because ENDCHAR is appended directly after it.
std::string glifo(const std::string& nome, int cod, const std::string& bbx, const std::string& linhas) {
    return "STARTCHAR " + nome + "\nENCODING " + std::to_string(cod) +
           "\nSWIDTH 568 0\nDWIDTH 8 0\nBBX " + bbx + "\nBITMAP\n" + linhas + "ENDCHAR\n";
}

// Runs the generator; BDF fixtures go to a private directory, removed after.
class Gerador : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no fixture gets written to
    // "/f0.bdf" at the file system root.
    void SetUp() override { ASSERT_FALSE(dir.empty()) << "no temporary folder"; }
    processo::Resultado gera(const std::string& fonte) {
        return processo::executa({"python3", GERADOR, fonte});
    }
    // The counter gives several fixtures in one test distinct paths. The unnamed stream closes at
    // the end of its statement, so the text is on disk before the generator opens it.
    std::string grava_bdf(const std::string& texto) {
        const std::string arq = dir + "/f" + std::to_string(nbdf++) + ".bdf";
        std::ofstream(arq) << texto;
        return arq;
    }
    processo::Temporario tmp{"gen_fonte"};
    // Must stay declared after tmp: members are initialised in declaration order and this one
    // copies from it.
    const std::string dir = tmp.dir;
    int nbdf = 0;
};

// The line of one code in the generated table, or "" when missing.
std::string linha_de(const std::string& saida, const std::string& rotulo) {
    std::stringstream s(saida);
    for (std::string l; std::getline(s, l);)
        if (l.find("// " + rotulo) != std::string::npos) return l;
    return "";
}

TEST_F(Gerador, PlacesGlyphsByTheirBoundingBox) {
    // A 3 x 2 bitmap from column 2 on the descender rows; one pixel in the
    // top-right corner; a code past 255 that is left out.
    const auto arq = grava_bdf(bdf(11, glifo("A", 65, "3 2 2 -2", "E0\nA0\n") +
                                           glifo("canto", 1, "1 1 7 10", "80\n") +
                                           glifo("alto", 300, "8 13 0 -2", std::string(39, '\n'))));
    const auto r = gera(arq);
    ASSERT_EQ(r.status, 0) << r.erro;
    // With ascent 11, offset -2 and height 2 put the top row at 11 - (-2 + 2) = 11. Shifting right
    // by 2 columns turns E0 into 38 and A0 into 28.
    EXPECT_EQ(linha_de(r.saida, "0x41"),
              "    {0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x38,0x28},  // 0x41  65 A A");
    EXPECT_NE(linha_de(r.saida, "0x01").find("{0x01,0x00,"), std::string::npos) << linha_de(r.saida, "0x01");
    // The fixture has no glyph for 0x42, yet its line must be present and blank.
    EXPECT_NE(linha_de(r.saida, "0x42").find("{0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00}"),
              std::string::npos);
    EXPECT_NE(r.saida.find("\"Test glyphs.\""), std::string::npos) << "licence recorded";
    EXPECT_NE(r.saida.find("fonte_desenho[256][13]"), std::string::npos);
}

TEST_F(Gerador, RefusesWhatItCannotPlace) {
    struct Caso { const char* nome; std::string fonte; const char* mensagem; };
    // The first glyph covers columns 7 and 8, the second lands on row 11 - (-3 + 1) = 13; the cell
    // ends at column 7 and row 12.
    const Caso casos[] = {
        {"ink right of the cell", grava_bdf(bdf(11, glifo("largo", 65, "2 1 7 0", "C0\n"))),
         "outside the 8 x 13 cell"},
        {"ink below the cell", grava_bdf(bdf(11, glifo("fundo", 65, "1 1 0 -3", "80\n"))),
         "outside the 8 x 13 cell"},
        {"another cell height", grava_bdf(bdf(10, "")), "not an 8 x 13 font"},
        {"no such file", "/nonexistent/8x13.pcf.gz", "cannot read"},
    };
    for (const auto& k : casos) {
        const auto r = gera(k.fonte);
        EXPECT_EQ(r.status, 1) << k.nome;
        // An uncaught Python exception also exits with 1, so the message is what shows a
        // deliberate refusal.
        EXPECT_NE(r.erro.find(k.mensagem), std::string::npos) << k.nome << ": " << r.erro;
    }
}

#if GUI_COM_PCF2BDF
TEST_F(Gerador, ReproducesTheCommittedTable) {
    if (access(FONTE.c_str(), R_OK) != 0)
        GTEST_SKIP() << FONTE << " is missing (Debian package xfonts-base)";
    const auto r = gera(FONTE);
    ASSERT_EQ(r.status, 0) << r.erro;
    const std::string tabela = le_arquivo(TABELA);
    if (r.saida == tabela) return;
    std::stringstream a(r.saida), b(tabela);
    std::string la, lb;
    // Counts from 1 and stops at the first differing pair, leaving both lines in la and lb for the
    // message.
    int n = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) n++;
    FAIL() << "framework/fonte_desenhos.h differs from the generator's output at line " << n
           << ":\n  generated: " << la << "\n  committed: " << lb;
}
#endif

}  // namespace
