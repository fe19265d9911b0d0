// The Windows build played under Wine, the way a player meets it: the zips
// of "scripts/windows test BUILD" unpacked, each game started in its folder
// on a private Xvfb, real xdotool clicks and keys, the window read back from
// the screen, the sound from SDL's disk audio driver; beside each, the Linux
// build doing the same.
//
// Wine runs in the build's own prefix (WIN_DIR/wine), with one Wine server
// for the whole run, ended by "wineserver -k". Every Wine run writes to
// files: a pipe would stay open as long as that server lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "amostras.h"
#include "fora.h"
#include "janelas.h"

namespace {

namespace fs = std::filesystem;

constexpr double LIMITE_S = 60;     // bound on every wait; each ends once its condition holds
constexpr tela::Cor PRETO = {0, 0, 0};
constexpr tela::Cor VERMELHO = {255, 0, 0};  // Skyrazer's helicopter
constexpr tela::Cor BRANCO = {255, 255, 255};  // its bomb
constexpr int FREQ = 44100;         // the disk audio driver: S16LE stereo at 44100 Hz
constexpr int AUDIVEL = 100;        // |sample| above this is heard
constexpr const char* VERSAO_ZIP = "-windows-x86_64.zip";

const std::string PREFIXO = std::string(WIN_DIR) + "/wine";

// The environment of every Wine run: the build's prefix, quiet, no
// installers offered.
std::vector<std::string> ambiente_wine(std::vector<std::string> mais) {
    mais.insert(mais.end(), {"WINEPREFIX=" + PREFIXO, "WINEDEBUG=-all",
                             "WINEDLLOVERRIDES=mscoree,mshtml=", "SDL_VIDEODRIVER=", "LP_NUM_THREADS=2"});
    return mais;
}

// Unix path -> the path Wine's programs see (drive Z: is /).
std::string no_wine(const std::string& p) { return "Z:" + p; }

bool termina_com(const std::string& s, const std::string& fim) {
    return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}

using processo::linhas;

// Pixels of colour c in rows y0 to y1 - 1 (y1 -1: to the bottom).
int conta(const tela::Quadro& q, tela::Cor c, int y0 = 0, int y1 = -1) {
    int n = 0;
    if (y1 < 0) y1 = q.h;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < q.w; x++) n += q.em(x, y) == c;
    return n;
}

// Pixels that are not black in the same rows.
int acesos(const tela::Quadro& q, int y0 = 0, int y1 = -1) {
    return q.w * ((y1 < 0 ? q.h : y1) - y0) - conta(q, PRETO, y0, y1);
}

// The shared state of the run: one X server, the unpacked zips, the end of
// the Wine server.
struct Ambiente : testing::Environment {
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(PREFIXO))
            << "no Wine prefix in " << PREFIXO << ": run scripts/windows test <build dir> first";
        ASSERT_TRUE(x.ok()) << x.porque;
        ASSERT_FALSE(tmp.dir.empty());
        // A server left by an earlier run (of the build, or one cut short)
        // would serve this run's programs with its own display.
        encerra_servidor();
        for (const auto& e : fs::directory_iterator(WIN_DIR)) {
            const std::string n = e.path().filename().string();
            if (n.size() > std::strlen(VERSAO_ZIP) && termina_com(n, VERSAO_ZIP)) zips.push_back(e.path());
        }
        std::sort(zips.begin(), zips.end());
        ASSERT_EQ(zips.size(), 2u) << "expected the zips of skyrazer and bolhas in " << WIN_DIR;
        for (const auto& z : zips)
            ASSERT_TRUE(fora::passo({CMAKE, "-E", "chdir", tmp.dir, CMAKE, "-E", "tar", "xf", z.string()}));
    }
    void TearDown() override { encerra_servidor(); }

    // The game's folder, unpacked from its zip.
    std::string pasta(const std::string& jogo) const {
        for (const auto& z : zips) {
            const std::string n = z.filename().string();
            if (n.rfind(jogo + "-", 0) == 0) return tmp.dir + "/" + n.substr(0, n.size() - 4);
        }
        return "";
    }

    static void encerra_servidor() {
        const std::string log = std::string(WIN_DIR) + "/wineserver-k.txt";
        processo::Fundo k({WINESERVER, "-k"}, ambiente_wine({}), WIN_DIR, log);
        k.espera(LIMITE_S);
    }

    processo::Xvfb x{1024, 768};
    processo::Temporario tmp{"windows"};
    std::vector<fs::path> zips;
};

