// gui-captura, installed, against games that make its life hard: a window
// that shrinks or hides, SIGTERM ignored, a child left in the game's process
// group, a busy wait on the fixed clock, the X server or the tool itself
// killed mid-run. Each run ends with its status and message, nothing it
// started is left running (every process that carries the run's mark in
// its environment is looked for, not a name), and nothing is written
// outside --saida. Also: what is refused before the run, and sound at a
// known frame of audio.wav.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "processo.h"
#include "tela.h"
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

// The framework installed once per test run (CTest's instala_framework):
// the tool is run from there.
class Hostil : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tmp = new processo::Temporario("hostil");
        ferramenta = GUI_INSTALADO "/bin/gui-captura";
        ASSERT_EQ(access(ferramenta.c_str(), X_OK), 0) << "no " << ferramenta << " (ctest installs it first)";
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

// The size a PNG's header gives, "WxH"; "" when it is no PNG.
std::string tamanho_png(const std::string& caminho) {
    const std::string b = le_arquivo(caminho);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return "";
    auto be32 = [&](size_t i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; k++) v = v << 8 | static_cast<uint8_t>(b[i + k]);
        return v;
    };
    return std::to_string(be32(16)) + "x" + std::to_string(be32(20));
}

// The folder's entries left by a run that are not its outputs: the private
// folder, half-written files, raw sound.
std::vector<std::string> sobras(const std::string& dir) {
    std::vector<std::string> v;
    for (const std::string& n : arquivos(dir))
        if (n.rfind(".", 0) == 0 || n.find("/.") != std::string::npos || n.find("audio.raw") != std::string::npos)
            v.push_back(n);
    return v;
}

