// gui-captura, installed, against games that make its life hard: a window
// that shrinks or hides, SIGTERM ignored, a child left in the game's process
// group, a busy wait on the fixed clock, the X server or the tool itself
// killed mid-run. Each run ends with its status and message, nothing it
// started is left running (every process that carries the run's mark in
// its environment is looked for, not a name), and nothing is written
// outside --saida. Also: what is refused before the run, and sound at a
// known frame of audio.wav.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "processo.h"
#include "wav.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

constexpr double LIMITE_S = 120;   // bound on one run of the tool
constexpr double RESTOS_S = 10;    // time given to what a run started to go
constexpr const char* MARCA = "GUI_CAPTURA_TESTE_MARCA";

using processo::le_arquivo;

// The processes alive (zombies aside) whose environment holds MARCA=marca:
// "pid command line" each.
std::vector<std::string> com_a_marca(const std::string& marca) {
    std::vector<std::string> v;
    for (pid_t pid : processo::com_ambiente(std::string(MARCA) + "=" + marca)) {
        std::string cmd = le_arquivo("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : cmd)
            if (c == '\0') c = ' ';
        v.push_back(std::to_string(pid) + " " + cmd);
    }
    return v;
}

// What the run marked still runs after RESTOS_S; ended here, by pid.
std::vector<std::string> restos(const std::string& marca) {
    std::vector<std::string> v;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(RESTOS_S);
    do {
        v = com_a_marca(marca);
        if (v.empty()) return v;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < fim);
    for (const std::string& p : v)
        if (std::stoi(p) > 1) kill(std::stoi(p), SIGKILL);
    return v;
}

using processo::arquivos;

// The framework installed once for all cases: the tool is run from there.
class Hostil : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tmp = new processo::Temporario("hostil");
        auto i = processo::executa({CMAKE, "--install", BUILD_DIR, "--prefix", tmp->dir + "/prefixo"}, {}, LIMITE_S);
        ASSERT_EQ(i.status, 0) << processo::descreve(i);
        ferramenta = tmp->dir + "/prefixo/bin/gui-captura";
    }
    static void TearDownTestSuite() {
        delete tmp;
        tmp = nullptr;
    }
    static processo::Temporario* tmp;
    static std::string ferramenta;

    // A run of the tool from an empty working folder with a HOME and TMPDIR
    // of its own, marked; dir gets saida/ and what the run may write.
    processo::Resultado roda(const std::string& dir, const std::string& marca, const Args& args,
                             const Args& env = {}) {
        for (const char* d : {"aqui", "casa", "tmp"}) fs::create_directories(dir + "/" + d);
        Args a = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir + "/aqui", ferramenta};
        a.insert(a.end(), args.begin(), args.end());
        Args e = {std::string(MARCA) + "=" + marca, "HOME=" + dir + "/casa", "TMPDIR=" + dir + "/tmp"};
        e.insert(e.end(), env.begin(), env.end());
        return processo::executa(a, e, LIMITE_S);
    }

    // Nothing left running, nothing written but dir/saida.
    void confere_limpeza(const std::string& nome, const std::string& dir, const std::string& marca) {
        const auto v = restos(marca);
        std::string lista;
        for (const std::string& p : v) lista += "  " + p + "\n";
        EXPECT_TRUE(v.empty()) << nome << ": left running:\n" << lista;
        for (const char* d : {"aqui", "casa", "tmp"})
            EXPECT_EQ(arquivos(dir + "/" + d), std::vector<std::string>{}) << nome << ": written in " << d;
    }
};
processo::Temporario* Hostil::tmp = nullptr;
std::string Hostil::ferramenta;