Ambiente* amb = nullptr;

// A program under Wine on the test's X server, run in dir, output in a file.
struct NoWine {
    NoWine(const std::vector<std::string>& argv, const std::string& dir, std::vector<std::string> env,
           const std::string& nome)
        : saida(amb->tmp.dir + "/" + nome + ".txt") {
        std::vector<std::string> a = {WINE};
        a.insert(a.end(), argv.begin(), argv.end());
        env.push_back(amb->x.env());
        p = std::make_unique<processo::Fundo>(a, ambiente_wine(env), dir, saida);
    }
    std::string escreveu() const { return processo::le_arquivo(saida); }
    std::string saida;
    std::unique_ptr<processo::Fundo> p;
};

class Windows : public testing::Test {
protected:
    void SetUp() override {
        if (amb == nullptr || !amb->x.ok() || amb->zips.size() != 2) GTEST_SKIP() << "no set-up (see above)";
    }
};

// ---- The test game: every drawing call and all 256 glyphs, read back.

// Runs the game and gives its frame as PPM bytes; empty on failure, with why.
std::string quadro(const std::vector<std::string>& argv, const std::string& ppm, bool wine, std::string* porque) {
    std::unique_ptr<processo::Fundo> f;
    const std::string saida = ppm + ".txt";
    if (wine) {
        std::vector<std::string> a = {WINE};
        a.insert(a.end(), argv.begin(), argv.end());
        f = std::make_unique<processo::Fundo>(
            a, ambiente_wine({amb->x.env(), "SDL_AUDIODRIVER=dummy", "JOGO_DESENHO_PPM=" + no_wine(ppm)}),
            fs::path(argv[0]).parent_path().string(), saida);
    } else {
        f = std::make_unique<processo::Fundo>(
            argv, std::vector<std::string>{amb->x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
                                           "JOGO_DESENHO_PPM=" + ppm},
            amb->tmp.dir, saida);
    }
    if (!f->espera(LIMITE_S) || f->status != 0) {
        *porque = argv[0] + (f->status < 0 ? std::string(" still runs") : " ended with " + std::to_string(f->status)) +
                  "; it printed:\n" + processo::le_arquivo(saida);
        return "";
    }
    return processo::le_arquivo(ppm);
}