// One hostile game per row, with the status and the words it ends with.
TEST_F(Hostil, JogosHostis) {
    struct Caso {
        const char* nome;
        const char* modo;
        Args args;     // options and timeline, before the game
        int status;
        std::vector<std::string> mensagem;
        bool por_shell = false;  // the game as sh -c "sleep 300 & exec game"
        std::string foto = "";   // the size shot x has, "WxH"
        std::string impresso = "";  // a line the game printed
        size_t erro_max = 0;     // most bytes the tool may print on standard error
    } casos[] = {
        {"window shrinks", "encolhe", {"-e", "frame 20 shot x"}, 0, {"wrote "}, false, "50x50"},
        {"window grows", "cresce", {"-e", "frame 20 shot x"}, 0, {"wrote "}, false, "640x480"},
        {"window moves", "muda", {"-e", "frame 20 click left 10 20", "-e", "frame 25 shot x"}, 0, {"wrote "}, false,
         "320x240", "mouse 10 20 "},
        {"a child in a session of its own", "sessao", {"-e", "frame 5 shot x"}, 0, {"wrote "}},
        {"a child in a group of its own", "grupo", {"-e", "frame 5 shot x"}, 0, {"wrote "}},
        {"two windows", "duas", {"-e", "frame 5 shot x"}, 3,
         {"the game shows 2 windows: gui-captura shoots one", "\"segunda\""}},
        {"200000 lines printed, then an end", "falador", {"-e", "frame 5 shot x"}, 3,
         {"the game ended before -e 1 (frame 5)", "...\nlinha 199970\n", "linha 199999\n"}, false, "", "linha 0",
         16 << 10},
        {"audio.raw removed under the run", "apaga", {"--audio", "disco", "-e", "frame 5 shot x"}, 3,
         {"cannot read the sound " + tmp->dir + "/apaga/saida/.gui-captura-", "audio.raw: No such file or directory"}},
        {"the sound's descriptor pointed elsewhere", "desvia", {"--audio", "disco", "-e", "frame 30 shot x"}, 3,
         {"the fixed clock wrote 0.05 s of sound, not the 0.52 s the run lasted"}},
        {"a sound format the fixed clock cannot record", "formato", {"--audio", "disco", "-e", "frame 5 shot x"}, 3,
         {"the fixed clock: SDL_OpenAudioDevice asked for format 0x8010, 1 channels, 22050 Hz; "
          "the fixed clock records S16 stereo 44100 Hz alone"}},
        {"window hides", "esconde", {"-e", "frame 20 shot x"}, 3,
         {"cannot read the window's picture (X error BadMatch", "not visible"}},
        {"SIGTERM ignored", "ignora", {"-e", "frame 5 shot x"}, 3,
         {"the game did not end within 10 s of SIGTERM", "the game is still running"}},
        {"a child in its group", "filho", {"-e", "frame 5 shot x"}, 0, {"wrote "}},
        {"a shell's child beside it", "", {"-e", "frame 5 shot x"}, 0, {"wrote "}, true},
        {"busy wait on the fixed clock", "espera", {"--limite", "10", "-e", "frame 10 shot x"}, 3,
         {"no frame 10 within 10 s: the game busy-waits on the clock", "advances only when a frame is presented or the game sleeps"}},
    };
    for (const Caso& c : casos) {
        const std::string dir = tmp->dir + "/" + c.modo + (c.por_shell ? "sh" : ""), marca = dir;
        Args a = {"--saida", dir + "/saida"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.push_back("--");
        if (c.por_shell)
            a.insert(a.end(),
                     {"/bin/sh", "-c", "env -u LD_PRELOAD sleep 300 & echo filho $!; exec \"$0\"", JOGO_HOSTIL});
        else
            a.push_back(JOGO_HOSTIL);
        auto r = roda(dir, marca, a, {std::string("JOGO_HOSTIL=") + c.modo});
        EXPECT_EQ(r.status, c.status) << c.nome << "\n" << processo::descreve(r);
        for (const std::string& m : c.mensagem)
            EXPECT_NE((r.saida + r.erro).find(m), std::string::npos) << c.nome << ": " << m << "\n" << processo::descreve(r);
        const std::string saida = le_arquivo(dir + "/saida/saida.txt");
        EXPECT_NE(saida.find("jogo "), std::string::npos) << c.nome << ": the game did not start\n" << processo::descreve(r);
        const std::string modo = c.modo;
        if (modo == "filho" || modo == "sessao" || modo == "grupo" || c.por_shell) {
            EXPECT_NE(saida.find("filho "), std::string::npos) << c.nome << "\n" << saida;
        }
        if (!c.foto.empty()) {
            EXPECT_EQ(tamanho_png(dir + "/saida/x.png"), c.foto) << c.nome;
        }
        if (!c.impresso.empty()) {
            EXPECT_NE(saida.find("\n" + c.impresso), std::string::npos) << c.nome << "\n" << saida.substr(0, 2000);
        }
        if (c.erro_max > 0) {
            EXPECT_LE(r.erro.size(), c.erro_max) << c.nome;
        }
        EXPECT_EQ(sobras(dir + "/saida"), std::vector<std::string>{}) << c.nome;
        confere_limpeza(c.nome, dir, marca);
    }
}

// The tool killed outright, its whole process group killed (the guard
// has a group of its own), the tool interrupted, or its X server killed
// under it: nothing is left, not even the X server's socket or the run's
// private folder; a dead X server is status 3 with its cause, noticed at
// once also on the real clock (the next event is 1000 s away, the run
// given 120 s).
TEST_F(Hostil, MortosNoMeioDaCorrida) {
    struct Caso {
        const char* nome;
        const char* quem;  // what the script kills: the tool, its group or the X server
        const char* sinal;
        Args opcoes;
        int status;        // of the tool
        const char* mensagem;
        const char* modo = "filho";  // of the game
    } casos[] = {
        {"tool killed", "ferramenta", "KILL", {"-e", "frame 1000000 shot x"}, 128 + SIGKILL, ""},
        {"tool killed, the game's child in a session of its own", "ferramenta", "KILL",
         {"-e", "frame 1000000 shot x"}, 128 + SIGKILL, "", "sessao"},
        {"tool's whole group killed", "grupo", "KILL", {"-e", "frame 1000000 shot x"}, 128 + SIGKILL, ""},
        {"tool interrupted", "ferramenta", "INT", {"-e", "frame 1000000 shot x"}, 128 + SIGINT, ""},
        {"tool terminated", "ferramenta", "TERM", {"-e", "frame 1000000 shot x"}, 128 + SIGTERM, ""},
        {"X server killed, fixed clock", "xvfb", "KILL", {"-e", "frame 1000000 shot x"}, 3, "the X server"},
        {"X server killed, real clock", "xvfb", "KILL", {"--relogio", "real", "-e", "at 1000 shot x"}, 3,
         "the X server"},
    };
    for (const Caso& c : casos) {
        const std::string dir = tmp->dir + "/morto-" + c.quem + c.sinal + c.modo + std::to_string(c.opcoes.size()),
                          marca = dir;
        fs::create_directories(dir);
        // The tool in the background, in a session and group of its own
        // (setsid); once the game has said its pids, the victim gets the
        // signal by pid (or by group); the tool's status is the script's.
        const std::string script =
            "setsid \"$@\" & t=$!\n"
            "i=0; until grep -q '^display' \"$0\"/.gui-captura-*/saida.txt 2>/dev/null; do sleep 0.1; i=$((i+1));"
            " [ $i -gt 600 ] && break; done\n"
            "sleep 0.5\n"
            "v=$t; [ \"$QUEM\" = xvfb ] && v=$(sed -n 's/^xvfb //p' \"$0\"/.gui-captura-*/saida.txt)\n"
            "sed -n 's/^display //p' \"$0\"/.gui-captura-*/saida.txt > \"$0/../display\"\n"
            // Only ever one process (or the tool's group), by a pid above 1.
            "case \"$v\" in ''|*[!0-9]*|0|1) echo \"no pid to kill: '$v'\" >&2; kill -9 $t; exit 97;; esac\n"
            "[ \"$QUEM\" = grupo ] && v=-$v\n"
            "kill -s \"$SINAL\" -- \"$v\"\n"
            "wait $t\n";
        Args a = {"/bin/sh", "-c", script, dir + "/saida", ferramenta, "--saida", dir + "/saida"};
        a.insert(a.end(), c.opcoes.begin(), c.opcoes.end());
        a.insert(a.end(), {"--", JOGO_HOSTIL});
        for (const char* d : {"aqui", "casa", "tmp"}) fs::create_directories(dir + "/" + d);
        auto r = processo::executa(a,
                                   {std::string(MARCA) + "=" + marca, "HOME=" + dir + "/casa", "TMPDIR=" + dir + "/tmp",
                                    std::string("JOGO_HOSTIL=") + c.modo, std::string("QUEM=") + c.quem,
                                    std::string("SINAL=") + c.sinal},
                                   LIMITE_S);
        EXPECT_EQ(r.status, c.status) << c.nome << "\n" << processo::descreve(r) << le_arquivo(dir + "/saida/saida.txt");
        EXPECT_NE(r.erro.find(c.mensagem), std::string::npos) << c.nome << "\n" << processo::descreve(r);
        confere_limpeza(c.nome, dir, marca);
        // The socket of the display goes with its server (the guard's work
        // when the tool itself was killed). Another run's server may have
        // taken the number since: a socket something listens on is its.
        std::string display = le_arquivo(dir + "/display");
        while (!display.empty() && display.back() == '\n') display.pop_back();
        ASSERT_EQ(display.rfind(":", 0), 0u) << c.nome << ": the game said no display";
        const std::string sock = "/tmp/.X11-unix/X" + display.substr(1);
        auto deixado = [&] {
            sockaddr_un un = {};
            un.sun_family = AF_UNIX;
            std::snprintf(un.sun_path, sizeof un.sun_path, "%s", sock.c_str());
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool morto = connect(fd, reinterpret_cast<const sockaddr*>(&un), sizeof un) != 0 && errno == ECONNREFUSED;
            close(fd);
            return morto;
        };
        EXPECT_TRUE(processo::espera([&] { return !deixado(); }, RESTOS_S)) << c.nome << ": " << sock << " left";
        EXPECT_EQ(sobras(dir + "/saida"), std::vector<std::string>{}) << c.nome;
    }
}

// Refused before the run: status 2 with the reason, no game started,
// nothing written (no output folder made, the working folder, HOME and
// TMPDIR empty, the folders given left as they were). Names that reach
// outside the output folder, unknown keys, numbers out of range, options
// that do not go together, timelines and recordings at paths that are no
// files; the output folder as the references' folder, a missing reference
// folder, a mask that cannot be read; an input at the name of an output (a
// mask, the timeline, a reference linked into the output folder, the
// game); a shot that would be another's mask; more sound than audio.wav
// may hold. (A read-only output folder is DiscoCheioESoLeitura's.)
TEST_F(Hostil, RecusadosAntesDaCorrida) {
    const std::string dir = tmp->dir + "/recusa", out = dir + "/out";
    fs::create_directories(dir + "/ref");
    fs::create_directories(dir + "/ref2");
    fs::create_directories(out);
    std::ofstream(dir + "/lixo.png") << "not a picture";
    // A real mask, and a timeline, where the run writes.
    const auto copia = processo::executa({ferramenta, "--saida", out, "-e", "frame 2 shot x", "--", JOGO_HOSTIL}, {},
                                         LIMITE_S);
    ASSERT_EQ(copia.status, 0) << processo::descreve(copia);
    fs::remove(out + "/saida.txt");
    std::ofstream(out + "/saida.txt") << "frame 2 shot y\n";
    fs::copy_file(out + "/x.png", dir + "/ref2/y.png");
    fs::create_symlink(out + "/x.png", dir + "/ref2/x.png");
    fs::copy_file(JOGO_HOSTIL, out + "/x.gif");
    const std::string antes_out = le_arquivo(out + "/x.png") + le_arquivo(out + "/saida.txt");
    struct Caso {
        const char* nome;
        Args args;
        std::string mensagem;
        std::string jogo = JOGO_HOSTIL;
    } casos[] = {
        {"output folder is the references'", {"--saida", dir + "/ref", "--esperado", dir + "/ref/", "-e", "frame 2 shot x"},
         "--saida and --esperado are the same folder"},
        {"no reference folder", {"--saida", dir + "/s", "--esperado", dir + "/nada", "-e", "frame 2 shot x"},
         "cannot read the reference folder " + dir + "/nada: No such file or directory"},
        {"a corrupt mask",
         {"--saida", dir + "/s", "--esperado", dir + "/ref", "--mascara", dir + "/lixo.png", "-e", "frame 2 shot x"},
         "cannot read the mask " + dir + "/lixo.png"},
        {"a missing mask", {"--saida", dir + "/s", "--mascara", dir + "/nada.png", "-e", "frame 2 shot x"},
         "cannot read the mask"},
        {"the mask is a shot of the run",
         {"--saida", out, "--esperado", dir + "/ref", "--mascara", out + "/x.png", "-e", "frame 2 shot x"},
         "the mask " + out + "/x.png is " + out + "/x.png, which the run writes"},
        {"the timeline is the game's output", {"--saida", out, "--roteiro", out + "/saida.txt"},
         "the timeline " + out + "/saida.txt is " + out + "/saida.txt, which the run writes"},
        {"a reference links to a shot", {"--saida", out, "--esperado", dir + "/ref2", "-e", "frame 2 shot x"},
         "the reference " + dir + "/ref2/x.png is " + out + "/x.png"},
        {"the game is the GIF", {"--saida", out, "--gif", "x", "-e", "frame 2 shot z"},
         "the game " + out + "/x.gif is " + out + "/x.gif", out + "/x.gif"},
        {"a shot named as a mask", {"--saida", dir + "/s", "-e", "frame 2 shot x.mascara"},
         "a shot's name has no \".mascara\""},
        {"more sound than audio.wav holds", {"--saida", dir + "/s", "--audio", "disco", "-e", "frame 216000 end"},
         "the run would record 3600 s of sound (at most 3600 s with --audio disco)"},
        // Names with a path in them, and keys the game never sees.
        {"a shot's name going up", {"-e", "frame 1 shot ../fora"}, "a shot's name is a plain file name"},
        {"a shot's name from the root", {"-e", "frame 1 shot /tmp/fora"}, "a shot's name is a plain file name"},
        {"a GIF's name going up", {"--gif", "../fora.gif"}, "--gif takes a plain file name"},
        {"an unknown key", {"-e", "frame 1 tap Nada"}, "unknown key \"Nada\""},
        {"the key Application", {"-e", "frame 1 tap Application"}, "unknown key \"Application\""},
        // Numbers out of range, refused before any use.
        {"--fps at 2^32-1", {"--fps", "4294967295"}, "--fps takes a whole number from 1 to 1000"},
        {"--fps wrapping to 61", {"--fps", "4294967357"}, "--fps takes a whole number from 1 to 1000"},
        {"--gif-fps at 2^32", {"--gif", "g", "--gif-fps", "4294967296"}, "--gif-fps takes a whole number from 1 to 100"},
        {"--tolerancia at 2^32-1", {"--tolerancia", "4294967295"}, "--tolerancia takes a whole number from 0 to 255"},
        {"a huge screen", {"--tela", "99999x99999"}, "--tela is WIDTHxHEIGHT, each from 16 to 8192"},
        {"a tiny --limite", {"--limite", "1e-300"}, "--limite takes seconds from 1 to 86400"},
        {"a time beyond any run", {"-e", "at 1e300 shot b"}, "beyond the longest run"},
        {"the largest frame", {"-e", "frame 9223372036854775807 shot b"}, "bad frame number"},
        {"a drag of 2e9 steps", {"-e", "frame 5 drag left 0 0 9 9 2000000000"}, "a drag has at most 10000 steps"},
        {"a move off any screen", {"-e", "frame 1 move 2147483647 2147483647"},
         "whole-pixel coordinates from -32768 to 32767"},
        {"a GIF of ten million pictures", {"--gif", "g", "-e", "frame 10000000 end"}, "the GIF would have"},
        {"frame numbers on the real clock", {"--relogio", "real", "-e", "frame 3 shot x"},
         "frame numbers need the fixed clock"},
        // Timelines that are not files, shots named twice, options that do
        // not go together, recordings that cannot be written.
        {"the timeline a folder", {"--roteiro", dir}, "cannot read the timeline " + dir + ": not a regular file"},
        {"the timeline a device", {"--roteiro", "/dev/zero"}, "cannot read the timeline /dev/zero: not a regular file"},
        {"no timeline", {"--roteiro", dir + "/nada"}, "cannot read the timeline " + dir + "/nada: No such file"},
        {"a shot named twice", {"-e", "frame 2 shot a", "-e", "frame 3 shot a"},
         "-e 2: the shot \"a\" is taken already at -e 1"},
        {"references with a GIF", {"--referencias", "--gif", "g"}, "--referencias writes the references alone"},
        {"a recording with a timeline", {"--gravar", dir + "/g.roteiro", "-e", "frame 1 shot a"},
         "--gravar records a session"},
        {"a recording on the real clock", {"--gravar", dir + "/g.roteiro", "--relogio", "real"},
         "--gravar records a session"},
        {"a recording into a folder", {"--gravar", dir}, "--gravar " + dir + ": not a regular file"},
        {"a recording in no folder", {"--gravar", dir + "/nada/g.roteiro"}, "cannot write in " + dir + "/nada"},
    };
    for (const char* d : {"aqui", "casa", "tmp"}) fs::create_directories(dir + "/" + d);
    const std::vector<std::string> antes_dir = arquivos(dir);
    for (const Caso& c : casos) {
        // Without a --saida of its own, a case would make dir/s.
        Args a = c.args;
        if (std::find(a.begin(), a.end(), "--saida") == a.end()) a.insert(a.begin(), {"--saida", dir + "/s"});
        a.insert(a.end(), {"--", c.jogo});
        auto r = roda(dir, dir, a);
        EXPECT_EQ(r.status, 2) << c.nome << "\n" << processo::descreve(r);
        EXPECT_NE(r.erro.find(c.mensagem), std::string::npos) << c.nome << "\n" << r.erro;
        EXPECT_FALSE(fs::exists(dir + "/s")) << c.nome;
        EXPECT_EQ(arquivos(dir), antes_dir) << c.nome;
        confere_limpeza(c.nome, dir, dir);
        EXPECT_EQ(arquivos(dir + "/ref"), std::vector<std::string>{}) << c.nome;
        EXPECT_EQ(le_arquivo(out + "/x.png") + le_arquivo(out + "/saida.txt"), antes_out) << c.nome;
        EXPECT_EQ(arquivos(out), (std::vector<std::string>{"saida.txt", "x.gif", "x.png"})) << c.nome;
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

// A tenth of a second of a full square wave, mono 44100 Hz, as a WAV file.
void escreve_quadrada(const std::string& caminho) {
    constexpr int FREQ = 44100;
    std::string pcm;
    for (int i = 0; i < FREQ / 10; i++) {
        const int16_t v = (i / 50) % 2 ? 20000 : -20000;
        pcm += static_cast<char>(v & 0xff);
        pcm += static_cast<char>((v >> 8) & 0xff);
    }
    const auto h = wav::cabecalho(FREQ, 1, static_cast<uint32_t>(pcm.size()));
    std::ofstream(caminho, std::ios::binary) << std::string(reinterpret_cast<const char*>(h.data()), h.size()) << pcm;
}

// On the fixed clock a sound started while frame N is drawn begins at
// N / FPS s of audio.wav, to the sample, and the file lasts (END + 1) / FPS
// s; two runs give the same bytes. So through the framework, SDL_OpenAudio's
// callback and SDL_QueueAudio alike. The header is a WAV's, field by field.
TEST_F(Hostil, SomNoQuadroCerto) {
    const std::string dir = tmp->dir + "/som";
    fs::create_directories(dir);
    escreve_quadrada(dir + "/quadrada.wav");
    struct Caso {
        const char* modo;
        int fps, quadro, fim;
    } casos[] = {{"som", 60, 65, 90}, {"som", 60, 1, 10}, {"som", 25, 40, 50},
                 {"antiga", 60, 65, 90}, {"fila", 30, 7, 20}};
    for (const Caso& c : casos) {
        std::string anterior;
        for (int vez = 0; vez < 2; vez++) {
            const std::string s = dir + "/s" + c.modo + std::to_string(c.fps) + "-" + std::to_string(c.quadro) + "-" +
                                  std::to_string(vez);
            auto r = roda(dir, dir,
                          {"--saida", s, "--audio", "disco", "--fps", std::to_string(c.fps), "-e",
                           "frame " + std::to_string(c.fim) + " end", "--", JOGO_HOSTIL},
                          {std::string("JOGO_HOSTIL=") + c.modo, "JOGO_HOSTIL_SOM=" + dir + "/quadrada.wav",
                           "JOGO_HOSTIL_QUADRO=" + std::to_string(c.quadro)});
            ASSERT_EQ(r.status, 0) << c.modo << "\n" << processo::descreve(r);
            const std::string w = le_arquivo(s + "/audio.wav");
            const wav::Formato f = wav::le_cabecalho(w);
            ASSERT_TRUE(f.ok) << s;
            EXPECT_EQ(f.freq, 44100u);
            EXPECT_EQ(f.canais, 2);
            EXPECT_EQ(f.bits, 16);
            // The fields a player reads, as bytes: sizes, byte rate, block.
            auto u32 = [&](size_t i) {
                uint32_t v = 0;
                for (size_t k = 0; k < 4; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(w[i + k])) << (8 * k);
                return v;
            };
            EXPECT_EQ(u32(4), w.size() - 8) << "RIFF size";
            EXPECT_EQ(u32(16), 16u) << "fmt size";
            EXPECT_EQ(u32(28), 44100u * 4) << "bytes per second";
            EXPECT_EQ(u32(32) & 0xffff, 4u) << "bytes per sample frame";
            EXPECT_EQ(u32(40), w.size() - wav::CABECALHO) << "data size";
            const long quadros_de_som = static_cast<long>(f.dados) / 4;
            EXPECT_EQ(quadros_de_som, (c.fim + 1L) * 44100 / c.fps) << "fps " << c.fps;
            long primeiro = -1;
            for (long i = 0; i < quadros_de_som && primeiro < 0; i++)
                if (w[wav::CABECALHO + i * 4] != 0 || w[wav::CABECALHO + i * 4 + 1] != 0) primeiro = i;
            EXPECT_EQ(primeiro, c.quadro * 44100L / c.fps) << c.modo << ", fps " << c.fps << ", frame " << c.quadro;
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
    escreve_quadrada(dir + "/quadrada.wav");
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

// What already sits at the outputs' names in --saida, links to files
// outside it included, is replaced: nothing is written through a link.
TEST_F(Hostil, SaidasNaoSeguemLigacoes) {
    const std::string dir = tmp->dir + "/ligacoes", s = dir + "/saida", fora = dir + "/fora";
    fs::create_directories(s);
    fs::create_directories(fora);
    fs::create_directories(dir + "/ref");
    const std::vector<std::string> nomes = {"saida.txt", "x.png", "x.diff.png", "audio.wav", "g.gif"};
    for (const std::string& n : nomes) {
        std::ofstream(fora + "/" + n) << "outside " << n;
        fs::create_symlink(fora + "/" + n, s + "/" + n);
    }
    // A reference that differs, so x.diff.png is written.
    tela::Quadro preto;
    preto.w = 320;
    preto.h = 240;
    preto.px.assign(320 * 240, tela::Cor{0, 0, 0});
    ASSERT_TRUE(tela::grava_png(dir + "/ref/x.png", preto));
    auto r = roda(dir, dir,
                  {"--saida", s, "--audio", "disco", "--gif", "g", "--esperado", dir + "/ref", "-e", "frame 7 shot x",
                   "--", JOGO_HOSTIL});
    EXPECT_EQ(r.status, 1) << processo::descreve(r);
    for (const std::string& n : nomes) {
        EXPECT_EQ(le_arquivo(fora + "/" + n), "outside " + n) << n << " written through its link";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s + "/" + n))) << n;
    }
    EXPECT_EQ(sobras(s), std::vector<std::string>{});
    confere_limpeza("links", dir, dir);
}

// A remake of references that fails (the game ends early) or is
// interrupted (SIGINT after its first shot) leaves the old set as it was,
// with nothing of the run's among it.
TEST_F(Hostil, ReferenciasRefeitasSoInteiras) {
    const std::string dir = tmp->dir + "/refeitas", ref = dir + "/ref";
    const Args linhas = {"--audio", "disco", "-e", "frame 2 shot a", "-e", "frame 5 shot b", "-e", "frame 8 end"};
    auto roda_ref = [&](const std::string& modo, const Args& mais) {
        Args a = {"--saida", ref, "--referencias"};
        a.insert(a.end(), linhas.begin(), linhas.end());
        a.insert(a.end(), mais.begin(), mais.end());
        a.insert(a.end(), {"--", JOGO_HOSTIL});
        return roda(dir, dir, a, {"JOGO_HOSTIL=" + modo});
    };
    auto r = roda_ref("", {});
    ASSERT_EQ(r.status, 0) << processo::descreve(r);
    const std::vector<std::string> conjunto = {"a.png", "audio.wav", "b.png"};
    ASSERT_EQ(arquivos(ref), conjunto);
    std::string antes;
    for (const std::string& n : conjunto) antes += le_arquivo(ref + "/" + n);
    auto confere = [&](const std::string& como) {
        EXPECT_EQ(arquivos(ref), conjunto) << como;
        std::string agora;
        for (const std::string& n : conjunto) agora += le_arquivo(ref + "/" + n);
        EXPECT_TRUE(agora == antes) << como << ": the old references changed";
    };

    // The game moved by one frame: a set that would differ, had it been kept.
    auto falha = roda_ref("falador", {});
    EXPECT_EQ(falha.status, 3) << processo::descreve(falha);
    EXPECT_NE(falha.erro.find("what it printed (not kept with --referencias)"), std::string::npos) << falha.erro.substr(0, 3000);
    confere("a failed remake");

    // Interrupted once its first shot is made, in the private folder.
    const std::string script =
        "\"$@\" & t=$!\n"
        "i=0; until ls \"$0\"/.gui-captura-*/a.png >/dev/null 2>&1; do sleep 0.05; i=$((i+1));"
        " [ $i -gt 1200 ] && break; done\n"
        "kill -INT $t\n"
        "wait $t\n";
    processo::Resultado c = processo::executa(
        {"/bin/sh", "-c", script, ref, ferramenta, "--saida", ref, "--referencias", "--audio", "disco", "-e",
         "frame 2 shot a", "-e", "frame 100000 shot b", "--", JOGO_HOSTIL},
        {std::string(MARCA) + "=" + dir}, LIMITE_S);
    EXPECT_EQ(c.status, 128 + SIGINT) << processo::descreve(c);
    EXPECT_TRUE(processo::espera([&] { return sobras(ref).empty(); }, RESTOS_S)) << "left in the references";
    confere("an interrupted remake");
    confere_limpeza("remakes", dir, dir);
}

// The private X server lets in only who holds the run's cookie: a client
// without it is refused while the game runs.
TEST_F(Hostil, ServidorXSoComOCookie) {
    const std::string dir = tmp->dir + "/cookie", s = dir + "/saida";
    fs::create_directories(dir);
    processo::Fundo f({ferramenta, "--saida", s, "-e", "frame 1000000 shot x", "--", JOGO_HOSTIL},
                      {std::string(MARCA) + "=" + dir}, dir, dir + "/out.txt", dir + "/err.txt");
    std::string display, privada;
    ASSERT_TRUE(processo::espera(
        [&] {
            for (const std::string& n : arquivos(s))
                if (n.find("saida.txt") != std::string::npos) {
                    for (const std::string& l : processo::linhas(le_arquivo(s + "/" + n)))
                        if (l.rfind("display ", 0) == 0) display = l.substr(8);
                    privada = s + "/" + n.substr(0, n.find('/'));
                }
            return !display.empty();
        },
        LIMITE_S)) << f.relato();
    auto abre = [&](const std::string& autoridade) {
        processo::Resultado r = processo::executa(
            {"/bin/sh", "-c", "XAUTHORITY=\"$1\" xdpyinfo -display \"$0\" >/dev/null", display, autoridade}, {}, 30);
        return r.status;
    };
    EXPECT_NE(abre("/dev/null"), 0) << "a client without the cookie got in on " << display;
    EXPECT_EQ(abre(privada + "/xauthority"), 0) << "the run's own cookie did not open " << display;
    f.mata();
    confere_limpeza("cookie", dir, dir);
}

// A run in a mount namespace of its own with a small tmpfs (mount
// options given) at dir/saida; preparo runs first in it (sh), and the
// folder is copied to dir/copia at the end for the checks. Status 77 when
// the machine allows no such mount.
processo::Resultado em_tmpfs(const std::string& ferramenta, const std::string& dir, const std::string& opcoes,
                             const std::string& preparo, const Args& args, const Args& env) {
    fs::create_directories(dir + "/saida");
    fs::remove_all(dir + "/copia");
    const std::string script = "mount -t tmpfs -o \"$OPCOES\" tmpfs \"$0/saida\" || exit 77\n" + preparo +
                               "\n\"$@\"; rc=$?\ncp -a \"$0/saida\" \"$0/copia\"\nexit $rc\n";
    // unshare's own failure (no mount namespace here, or a root that is no
    // mount point, as in a chroot) is a skip like a tmpfs that cannot be
    // mounted, never the tool's status.
    static const processo::Resultado sonda = processo::executa({"unshare", "--mount", "--fork", "true"}, {}, LIMITE_S);
    if (sonda.status != 0) {
        processo::Resultado r = sonda;
        r.status = 77;
        return r;
    }
    Args a = {"unshare", "--mount", "--fork", "/bin/sh", "-c", script, dir, ferramenta};
    a.insert(a.end(), args.begin(), args.end());
    Args e = {std::string(MARCA) + "=" + dir, "OPCOES=" + opcoes};
    e.insert(e.end(), env.begin(), env.end());
    return processo::executa(a, e, LIMITE_S);
}

// On a full disk the sound that cannot be written fails the run (the clock
// says why), and a remake of references leaves the old set; a read-only
// output folder is refused before the X server starts.
TEST_F(Hostil, DiscoCheioESoLeitura) {
    const std::string dir = tmp->dir + "/disco";
    fs::create_directories(dir + "/velhas");
    auto velhas = roda(dir, dir,
                       {"--saida", dir + "/velhas", "--referencias", "--audio", "disco", "-e", "frame 2 shot a", "-e",
                        "frame 20 end", "--", JOGO_HOSTIL});
    ASSERT_EQ(velhas.status, 0) << processo::descreve(velhas);
    const std::string antes = le_arquivo(dir + "/velhas/a.png") + le_arquivo(dir + "/velhas/audio.wav");
    struct Caso {
        const char* nome;
        const char* opcoes;   // of the tmpfs
        const char* preparo;
        Args args;
        int status;
        std::string mensagem;
        std::vector<std::string> resta;  // in the folder afterwards
    } casos[] = {
        {"sound on a full disk", "size=1m", "", {"--audio", "disco", "-e", "frame 600 end"}, 3,
         "the fixed clock: cannot write the sound into " + dir + "/saida/.gui-captura-", {"saida.txt"}},
        {"references remade on a full disk", "size=1m", "cp \"$0\"/velhas/* \"$0/saida/\"",
         {"--referencias", "--audio", "disco", "-e", "frame 2 shot a", "-e", "frame 600 end"}, 3,
         "No space left on device", {"a.png", "audio.wav"}},
        {"a read-only output folder", "ro,size=1m", "", {"-e", "frame 2 shot a"}, 2,
         "cannot write into the output folder " + dir + "/saida: Read-only file system", {}},
    };
    for (const Caso& c : casos) {
        Args a = {"--saida", dir + "/saida"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.insert(a.end(), {"--", JOGO_HOSTIL});
        auto r = em_tmpfs(ferramenta, dir, c.opcoes, c.preparo, a, {});
        if (r.status == 77) {
            std::printf("skipped \"%s\": no tmpfs can be mounted here (%s)\n", c.nome, r.erro.c_str());
            continue;
        }
        EXPECT_EQ(r.status, c.status) << c.nome << "\n" << processo::descreve(r).substr(0, 4000);
        EXPECT_NE(r.erro.find(c.mensagem), std::string::npos) << c.nome << "\n" << r.erro.substr(0, 4000);
        EXPECT_EQ(arquivos(dir + "/copia"), c.resta) << c.nome;
        if (std::string(c.nome) == "references remade on a full disk") {
            EXPECT_TRUE(le_arquivo(dir + "/copia/a.png") + le_arquivo(dir + "/copia/audio.wav") == antes)
                << "the old references changed";
        }
        if (c.status == 2) {
            EXPECT_EQ(r.erro.find("Xvfb"), std::string::npos) << r.erro;
        }
    }
    confere_limpeza("full disk", dir, dir);
}

// Installed under a path with a space, the fixed clock still loads; started
// with its standard output closed, the tool neither hangs nor writes into
// the X connection.
TEST_F(Hostil, CaminhosEDescritoresEstranhos) {
    const std::string dir = tmp->dir + "/estranhos", prefixo = dir + "/com espaço: e dois pontos";
    fs::create_directories(dir);
    auto i = processo::executa({CMAKE, "--install", BUILD_DIR, "--prefix", prefixo}, {}, LIMITE_S);
    ASSERT_EQ(i.status, 0) << processo::descreve(i);
    auto r = processo::executa({prefixo + "/bin/gui-captura", "--saida", dir + "/s1", "-e", "frame 3 shot x", "--",
                                JOGO_HOSTIL},
                               {std::string(MARCA) + "=" + dir}, LIMITE_S);
    EXPECT_EQ(r.status, 0) << processo::descreve(r);
    EXPECT_EQ(tamanho_png(dir + "/s1/x.png"), "320x240");

    auto fechado = processo::executa({"/bin/sh", "-c", "exec \"$@\" >&-", "sh", ferramenta, "--saida", dir + "/s2",
                                      "-e", "frame 3 shot x", "--", JOGO_HOSTIL},
                                     {std::string(MARCA) + "=" + dir}, LIMITE_S);
    EXPECT_EQ(fechado.status, 0) << processo::descreve(fechado);
    EXPECT_FALSE(fechado.expirou);
    EXPECT_EQ(tamanho_png(dir + "/s2/x.png"), "320x240");
    confere_limpeza("odd paths", dir, dir);
}

// A 16-bit PNG with no colour-space chunk holds its values as they stand:
// the shot's own pixels written so match it.
TEST_F(Hostil, Referencia16BitsSemCor) {
    const std::string dir = tmp->dir + "/dezesseis";
    fs::create_directories(dir + "/ref");
    auto r = roda(dir, dir, {"--saida", dir + "/s", "-e", "frame 7 shot x", "--", JOGO_HOSTIL});
    ASSERT_EQ(r.status, 0) << processo::descreve(r);
    const tela::Quadro q = tela::le_png(dir + "/s/x.png");
    ASSERT_GT(q.w, 0);
    std::FILE* f = std::fopen((dir + "/ref/x.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    png_set_IHDR(p, info, static_cast<png_uint_32>(q.w), static_cast<png_uint_32>(q.h), 16, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<uint8_t> linha(static_cast<size_t>(q.w) * 6);
    std::set<int> valores;
    for (int y = 0; y < q.h; y++) {
        for (int x = 0; x < q.w; x++) {
            const tela::Cor c = q.em(x, y);
            const uint8_t v[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; k++) {
                // v * 257: the 16-bit value of the same level, big-endian.
                linha[static_cast<size_t>(x) * 6 + k * 2] = v[k];
                linha[static_cast<size_t>(x) * 6 + k * 2 + 1] = v[k];
                valores.insert(v[k]);
            }
        }
        png_write_row(p, linha.data());
    }
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
    EXPECT_GT(valores.size(), 2u) << "a frame of one or two levels shows no conversion";
    auto c = roda(dir, dir, {"--saida", dir + "/s", "--esperado", dir + "/ref", "-e", "frame 7 shot x", "--", JOGO_HOSTIL});
    EXPECT_EQ(c.status, 0) << processo::descreve(c);
    EXPECT_NE(c.saida.find("x: matches"), std::string::npos) << processo::descreve(c);
    confere_limpeza("16 bits", dir, dir);
}

}  // namespace