// One hostile game per row, with the status and the words it ends with.
TEST_F(Hostil, JogosHostis) {
    struct Caso {
        const char* nome;
        const char* modo;
        Args args;     // options and timeline, before the game
        int status;
        std::vector<std::string> mensagem;
        bool por_shell = false;  // the game as sh -c "sleep 300 & exec game"
    } casos[] = {
        {"window shrinks", "encolhe", {"-e", "frame 20 shot x"}, 0, {"wrote "}},
        {"window hides", "esconde", {"-e", "frame 20 shot x"}, 3,
         {"cannot read the window's picture (X error BadMatch", "not visible"}},
        {"SIGTERM ignored", "ignora", {"-e", "frame 5 shot x"}, 3,
         {"the game did not end within 10 s of SIGTERM", "the game is still running"}},
        {"a child in its group", "filho", {"-e", "frame 5 shot x"}, 0, {"wrote "}},
        {"a shell's child beside it", "", {"-e", "frame 5 shot x"}, 0, {"wrote "}, true},
        {"busy wait on the fixed clock", "espera", {"--limite", "10", "-e", "frame 10 shot x"}, 3,
         {"no frame 10 within 10 s: the game waits on the clock", "advances only when a frame is presented"}},
    };
    for (const Caso& c : casos) {
        const std::string dir = tmp->dir + "/" + c.modo + (c.por_shell ? "sh" : ""), marca = dir;
        Args a = {"--saida", dir + "/saida"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.push_back("--");
        if (c.por_shell)
            a.insert(a.end(), {"/bin/sh", "-c", "sleep 300 & echo filho $!; exec \"$0\"", JOGO_HOSTIL});
        else
            a.push_back(JOGO_HOSTIL);
        auto r = roda(dir, marca, a, {std::string("JOGO_HOSTIL=") + c.modo});
        EXPECT_EQ(r.status, c.status) << c.nome << "\n" << processo::descreve(r);
        for (const std::string& m : c.mensagem)
            EXPECT_NE((r.saida + r.erro).find(m), std::string::npos) << c.nome << ": " << m << "\n" << processo::descreve(r);
        const std::string saida = le_arquivo(dir + "/saida/saida.txt");
        EXPECT_NE(saida.find("jogo "), std::string::npos) << c.nome << ": the game did not start\n" << processo::descreve(r);
        if (std::string(c.modo) == "filho" || c.por_shell) {
            EXPECT_NE(saida.find("filho "), std::string::npos) << c.nome << "\n" << saida;
        }
        confere_limpeza(c.nome, dir, marca);
    }
}

// The tool killed outright, or its X server killed under it: nothing is
// left; a dead X server is status 3 with its cause, noticed at once also on
// the real clock (the next event is 1000 s away, the run given 120 s).
TEST_F(Hostil, MortosNoMeioDaCorrida) {
    struct Caso {
        const char* nome;
        const char* quem;  // what the script kills: the tool or the X server
        Args opcoes;
        int status;        // of the tool
        const char* mensagem;
    } casos[] = {
        {"tool killed", "ferramenta", {"-e", "frame 1000000 shot x"}, 128 + SIGKILL, ""},
        {"X server killed, fixed clock", "xvfb", {"-e", "frame 1000000 shot x"}, 3, "the X server"},
        {"X server killed, real clock", "xvfb", {"--relogio", "real", "-e", "at 1000 shot x"}, 3, "the X server"},
    };
    for (const Caso& c : casos) {
        const std::string dir = tmp->dir + "/morto-" + c.quem + std::to_string(c.opcoes.size()), marca = dir;
        fs::create_directories(dir);
        // The tool in the background; once the game has said its pids, the
        // victim gets SIGKILL by pid; the tool's status is the script's.
        const std::string script =
            "\"$@\" & t=$!\n"
            "i=0; until grep -q '^xvfb' \"$0\"/.gui-captura-*/saida.txt 2>/dev/null; do sleep 0.1; i=$((i+1));"
            " [ $i -gt 600 ] && break; done\n"
            "sleep 0.5\n"
            "v=$t; [ \"$QUEM\" = ferramenta ] || v=$(sed -n 's/^xvfb //p' \"$0\"/.gui-captura-*/saida.txt)\n"
            // Only ever one process, by a pid above 1.
            "case \"$v\" in ''|*[!0-9]*|0|1) echo \"no pid to kill: '$v'\" >&2; kill -9 $t; exit 97;; esac\n"
            "kill -9 \"$v\"\n"
            "wait $t\n";
        Args a = {"/bin/sh", "-c", script, dir + "/saida", ferramenta, "--saida", dir + "/saida"};
        a.insert(a.end(), c.opcoes.begin(), c.opcoes.end());
        a.insert(a.end(), {"--", JOGO_HOSTIL});
        for (const char* d : {"aqui", "casa", "tmp"}) fs::create_directories(dir + "/" + d);
        auto r = processo::executa(a,
                                   {std::string(MARCA) + "=" + marca, "HOME=" + dir + "/casa", "TMPDIR=" + dir + "/tmp",
                                    "JOGO_HOSTIL=filho", std::string("QUEM=") + c.quem},
                                   LIMITE_S);
        EXPECT_EQ(r.status, c.status) << c.nome << "\n" << processo::descreve(r) << le_arquivo(dir + "/saida/saida.txt");
        EXPECT_NE(r.erro.find(c.mensagem), std::string::npos) << c.nome << "\n" << processo::descreve(r);
        confere_limpeza(c.nome, dir, marca);
    }
}

// Refused before the run (status 2, no game started, the output folder
// left as it was): the output folder as the references' folder, a missing
// reference folder, a mask that cannot be read.
TEST_F(Hostil, RecusadosAntesDaCorrida) {
    const std::string dir = tmp->dir + "/recusa";
    fs::create_directories(dir + "/ref");
    std::ofstream(dir + "/lixo.png") << "not a picture";
    struct Caso {
        const char* nome;
        Args args;
        std::string mensagem;
    } casos[] = {
        {"output folder is the references'", {"--saida", dir + "/ref", "--esperado", dir + "/ref/"},
         "--saida and --esperado are the same folder"},
        {"no reference folder", {"--saida", dir + "/s", "--esperado", dir + "/nada"},
         "cannot read the reference folder " + dir + "/nada: No such file or directory"},
        {"a corrupt mask", {"--saida", dir + "/s", "--esperado", dir + "/ref", "--mascara", dir + "/lixo.png"},
         "cannot read the mask " + dir + "/lixo.png"},
        {"a missing mask", {"--saida", dir + "/s", "--mascara", dir + "/nada.png"}, "cannot read the mask"},
    };
    for (const Caso& c : casos) {
        Args a = c.args;
        a.insert(a.end(), {"-e", "frame 2 shot x", "--", JOGO_HOSTIL});
        auto r = roda(dir, dir, a);
        EXPECT_EQ(r.status, 2) << c.nome << "\n" << processo::descreve(r);
        EXPECT_NE(r.erro.find(c.mensagem), std::string::npos) << c.nome << "\n" << r.erro;
        EXPECT_FALSE(fs::exists(dir + "/s")) << c.nome;
        EXPECT_EQ(arquivos(dir + "/ref"), std::vector<std::string>{}) << c.nome;
    }
}

uint32_t crc32(const std::string& s) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// References that are not what they seem: a header claiming 30000 x 30000
// pixels is not decoded (the sizes are compared first), a corrupt file is
// named as such, not as missing.
TEST_F(Hostil, ReferenciasEnganosas) {
    const std::string dir = tmp->dir + "/enganosas";
    fs::create_directories(dir + "/ref");
    const std::string ihdr = "IHDR" + be32(30000) + be32(30000) + std::string("\x08\x06\x00\x00\x00", 5);
    std::ofstream(dir + "/ref/grande.png", std::ios::binary)
        << "\x89PNG\r\n\x1a\n" << be32(13) << ihdr << be32(crc32(ihdr)) << std::string(100, '\0');
    std::ofstream(dir + "/ref/estragada.png", std::ios::binary) << "\x89PNG\r\n\x1a\n garbage";
    auto r = roda(dir, dir,
                  {"--saida", dir + "/s", "--esperado", dir + "/ref", "-e", "frame 2 shot grande", "-e",
                   "frame 3 shot estragada", "--", JOGO_HOSTIL});
    EXPECT_EQ(r.status, 1) << processo::descreve(r);
    EXPECT_NE(r.erro.find("grande: DIFFERS: the frame is 320x240, the reference " + dir + "/ref/grande.png 30000x30000"),
              std::string::npos) << r.erro;
    EXPECT_NE(r.erro.find("estragada: DIFFERS: cannot read the reference " + dir + "/ref/estragada.png"),
              std::string::npos) << r.erro;
    // The "wrote" lines come before the comparison's, in one stream as in ctest.
    auto j = processo::executa({"/bin/sh", "-c", "\"$@\" 2>&1", "sh", ferramenta, "--saida", dir + "/s2", "--esperado",
                                dir + "/ref", "-e", "frame 2 shot grande", "--", JOGO_HOSTIL},
                               {}, LIMITE_S);
    const size_t escreveu = j.saida.find("wrote "), difere = j.saida.find("DIFFERS");
    EXPECT_LT(escreveu, difere) << j.saida;
    confere_limpeza("references", dir, dir);
}

// On the fixed clock a sound started while frame N is drawn begins at
// N / FPS s of audio.wav, to the sample, and the file lasts (END + 1) / FPS
// s; two runs give the same bytes.
TEST_F(Hostil, SomNoQuadroCerto) {
    const std::string dir = tmp->dir + "/som";
    fs::create_directories(dir);
    // A tenth of a second of a full square wave, mono 44100 Hz.
    constexpr int FREQ = 44100;
    std::string pcm;
    for (int i = 0; i < FREQ / 10; i++) {
        const int16_t v = (i / 50) % 2 ? 20000 : -20000;
        pcm += static_cast<char>(v & 0xff);
        pcm += static_cast<char>((v >> 8) & 0xff);
    }
    const auto h = wav::cabecalho(FREQ, 1, static_cast<uint32_t>(pcm.size()));
    std::ofstream(dir + "/quadrada.wav", std::ios::binary)
        << std::string(reinterpret_cast<const char*>(h.data()), h.size()) << pcm;
    struct Caso {
        int fps, quadro, fim;
    } casos[] = {{60, 65, 90}, {60, 1, 10}, {25, 40, 50}};
    for (const Caso& c : casos) {
        std::string anterior;
        for (int vez = 0; vez < 2; vez++) {
            const std::string s = dir + "/s" + std::to_string(c.fps) + "-" + std::to_string(c.quadro) + "-" +
                                  std::to_string(vez);
            auto r = roda(dir, dir,
                          {"--saida", s, "--audio", "disco", "--fps", std::to_string(c.fps), "-e",
                           "frame " + std::to_string(c.fim) + " end", "--", JOGO_HOSTIL},
                          {"JOGO_HOSTIL=som", "JOGO_HOSTIL_SOM=" + dir + "/quadrada.wav",
                           "JOGO_HOSTIL_QUADRO=" + std::to_string(c.quadro)});
            ASSERT_EQ(r.status, 0) << processo::descreve(r);
            const std::string w = le_arquivo(s + "/audio.wav");
            const wav::Formato f = wav::le_cabecalho(w);
            ASSERT_TRUE(f.ok) << s;
            EXPECT_EQ(f.freq, 44100u);
            EXPECT_EQ(f.canais, 2);
            EXPECT_EQ(f.bits, 16);
            const long quadros_de_som = static_cast<long>(f.dados) / 4;
            EXPECT_EQ(quadros_de_som, (c.fim + 1L) * 44100 / c.fps) << "fps " << c.fps;
            long primeiro = -1;
            for (long i = 0; i < quadros_de_som && primeiro < 0; i++)
                if (w[wav::CABECALHO + i * 4] != 0 || w[wav::CABECALHO + i * 4 + 1] != 0) primeiro = i;
            EXPECT_EQ(primeiro, c.quadro * 44100L / c.fps) << "fps " << c.fps << ", frame " << c.quadro;
            if (vez == 1) {
                EXPECT_TRUE(w == anterior) << "two runs, two audio files";
            }
            anterior = w;
        }
    }
    confere_limpeza("sound", dir, dir);
}

// References made with --referencias: the shots and, with --audio disco,
// audio.wav, nothing else; an old picture no shot made is named. A later
// run matches them, pictures and sound; the sound a frame later does not,
// and the message says from when.
TEST_F(Hostil, ReferenciasFeitasEComparadas) {
    const std::string dir = tmp->dir + "/referencias", ref = dir + "/ref";
    fs::create_directories(ref);
    std::ofstream(ref + "/velha.png") << "old";
    fs::copy_file(tmp->dir + "/som/quadrada.wav", dir + "/quadrada.wav");
    auto roda_com = [&](const Args& opcoes, int quadro) {
        Args a = opcoes;
        a.insert(a.end(), {"--audio", "disco", "-e", "frame 3 shot a", "-e", "frame 30 shot b", "-e",
                           "frame 40 end", "--", JOGO_HOSTIL});
        return roda(dir, dir, a,
                    {"JOGO_HOSTIL=som", "JOGO_HOSTIL_SOM=" + dir + "/quadrada.wav",
                     "JOGO_HOSTIL_QUADRO=" + std::to_string(quadro)});
    };
    auto r = roda_com({"--saida", ref, "--referencias"}, 20);
    ASSERT_EQ(r.status, 0) << processo::descreve(r);
    EXPECT_EQ(arquivos(ref), (std::vector<std::string>{"a.png", "audio.wav", "b.png", "velha.png"}));
    EXPECT_NE(r.erro.find("warning: " + ref + "/velha.png was made by no shot of this run"), std::string::npos)
        << r.erro;
    fs::remove(ref + "/velha.png");

    auto igual = roda_com({"--saida", dir + "/s1", "--esperado", ref}, 20);
    EXPECT_EQ(igual.status, 0) << processo::descreve(igual);
    EXPECT_NE(igual.saida.find("audio: matches " + ref + "/audio.wav"), std::string::npos) << processo::descreve(igual);
    auto tarde = roda_com({"--saida", dir + "/s2", "--esperado", ref}, 21);
    EXPECT_EQ(tarde.status, 1) << processo::descreve(tarde);
    EXPECT_NE(tarde.erro.find("audio: DIFFERS from " + ref + "/audio.wav from 0.3333 s on"), std::string::npos)
        << processo::descreve(tarde);
    confere_limpeza("references", dir, dir);
}

}  // namespace