TEST_F(Windows, DesenhoIgualAoDoLinux) {
    std::string porque;
    const std::string linux_ = quadro({DESENHO_LINUX}, amb->tmp.dir + "/linux.ppm", false, &porque);
    ASSERT_FALSE(linux_.empty()) << porque;
    const std::string exe = std::string(WIN_DIR) + "/tests/windows/jogo_desenho.exe";
    const std::string win = quadro({exe}, amb->tmp.dir + "/windows.ppm", true, &porque);
    ASSERT_FALSE(win.empty()) << porque;
    const std::string cabeca = "P6\n800 600\n255\n";
    ASSERT_EQ(win.size(), cabeca.size() + 800u * 600 * 3);
    ASSERT_EQ(win.substr(0, cabeca.size()), cabeca);
    ASSERT_EQ(linux_.size(), win.size());
    long diferentes = 0, primeiro = -1, lit = 0;
    for (size_t i = cabeca.size(); i < win.size(); i += 3) {
        if (linux_.compare(i, 3, win, i, 3) != 0) {
            if (primeiro < 0) primeiro = static_cast<long>((i - cabeca.size()) / 3);
            diferentes++;
        }
        lit += linux_[i] || linux_[i + 1] || linux_[i + 2];
    }
    EXPECT_GT(lit, 20000) << "the Linux frame is nearly black";
    EXPECT_EQ(diferentes, 0) << "first differing pixel at (" << primeiro % 800 << ", " << primeiro / 800
                             << "); frames kept in " << WIN_DIR;
    if (diferentes) {
        fs::copy_file(amb->tmp.dir + "/linux.ppm", std::string(WIN_DIR) + "/linux.ppm",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(amb->tmp.dir + "/windows.ppm", std::string(WIN_DIR) + "/windows.ppm",
                      fs::copy_options::overwrite_existing);
    }
}

// ---- Game controllers: SDL's virtual ones played into the framework give
// the same gui_tecla calls on Windows as on Linux (XInput itself needs a
// real pad, which Wine has none of here).

// Runs jogo_pad and gives what it wrote; empty on failure, with why.
std::string pad(const std::vector<std::string>& argv, const std::string& arq, bool wine, std::string* porque) {
    std::unique_ptr<processo::Fundo> f;
    const std::string saida = arq + ".saida";
    if (wine) {
        std::vector<std::string> a = {WINE};
        a.insert(a.end(), argv.begin(), argv.end());
        f = std::make_unique<processo::Fundo>(
            a, ambiente_wine({amb->x.env(), "SDL_AUDIODRIVER=dummy", "JOGO_PAD_SAIDA=" + no_wine(arq)}),
            fs::path(argv[0]).parent_path().string(), saida);
    } else {
        f = std::make_unique<processo::Fundo>(
            argv, std::vector<std::string>{amb->x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
                                           "JOGO_PAD_SAIDA=" + arq},
            amb->tmp.dir, saida);
    }
    if (!f->espera(LIMITE_S) || f->status != 0) {
        *porque = argv[0] + (f->status < 0 ? std::string(" still runs") : " ended with " + std::to_string(f->status)) +
                  "; it printed:\n" + processo::le_arquivo(saida) + "\nand wrote:\n" + processo::le_arquivo(arq);
        return "";
    }
    return processo::le_arquivo(arq);
}

TEST_F(Windows, PadComoNoLinux) {
    std::string porque;
    const std::string linux_ = pad({PAD_LINUX}, amb->tmp.dir + "/pad_linux.txt", false, &porque);
    ASSERT_FALSE(linux_.empty()) << porque;
    const std::string exe = std::string(WIN_DIR) + "/tests/windows/jogo_pad.exe";
    const std::string win = pad({exe}, amb->tmp.dir + "/pad_windows.txt", true, &porque);
    ASSERT_FALSE(win.empty()) << porque;
    for (const char* linha : {"tecla \"Pad A\" 0", "tecla \"Pad Guide\" 1", "tecla \"Pad Right\" 1",
                              "tecla \"Pad RT\" 0", "tecla \"Pad2 B\" 1", "fim"})
        EXPECT_NE(linux_.find(linha), std::string::npos) << "the Linux run lacks " << linha << ":\n" << linux_;
    EXPECT_EQ(win, linux_);
}

// ---- What ships: each zip's programs and DLLs import only DLLs of the zip
// and Windows' own.

// The DLLs the .exe and .dll files of dir import, lower case; each one not
// in dir nor Windows' own is a failure.
std::set<std::string> importadas(const std::string& dir, const std::string& quem) {
    static const std::set<std::string> DO_WINDOWS = {
        "kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "winmm.dll", "imm32.dll",
        "ole32.dll", "oleaut32.dll", "version.dll", "advapi32.dll", "setupapi.dll", "shell32.dll"};
    const auto minusculas = [](std::string n) {
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        return n;
    };
    std::set<std::string> aqui, todas;
    for (const auto& e : fs::directory_iterator(dir))
        if (termina_com(minusculas(e.path().filename().string()), ".dll"))
            aqui.insert(minusculas(e.path().filename().string()));
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = minusculas(e.path().filename().string());
        if (!termina_com(n, ".exe") && !termina_com(n, ".dll")) continue;
        processo::Resultado r;
        EXPECT_TRUE(fora::passo({OBJDUMP, "-p", e.path().string()}, {}, &r));
        static const std::regex NOME("DLL Name: (\\S+)");
        for (std::sregex_iterator i(r.saida.begin(), r.saida.end(), NOME), fim; i != fim; ++i) {
            const std::string d = minusculas((*i)[1]);
            todas.insert(d);
            EXPECT_TRUE(aqui.count(d) || DO_WINDOWS.count(d))
                << quem << ": " << n << " imports " << d << ", neither beside it nor Windows' own";
        }
        if (termina_com(n, ".exe")) {
            EXPECT_NE(r.saida.find("(Windows GUI)"), std::string::npos) << quem << ": " << n << " opens a console";
        }
    }
    return todas;
}

TEST_F(Windows, ZipsTrazemAsDllsQueUsam) {
    for (const char* jogo : {"skyrazer", "bolhas"}) {
        const std::string dir = amb->pasta(jogo);
        ASSERT_TRUE(fs::is_regular_file(dir + "/" + jogo + ".exe")) << "no " << jogo << ".exe in " << dir;
        const auto todas = importadas(dir, jogo);
        for (const char* d : {"sdl2.dll", "sdl2_mixer.dll", "libsdl2_gfx-1-0-0.dll"})
            EXPECT_TRUE(todas.count(d)) << jogo << " uses no " << d;
    }
}

// ---- Skyrazer from its zip: the window, the city, the helicopter, a bomb.

// The bomb: white below the score's strip, within one 6 x 11 box (not the
// wide "GAME OVER").
bool bomba(const tela::Quadro& q) {
    int x0 = q.w, y0 = q.h, x1 = -1, y1 = -1, n = 0;
    for (int y = 60; y < q.h; y++)
        for (int x = 0; x < q.w; x++)
            if (q.em(x, y) == BRANCO) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                n++;
            }
    return n >= 6 * 11 / 2 && x1 - x0 < 6 && y1 - y0 < 11;
}

TEST_F(Windows, SkyrazerSoltaBomba) {
    const std::string dir = amb->pasta("skyrazer");
    NoWine jogo({"skyrazer.exe"}, dir, {"SDL_AUDIODRIVER=dummy"}, "skyrazer");
    janelas::Janela j;
    ASSERT_TRUE(janelas::acha(amb->x, "Skyrazer", jogo.p.get(), &j));
    EXPECT_EQ(j.w, 800);
    EXPECT_EQ(j.h, 600);
    // The window shows before the first frame: wait for a lit one.
    tela::Quadro q;
    ASSERT_TRUE(janelas::espera_quadro(
        amb->x, j, [](const tela::Quadro& f) { return acesos(f, 400) > 20 * 30 * 60 && conta(f, VERMELHO) > 300; },
        &q, LIMITE_S))
        << "no city and helicopter: " << acesos(q, 400) << " lit pixels below y 400, " << conta(q, VERMELHO)
        << " red; it printed:\n" << jogo.escreveu();
    EXPECT_EQ(conta(q, BRANCO), 0) << "a bomb or a score before the Space";
    ASSERT_TRUE(janelas::xdotool(amb->x, {"windowfocus", "--sync", j.id}));
    ASSERT_TRUE(janelas::xdotool(amb->x, {"keydown", "space"}));
    ASSERT_TRUE(janelas::xdotool(amb->x, {"keyup", "space"}));
    // The bomb falls for about a second before it strikes a roof; a slow
    // capture may miss it, but not the score it then makes.
    EXPECT_TRUE(janelas::espera_quadro(amb->x, j, [](const tela::Quadro& f) { return bomba(f) || conta(f, BRANCO, 0, 60) > 0; },
                                      &q, LIMITE_S))
        << "no bomb after a Space release; it printed:\n" << jogo.escreveu();
}

// ---- Bolhas from its zip: a click pops a bubble, with the pop Linux plays,
// sample for sample; Escape ends it with 0.

constexpr int BOLHA_X = 320, BOLHA_Y = 240;  // the start bubble's centre


// The first sound after the click: from its first audible value to the
// last one within a second, waited for.
std::vector<int16_t> primeiro_som(const std::string& arq) {
    std::vector<int16_t> som;
    processo::espera(
        [&] {
            const auto a = amostras::le_amostras(arq);
            const auto ini = std::find_if(a.begin(), a.end(), [](int16_t v) { return std::abs(v) > AUDIVEL; });
            if (ini == a.end() || a.end() - ini < 2 * FREQ) return false;
            auto fim = ini + 2 * FREQ;
            while (fim > ini && *(fim - 1) == 0) --fim;
            // Back to the first value of the frame, whatever its size.
            auto comeco = ini - (ini - a.begin()) % 2;
            while (comeco > a.begin() && *(comeco - 1) != 0) --comeco;
            som.assign(comeco, fim);
            return true;
        },
        LIMITE_S);
    return som;
}

struct Estouro {
    std::vector<int16_t> som;
    int status = -1;
    std::string porque;
};

// Plays Bolhas (argv in dir): waits for the bubble, clicks it, waits for it
// to go, records the pop, then ends it with Escape.
Estouro estoura(const std::vector<std::string>& argv, const std::string& dir, bool wine, const std::string& nome) {
    Estouro e;
    const std::string audio = amb->tmp.dir + "/" + nome + ".raw";
    const std::string saida = amb->tmp.dir + "/" + nome + ".txt";
    std::vector<std::string> a = argv, env = {amb->x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=disk"};
    if (wine) {
        a.insert(a.begin(), WINE);
        env.push_back("SDL_DISKAUDIOFILE=" + no_wine(audio));
        env = ambiente_wine(env);
    } else {
        env.push_back("SDL_DISKAUDIOFILE=" + audio);
    }
    processo::Fundo jogo(a, env, dir, saida);
    janelas::Janela j;
    const auto r = janelas::acha(amb->x, "Bolhas", &jogo, &j);
    if (!r) {
        e.porque = r.message();
        return e;
    }
    tela::Quadro q;
    if (!janelas::espera_quadro(amb->x, j, [](const tela::Quadro& f) { return f.em(BOLHA_X, BOLHA_Y) != PRETO; },
                               &q, LIMITE_S)) {
        e.porque = "no start bubble; it printed:\n" + processo::le_arquivo(saida);
        return e;
    }
    const tela::Cor cor = q.em(BOLHA_X, BOLHA_Y);
    janelas::xdotool(amb->x, {"mousemove", std::to_string(j.x + BOLHA_X), std::to_string(j.y + BOLHA_Y),
                             "click", "1"});
    if (!janelas::espera_quadro(amb->x, j, [&](const tela::Quadro& f) { return f.em(BOLHA_X, BOLHA_Y) != cor; },
                               &q, LIMITE_S)) {
        e.porque = "the bubble is still there after the click";
        return e;
    }
    e.som = primeiro_som(audio);
    janelas::xdotool(amb->x, {"windowfocus", "--sync", j.id});
    janelas::xdotool(amb->x, {"keydown", "Escape"});
    janelas::xdotool(amb->x, {"keyup", "Escape"});
    if (!jogo.espera(LIMITE_S)) e.porque = "still running after Escape";
    e.status = jogo.status;
    if (!e.porque.empty()) e.porque += "; it printed:\n" + processo::le_arquivo(saida);
    return e;
}

TEST_F(Windows, BolhasEstouraComOSomDoLinux) {
    const Estouro l = estoura({BOLHAS_LINUX}, BOLHAS_LINUX_DIR, false, "bolhas-linux");
    ASSERT_TRUE(l.porque.empty()) << "Linux: " << l.porque;
    ASSERT_FALSE(l.som.empty()) << "Linux: no pop heard";
    EXPECT_EQ(l.status, 0) << "Escape on Linux";
    const Estouro w = estoura({"bolhas.exe"}, amb->pasta("bolhas"), true, "bolhas-windows");
    ASSERT_TRUE(w.porque.empty()) << "Windows: " << w.porque;
    EXPECT_EQ(w.status, 0) << "Escape";
    ASSERT_FALSE(w.som.empty()) << "Windows: no pop heard";
    EXPECT_EQ(w.som.size(), l.som.size()) << "the pop's length in values (Windows vs Linux)";
    const auto dif = std::mismatch(w.som.begin(), w.som.end(), l.som.begin(), l.som.end());
    EXPECT_TRUE(dif.first == w.som.end() && dif.second == l.som.end())
        << "the pops differ from value " << (dif.first - w.som.begin()) << " of " << w.som.size();
}

// ---- A start-up failure: the default audio driver finds no sound card.

bool tem_placa_de_som() {
    const std::string c = processo::le_arquivo("/proc/asound/cards");
    return !c.empty() && c.find("no soundcards") == std::string::npos;
}

// Started from a shell, output redirected: the one SDL_mixer line, status 1.
TEST_F(Windows, SemPlacaDeSomUmaMensagem) {
    if (tem_placa_de_som()) GTEST_SKIP() << "this machine has a sound card";
    const std::string dir = amb->pasta("skyrazer");
    const std::string out = amb->tmp.dir + "/sem-som.out";
    // Standard output alone, apart from what Wine and ALSA write to stderr.
    processo::Fundo jogo({"/bin/sh", "-c", "exec \"$0\" skyrazer.exe 2>/dev/null", WINE},
                       ambiente_wine({amb->x.env(), "SDL_AUDIODRIVER="}), dir, out);
    ASSERT_TRUE(jogo.espera(LIMITE_S)) << "still running; it printed:\n" << processo::le_arquivo(out);
    EXPECT_EQ(jogo.status, 1);
    const auto l = linhas(processo::le_arquivo(out));
    ASSERT_EQ(l.size(), 1u) << processo::le_arquivo(out);
    EXPECT_EQ(l[0].rfind("SDL_mixer Error: ", 0), 0u) << l[0];
    EXPECT_GT(l[0].size(), std::strlen("SDL_mixer Error: ")) << "no reason given";
}

// Started the way the desktop starts a program (no console, no output): the
// same failure in a message box; closing it ends the game with status 1.
TEST_F(Windows, SemPlacaDeSomUmaCaixaParaQuemClica) {
    if (tem_placa_de_som()) GTEST_SKIP() << "this machine has a sound card";
    const std::string dir = amb->pasta("skyrazer");
    NoWine jogo({"start", "/wait", "/unix", dir + "/skyrazer.exe"}, dir, {"SDL_AUDIODRIVER="}, "caixa");
    janelas::Janela j;
    ASSERT_TRUE(janelas::acha(amb->x, "The game cannot start", jogo.p.get(), &j));
    EXPECT_FALSE(jogo.p->espera(0)) << "ended with the box open";
    ASSERT_TRUE(janelas::xdotool(amb->x, {"windowfocus", "--sync", j.id}));
    ASSERT_TRUE(janelas::xdotool(amb->x, {"key", "Return"}));
    ASSERT_TRUE(jogo.p->espera(LIMITE_S)) << "still running after the box was closed";
    EXPECT_EQ(jogo.p->status, 1);
}

// ---- The program's folder, from ajuda_pasta_do_executavel.

TEST_F(Windows, PastaDoExecutavel) {
    const std::string dir = std::string(WIN_DIR) + "/tests/windows";
    NoWine p({dir + "/pasta.exe"}, amb->tmp.dir, {}, "pasta");
    ASSERT_TRUE(p.p->espera(LIMITE_S));
    EXPECT_EQ(p.p->status, 0) << p.escreveu();
    std::string esperado = no_wine(dir) + "/";
    std::replace(esperado.begin(), esperado.end(), '/', '\\');
    const auto l = linhas(p.escreveu());
    ASSERT_EQ(l.size(), 2u) << p.escreveu();
    EXPECT_EQ(l[0], "1 " + esperado);
    EXPECT_EQ(l[1], "0 ") << "a buffer one byte short";
}

// ---- An author's game, built with the installed toolchain file, played
// from its build folder.

struct Autor {
    const char* nome;
    const char* origem;
    const char* titulo;
    const char* imprime;  // what it writes on its way out
};
void PrintTo(const Autor& a, std::ostream* os) { *os << a.nome; }

class JogoDoAutor : public Windows, public testing::WithParamInterface<Autor> {};

TEST_P(JogoDoAutor, ConstroiERodaDaPastaDeBuild) {
    const Autor a = GetParam();
    fora::ForaDaArvore f;
    ASSERT_TRUE(fora::instala_e_copia(WIN_DIR, a.origem, &f));
    const std::string build = f.dir + "/build-windows";
    ASSERT_TRUE(fora::passo({CMAKE, "-S", f.dir, "-B", build,
                               "-DCMAKE_TOOLCHAIN_FILE=" + f.prefix + "/lib/cmake/gui/windows.cmake"}));
    ASSERT_TRUE(fora::passo({CMAKE, "--build", build}));
    for (const char* d : {"jogo.exe", "SDL2.dll", "SDL2_mixer.dll", "libSDL2_gfx-1-0-0.dll"})
        ASSERT_TRUE(fs::is_regular_file(build + "/" + d)) << "no " << d << " in the build folder";
    importadas(build, a.nome);
    NoWine jogo({"jogo.exe"}, build, {"SDL_AUDIODRIVER=dummy"}, std::string("autor-") + a.nome);
    janelas::Janela j;
    ASSERT_TRUE(janelas::acha(amb->x, a.titulo, jogo.p.get(), &j));
    tela::Quadro q;
    ASSERT_TRUE(janelas::espera_quadro(amb->x, j, [](const tela::Quadro& x) { return acesos(x) > 100; }, &q, LIMITE_S))
        << "no lit frame; it printed:\n" << jogo.escreveu();
    ASSERT_TRUE(janelas::xdotool(amb->x, {"windowfocus", "--sync", j.id}));
    ASSERT_TRUE(janelas::xdotool(amb->x, {"keydown", "Escape"}));
    ASSERT_TRUE(janelas::xdotool(amb->x, {"keyup", "Escape"}));
    ASSERT_TRUE(jogo.p->espera(LIMITE_S)) << "still running after Escape";
    EXPECT_EQ(jogo.p->status, 0) << jogo.escreveu();
    EXPECT_NE(jogo.escreveu().find(a.imprime), std::string::npos) << jogo.escreveu();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, JogoDoAutor,
    testing::Values(Autor{"Modelo", MODELO_DIR, "Meu jogo", ""}, Autor{"EmC", JOGO_C_DIR, "jogo em C", "fim"}),
    [](const testing::TestParamInfo<Autor>& i) { return std::string(i.param.nome); });

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    amb = new Ambiente;
    testing::AddGlobalTestEnvironment(amb);
    return RUN_ALL_TESTS();
}
