// gui-captura as a game's author meets it: the games played from a timeline
// on the fixed clock, frames compared with references (a changed one fails
// with a difference image), the same run twice giving the same files, keys
// and buttons (a game controller's too, on both clocks) reaching the game
// under the names it sees, nothing written outside the output folder, and
// failures that say why. (The tool and gui_add_screen_test() from an
// installed prefix are tests/install's.)
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "janelas.h"
#include "processo.h"
#include "tela.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

constexpr double LIMITE_S = 240;  // bound on one run of the tool or a build step
constexpr tela::Cor VERMELHO_DIF = {255, 0, 0};  // a differing pixel in NAME.diff.png
constexpr tela::Cor PRETO = {0, 0, 0}, BRANCO = {255, 255, 255};

const std::string ROTEIROS = ROTEIROS_DIR;

using processo::le_arquivo;

processo::Resultado captura(const Args& args, const Args& env = {}) {
    Args a = {CAPTURA};
    a.insert(a.end(), args.begin(), args.end());
    return processo::executa(a, env, LIMITE_S);
}

// The Bolhas timeline of the tree: a click, a right drag, six shots.
Args bolhas(const std::string& saida) {
    return {"--saida", saida, "--roteiro", ROTEIROS + "/bolhas.roteiro", "--dir", BOLHAS_DIR, "--", BOLHAS};
}

// Every file under dir: relative path -> size and modification time.
std::map<std::string, std::string> arvore(const std::string& dir) {
    std::map<std::string, std::string> m;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) != 0) continue;
        m[fs::relative(it->path(), dir).string()] =
            std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec);
    }
    return m;
}

std::vector<std::string> nomes(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// The reference frames of the tree pass; one replaced by another frame of
// the same run fails, with a difference image for it alone; a tolerance or
// a mask over the difference lets it pass again, a mask that leaves one
// differing pixel does not.
TEST(Captura, ReferenciaTrocadaFalhaComImagemDaDiferenca) {
    processo::Temporario tmp("captura");
    const std::string ref = tmp.dir + "/ref", saida = tmp.dir + "/saida";
    fs::copy(ROTEIROS + "/referencias/bolhas", ref);
    fs::copy_file(ROTEIROS + "/referencias/bolhas/inicio.png", ref + "/agulhas.png",
                  fs::copy_options::overwrite_existing);

    Args a = bolhas(saida);
    a.insert(a.begin(), {"--esperado", ref});
    auto r = captura(a);
    EXPECT_EQ(r.status, 1) << processo::descreve(r);
    EXPECT_NE(r.erro.find("agulhas: DIFFERS from " + ref + "/agulhas.png"), std::string::npos) << r.erro;
    for (const char* n : {"inicio", "estouro", "subindo"})
        EXPECT_NE(r.saida.find(std::string(n) + ": matches"), std::string::npos) << n << "\n" << processo::descreve(r);
    EXPECT_EQ(nomes(saida), (std::vector<std::string>{"agulhas.diff.png", "agulhas.png", "estouro.png",
                                                      "inicio.png", "saida.txt", "subindo.png"}));

    // The difference image marks in red exactly the pixels that differ.
    std::string porque;
    const tela::Quadro dif = tela::le_png(saida + "/agulhas.diff.png", &porque);
    ASSERT_GT(dif.w, 0) << porque;
    const tela::Quadro quadro = tela::le_png(saida + "/agulhas.png", &porque);
    ASSERT_GT(quadro.w, 0) << porque;
    const tela::Quadro esperado = tela::le_png(ref + "/agulhas.png", &porque);
    ASSERT_GT(esperado.w, 0) << porque;
    ASSERT_EQ(dif.w, quadro.w);
    ASSERT_EQ(dif.h, quadro.h);
    int x0 = quadro.w, y0 = quadro.h, x1 = -1, y1 = -1;
    long vermelhos = 0, diferentes = 0;
    for (int y = 0; y < quadro.h; y++)
        for (int x = 0; x < quadro.w; x++) {
            const bool difere = quadro.em(x, y) != esperado.em(x, y);
            const bool marcado = dif.em(x, y) == VERMELHO_DIF;
            EXPECT_EQ(marcado, difere) << "at " << x << "," << y;
            if (HasFailure()) return;
            vermelhos += marcado;
            if (difere) {
                diferentes++;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    ASSERT_GT(diferentes, 100) << "the needles moved and the start bubble went";
    EXPECT_NE(r.erro.find(std::to_string(diferentes) + " pixels by more than 0"), std::string::npos) << r.erro;

    // Masks: black or transparent where not compared.
    tela::Quadro cobre;
    cobre.w = quadro.w;
    cobre.h = quadro.h;
    cobre.px.assign(quadro.px.size(), BRANCO);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) cobre.px[static_cast<size_t>(y) * cobre.w + x] = PRETO;
    tela::Quadro quase = cobre;
    for (int y = y0, feito = 0; y <= y1 && !feito; y++)
        for (int x = x0; x <= x1 && !feito; x++)
            if (quadro.em(x, y) != esperado.em(x, y)) {
                quase.px[static_cast<size_t>(y) * quase.w + x] = BRANCO;
                feito = 1;
            }
    ASSERT_TRUE(tela::grava_png(tmp.dir + "/cobre.png", cobre));
    ASSERT_TRUE(tela::grava_png(tmp.dir + "/quase.png", quase));
    // The same cover, white all over, transparent where it masks.
    std::vector<uint8_t> rgba(static_cast<size_t>(cobre.w) * cobre.h * 4, 255);
    for (size_t i = 0; i < cobre.px.size(); i++)
        if (cobre.px[i] == PRETO) rgba[i * 4 + 3] = 0;
    png_image transparente;
    std::memset(&transparente, 0, sizeof transparente);
    transparente.version = PNG_IMAGE_VERSION;
    transparente.width = static_cast<png_uint_32>(cobre.w);
    transparente.height = static_cast<png_uint_32>(cobre.h);
    transparente.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&transparente, (tmp.dir + "/transparente.png").c_str(), 0, rgba.data(), 0,
                                        nullptr));
    fs::remove_all(ref);
    fs::create_directory(ref);
    fs::copy_file(ROTEIROS + "/referencias/bolhas/inicio.png", ref + "/agulhas.png");
    const std::string so_agulhas = "frame 60 shot agulhas";
    struct Caso {
        const char* nome;
        Args opcoes;
        int status;
    } casos[] = {
        {"tolerance of 255", {"--tolerancia", "255"}, 0},
        {"tolerance of 254", {"--tolerancia", "254"}, 1},
        {"mask over the difference", {"--mascara", tmp.dir + "/cobre.png"}, 0},
        {"transparent mask over the difference", {"--mascara", tmp.dir + "/transparente.png"}, 0},
        {"mask leaving one pixel", {"--mascara", tmp.dir + "/quase.png"}, 1},
    };
    auto roda = [&](const Args& opcoes) {
        Args b = {"--esperado", ref, "--saida", tmp.dir + "/c", "--dir", BOLHAS_DIR,
                  "-e", "frame 10 click left 320 240", "-e", "frame 30 drag right 320 20 100 20 15", "-e", so_agulhas};
        b.insert(b.end(), opcoes.begin(), opcoes.end());
        b.insert(b.end(), {"--", BOLHAS});
        return captura(b);
    };
    for (const Caso& c : casos) {
        auto rc = roda(c.opcoes);
        EXPECT_EQ(rc.status, c.status) << c.nome << "\n" << processo::descreve(rc);
        EXPECT_EQ(fs::exists(tmp.dir + "/c/agulhas.diff.png"), c.status != 0) << c.nome;
    }
    // A mask beside the reference serves its shot alone; a reference that no
    // shot made fails the run.
    fs::copy_file(tmp.dir + "/cobre.png", ref + "/agulhas.mascara.png");
    auto m = roda({});
    EXPECT_EQ(m.status, 0) << processo::descreve(m);
    fs::copy_file(ref + "/agulhas.png", ref + "/sumiu.png");
    auto s = roda({});
    EXPECT_EQ(s.status, 1) << processo::descreve(s);
    EXPECT_NE(s.erro.find("sumiu: DIFFERS: the reference " + ref + "/sumiu.png was made by no shot"),
              std::string::npos) << s.erro;
    EXPECT_GT(vermelhos, 0);
}

// Frame N is the same picture on every run: two runs of each game give the
// same bytes, frames and GIF alike.
TEST(Captura, RelogioFixoDaOsMesmosQuadros) {
    processo::Temporario tmp("captura");
    struct Jogo {
        const char* nome;
        Args args;
    } jogos[] = {
        {"skyrazer", {"--roteiro", ROTEIROS + "/skyrazer.roteiro", "--gif", "jogo", "--", SKYRAZER}},
        {"bolhas", {"--roteiro", ROTEIROS + "/bolhas.roteiro", "--gif", "jogo", "--dir", BOLHAS_DIR, "--", BOLHAS}},
    };
    for (const Jogo& j : jogos) {
        std::vector<std::string> arquivos[2];
        for (int i = 0; i < 2; i++) {
            const std::string s = tmp.dir + "/" + j.nome + std::to_string(i);
            Args a = {"--saida", s};
            a.insert(a.end(), j.args.begin(), j.args.end());
            auto r = captura(a);
            ASSERT_EQ(r.status, 0) << j.nome << "\n" << processo::descreve(r);
            for (const std::string& n : nomes(s))
                if (n != "saida.txt") arquivos[i].push_back(n);
        }
        ASSERT_EQ(arquivos[0], arquivos[1]);
        ASSERT_GE(arquivos[0].size(), 5u) << j.nome;
        for (const std::string& n : arquivos[0]) {
            const std::string a = le_arquivo(tmp.dir + "/" + j.nome + "0/" + n), b = le_arquivo(tmp.dir + "/" + j.nome + "1/" + n);
            EXPECT_FALSE(a.empty()) << n;
            EXPECT_TRUE(a == b) << j.nome << ": " << n << " differs between two runs";
        }
        // The shots are different pictures: the game did move on.
        EXPECT_NE(le_arquivo(tmp.dir + "/" + j.nome + "0/inicio.png"), le_arquivo(tmp.dir + "/" + j.nome + "0/" +
                                                                  (j.nome[0] == 's' ? "acerto.png" : "subindo.png")));
    }
}

// A plain SDL2 game that paces itself (waits for its next 33 ms tick, its
// renderer on vsync; SDL_Delay, nanosleep, usleep, clock_nanosleep or the
// C++ library's sleep_for) runs on the fixed clock: its sleeps move the clock on,
// SDL's own vsync sleeps do not, so two runs draw the same ticks and the
// same frames. The same game busy-waiting gets a message that says so.
TEST(Captura, JogoQueDormeAteOProximoTique) {
    processo::Temporario tmp("captura");
    // 60 frames a second: the 33 ms ticks fall on every other frame of the clock.
    const std::string tiques = "quadro 1 tique 0\nquadro 2 tique 33\nquadro 3 tique 66\nquadro 4 tique 100\n"
                               "quadro 5 tique 133\n";
    for (const char* modo : {"delay", "nano", "usleep", "relogio", "std"}) {
        std::string saidas[2];
        for (int i = 0; i < 2; i++) {
            const std::string s = tmp.dir + "/" + modo + std::to_string(i);
            auto r = captura({"--saida", s, "-e", "frame 2 shot a", "-e", "frame 9 shot b", "--", JOGO_RITMO, modo});
            ASSERT_EQ(r.status, 0) << modo << "\n" << processo::descreve(r);
            // Up to the last frame of the run: after it the game runs freely.
            const std::string s9 = le_arquivo(s + "/saida.txt");
            saidas[i] = s9.substr(0, s9.find('\n', s9.find("quadro 9 ")) + 1);
            EXPECT_EQ(saidas[i].substr(0, tiques.size()), tiques) << modo;
        }
        EXPECT_EQ(saidas[0], saidas[1]) << modo << ": two runs drew other ticks";
        EXPECT_NE(saidas[0].find("quadro 9 tique 266\n"), std::string::npos) << saidas[0];
        for (const char* n : {"a.png", "b.png"}) {
            const std::string a = le_arquivo(tmp.dir + "/" + modo + "0/" + n);
            EXPECT_FALSE(a.empty()) << modo << " " << n;
            EXPECT_TRUE(a == le_arquivo(tmp.dir + "/" + modo + "1/" + n)) << modo << ": " << n << " differs";
        }
        EXPECT_NE(le_arquivo(tmp.dir + "/" + modo + "0/a.png"), le_arquivo(tmp.dir + "/" + modo + "0/b.png"));
    }
    // Programs the game starts inherit the preload, not the clock: their
    // sleeps take real time.
    auto f = captura({"--saida", tmp.dir + "/filhos", "-e", "frame 3 shot a", "--", JOGO_RITMO, "filhos"});
    ASSERT_EQ(f.status, 0) << processo::descreve(f);
    EXPECT_EQ(le_arquivo(tmp.dir + "/filhos/saida.txt").rfind("B\nA\nquadro 1 tique 0\n", 0), 0u)
        << le_arquivo(tmp.dir + "/filhos/saida.txt");
    auto r = captura({"--saida", tmp.dir + "/ocupado", "--limite", "5", "-e", "frame 3 shot a", "--", JOGO_RITMO,
                      "ocupado"});
    EXPECT_EQ(r.status, 3) << processo::descreve(r);
    EXPECT_NE(r.erro.find("no frame 3 within 5 s: the game busy-waits on the clock"), std::string::npos) << r.erro;
}

// A session recorded on a screen (an Xvfb here, played with XTest as a
// player would) and replayed: the replay's last frame and sound are the
// recording's, byte for byte, and the game receives the same events, click
// counts included (a double click stays one, two clicks 0.7 s apart stay
// two, though the replay runs faster), and a game controller's button and
// trigger (a virtual one in the recording, fed through a pipe). A replay by
// another build says so.
TEST(Captura, SessaoGravadaEReproduzida) {
    processo::Temporario tmp("captura");
    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;
    struct Jogo {
        const char* nome;
        const char* titulo;
        bool pad;  // the recorded game gets a controller from the pipe tubo
        Args jogo;
        Args opcoes;
        std::function<void(const std::string& janela)> joga;
    };
    auto xdo = [&](const Args& a) { ASSERT_TRUE(janelas::xdotool(x, a)); };
    const std::string tubo = tmp.dir + "/pad";
    ASSERT_EQ(mkfifo(tubo.c_str(), 0600), 0);
    const std::string captura_dir = fs::path(CAPTURA).parent_path().string();
    const Jogo jogos[] = {
        {"bolhas", "Bolhas", true, {"--dir", BOLHAS_DIR, "--", BOLHAS}, {"--audio", "disco"},
         [&](const std::string& w) {
             // The start bubble popped (with its sound), the needles dragged.
             xdo({"mousemove", "--window", w, "320", "240"});
             xdo({"click", "1"});
             xdo({"sleep", "0.5", "mousemove", "--window", w, "320", "20", "mousedown", "3"});
             for (const char* px : {"250", "180", "100"}) xdo({"sleep", "0.05", "mousemove", "--window", w, px, "20"});
             xdo({"mouseup", "3"});
             // The cross-hair: the D-pad's right held a while.
             std::ofstream pad(tubo);
             pad << "0 b 14 1\n" << std::flush;
             xdo({"sleep", "0.4"});
             pad << "0 b 14 0\n" << std::flush;
             xdo({"sleep", "0.5"});
             EXPECT_TRUE(janelas::fecha(x.display, "Bolhas"));
         }},
        {"jogo_x", "entrada real", true, {"--", JOGO_X}, {},
         [&](const std::string& w) {
             xdo({"mousemove", "--window", w, "50", "60"});
             xdo({"key", "a", "key", "ctrl+shift+b"});
             std::ofstream pad(tubo);
             for (const char* l : {"0 b 0 1\n", "0 b 0 0\n", "0 a 5 32767\n", "0 a 5 0\n"}) {
                 pad << l << std::flush;
                 xdo({"sleep", "0.2"});
             }
             xdo({"click", "--repeat", "2", "--delay", "50", "1"});
             xdo({"sleep", "0.7", "click", "1", "sleep", "0.7", "click", "1"});
             xdo({"key", "Escape"});
         }},
    };
    for (const Jogo& j : jogos) {
        SCOPED_TRACE(j.nome);
        const std::string roteiro = tmp.dir + "/" + j.nome + ".roteiro", gravada = tmp.dir + "/" + j.nome + "-gravada",
                          reproduzida = tmp.dir + "/" + j.nome + "-reproduzida";
        // The pipe on descriptor 7 of the tool, which the game inherits.
        Args a = {"/bin/sh", "-c", "exec 7<>\"$0\"; exec \"$@\"", tubo, CAPTURA, "--gravar", roteiro, "--saida", gravada};
        a.insert(a.end(), j.opcoes.begin(), j.opcoes.end());
        a.insert(a.end(), j.jogo.begin(), j.jogo.end());
        Args env = {x.env(), "SDL_AUDIODRIVER=dummy"};
        if (j.pad)
            env.insert(env.end(), {"LD_PRELOAD=" + captura_dir + "/gui-pad.so", "GUI_PAD_NUMERO=1", "GUI_PAD_CANAL=7"});
        processo::Fundo gravador(a, env);
        janelas::Janela w;
        ASSERT_TRUE(janelas::acha(x, j.titulo, &gravador, &w));
        j.joga(w.id);
        ASSERT_TRUE(gravador.espera(LIMITE_S)) << gravador.relato();
        ASSERT_EQ(gravador.status, 0) << gravador.relato();
        const std::string texto = le_arquivo(roteiro);
        EXPECT_NE(texto.find("# recorded from " + std::string(j.nome) + ": "), std::string::npos) << texto;
        EXPECT_NE(texto.find(" got button down 1 "), std::string::npos) << texto;

        Args b = {"--saida", reproduzida, "--roteiro", roteiro, "--esperado", gravada};
        b.insert(b.end(), j.opcoes.begin(), j.opcoes.end());
        b.insert(b.end(), j.jogo.begin(), j.jogo.end());
        auto r = captura(b);
        ASSERT_EQ(r.status, 0) << processo::descreve(r) << "\n" << texto;
        EXPECT_EQ(r.erro.find("warning"), std::string::npos) << r.erro;
        EXPECT_NE(r.saida.find("fim: matches"), std::string::npos) << r.saida;
        std::vector<std::string> arquivos = {"fim.png"};
        if (!j.opcoes.empty()) arquivos.push_back("audio.wav");
        for (const std::string& n : arquivos) {
            const std::string g = le_arquivo(gravada + "/" + n);
            EXPECT_GT(g.size(), 100u) << n;
            EXPECT_TRUE(g == le_arquivo(reproduzida + "/" + n)) << n << " differs from the recording's";
        }
        if (!j.opcoes.empty()) {
            // The popped bubble's sound is in it.
            const std::string som = le_arquivo(gravada + "/audio.wav");
            int maior = 0;
            for (size_t i = 44; i + 1 < som.size(); i += 2)
                maior = std::max(maior, std::abs(static_cast<int16_t>(static_cast<uint8_t>(som[i]) |
                                                                      static_cast<uint8_t>(som[i + 1]) << 8)));
            EXPECT_GT(maior, 1000) << "the pop is not in the recording's sound";
        } else {
            // What the game received: the same lines, the double click one.
            const std::string recebido = le_arquivo(gravada + "/saida.txt");
            EXPECT_EQ(le_arquivo(reproduzida + "/saida.txt"), recebido);
            EXPECT_NE(recebido.find("tecla \"Ctrl-Shift-B\" 0\n"), std::string::npos) << recebido;
            EXPECT_NE(recebido.find("mouse 50 60 0 2\n"), std::string::npos) << recebido;
            EXPECT_NE(recebido.find("tecla \"Pad A\" 1\n"), std::string::npos) << recebido;
            EXPECT_NE(texto.find(" up Pad A\n"), std::string::npos) << texto;
            EXPECT_NE(texto.find(" trigger Pad RT 32767\n"), std::string::npos) << texto;
            const std::string fim = "mouse 50 60 0 1\nmouse 50 60 0 0\nmouse 50 60 0 1\ntecla \"Escape\" 0";
            EXPECT_NE(recebido.find(fim), std::string::npos) << recebido;

            // Another build of the game: one line says so, the replay runs.
            const std::string outro = tmp.dir + "/jogo_x";
            fs::copy_file(JOGO_X, outro);
            std::ofstream(outro, std::ios::app) << '\0';
            auto o = captura({"--saida", tmp.dir + "/outro", "--roteiro", roteiro, "--", outro});
            EXPECT_EQ(o.status, 0) << processo::descreve(o);
            EXPECT_NE(o.erro.find("warning: the timeline was recorded from jogo_x: "), std::string::npos) << o.erro;
            EXPECT_NE(o.erro.find("this run is jogo_x: " + std::to_string(fs::file_size(outro)) + " bytes"),
                      std::string::npos) << o.erro;
        }
    }
}

// A session recorded on a screen whose window manager puts the game's
// window inside a frame of its own: the tool finds the window below the
// frame, and the recording's last frame is the game's picture alone.
TEST(Captura, GravadaDentroDaMolduraDoGerenciador) {
    processo::Temporario tmp("captura");
    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;
    processo::Fundo gerenciador({MOLDURA}, {x.env()});
    processo::espera([&] { return !gerenciador.saida_escrita().empty() || !gerenciador.vivo(); }, LIMITE_S);
    ASSERT_EQ(gerenciador.saida_escrita(), "ready\n") << gerenciador.relato();
    const std::string roteiro = tmp.dir + "/sessao.roteiro", gravada = tmp.dir + "/gravada";
    processo::Fundo gravador({CAPTURA, "--gravar", roteiro, "--saida", gravada, "--", JOGO_X},
                             {x.env(), "SDL_AUDIODRIVER=dummy"});
    janelas::Janela w;
    ASSERT_TRUE(janelas::acha(x, "entrada real", &gravador, &w));
    // In its frame it stands below the frame's 24-pixel bar.
    const std::string quais = janelas::lista(x.display);
    EXPECT_NE(quais.find("\"entrada real\" viewable 640x480+0+24"), std::string::npos)
        << "the game's window is not in a frame:\n" << quais;
    ASSERT_TRUE(janelas::xdotool(x, {"mousemove", "--window", w.id, "10", "10", "key", "Escape"}));
    ASSERT_TRUE(gravador.espera(LIMITE_S)) << gravador.relato();
    ASSERT_EQ(gravador.status, 0) << gravador.relato();
    std::string porque;
    const tela::Quadro fim = tela::le_png(gravada + "/fim.png", &porque);
    EXPECT_EQ(fim.w, 640) << porque;
    EXPECT_EQ(fim.h, 480);
    EXPECT_NE(le_arquivo(roteiro).find(" end\n"), std::string::npos) << le_arquivo(roteiro);
}

// Keys reach the game under the names it prints, held keys and modifiers
// included (release of Left under Shift comes as "Shift-Left"); buttons as
// botao 0 and 1, a drag as motion with the button down.
TEST(Captura, TeclasEBotoesComOsNomesDoJogo) {
    processo::Temporario tmp("captura");
    // Every key name the tool takes that is not a modifier, each a tap.
    const std::vector<std::string> toques = {
        "Space", "Return", "Backspace", "Tab", "Delete", "Insert", "Left", "Right", "Up", "Down", "Home",
        "End", "PageUp", "PageDown", "Pause", "Menu", "PrintScreen", "ScrollLock", "CapsLock", "Numlock",
        "Keypad Enter", "Keypad +", "Keypad -", "Keypad *", "Keypad /", "Keypad .", "Keypad 0", "Keypad 7",
        "Keypad 9", "-", "=", ",", ".", "/", ";", "'", "[", "]", "\\", "`", "F1", "F12", "0", "1", "9", "A",
        "Z", "Left GUI", "Right GUI",
    };
    Args a = {"--saida", tmp.dir + "/s"};
    std::string esperado;
    int q = 2;
    for (const std::string& nome : toques) {
        a.insert(a.end(), {"-e", "frame " + std::to_string(q++) + " tap " + nome});
        esperado += "tecla \"" + nome + "\" 0\ntecla \"" + nome + "\" 1\n";
    }
    for (const char* l : {"down Left", "down Left Shift", "up Left", "up Left Shift"})
        a.insert(a.end(), {"-e", "frame " + std::to_string(q++) + " " + l});
    esperado += "tecla \"Left\" 0\ntecla \"Shift-Left Shift\" 0\ntecla \"Shift-Left\" 1\ntecla \"Left Shift\" 1\n";
    a.insert(a.end(), {"-e", "frame " + std::to_string(q++) + " tap Ctrl-Shift-A"});
    esperado += "tecla \"Ctrl-Left Ctrl\" 0\ntecla \"Ctrl-Shift-Left Shift\" 0\ntecla \"Ctrl-Shift-A\" 0\n"
                "tecla \"Ctrl-Shift-A\" 1\ntecla \"Ctrl-Left Shift\" 1\ntecla \"Left Ctrl\" 1\n";
    a.insert(a.end(), {"-e", "frame " + std::to_string(q++) + " click left 30 40"});
    esperado += "mouse 30 40 0 0\nmouse 30 40 0 1\n";
    a.insert(a.end(), {"-e", "frame " + std::to_string(q) + " drag right 100 10 140 50 4"});
    esperado += "mouse 100 10 1 0\nmouse 110 20 1 0\nmouse 120 30 1 0\nmouse 130 40 1 0\nmouse 140 50 1 0\n"
                "mouse 140 50 1 1\n";
    q += 6;
    a.insert(a.end(), {"-e", "frame " + std::to_string(q) + " tap Escape", "--", JOGO_X});
    esperado += "tecla \"Escape\" 0\ntecla \"Escape\" 1\n";
    auto r = captura(a);
    ASSERT_EQ(r.status, 0) << processo::descreve(r);
    EXPECT_EQ(le_arquivo(tmp.dir + "/s/saida.txt"), esperado);
}

// A game controller's events reach the game under the names it prints, on
// both clocks, through the virtual controllers the tool attaches: every
// button but Guide tapped (SDL holds a Guide release back 250 ms of real
// time), the triggers, the stick past its edge and back, a second pad.
TEST(Captura, PadsComOsNomesDoJogo) {
    const std::vector<std::string> botoes = {
        "A", "B", "X", "Y", "Back", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
        "Up", "Down", "Left", "Right", "LT", "RT"};
    for (const bool fixo : {true, false}) {
        SCOPED_TRACE(fixo ? "fixed clock" : "real clock");
        processo::Temporario tmp("captura");
        Args a = {"--saida", tmp.dir + "/s", "--relogio", fixo ? "fixo" : "real"};
        int passo = 1;
        // Fixed clock: two frames a step; real clock: a tenth of a second.
        auto linha = [&](const std::string& evento) {
            const std::string quando =
                fixo ? "frame " + std::to_string(2 * passo) : "at " + std::to_string(0.1 * passo);
            passo++;
            a.insert(a.end(), {"-e", quando + " " + evento});
        };
        std::string esperado;
        for (const std::string& b : botoes) {
            linha("tap Pad " + b);
            esperado += "tecla \"Pad " + b + "\" 0\ntecla \"Pad " + b + "\" 1\n";
        }
        linha("down Pad2 A");
        linha("stick Pad 32767 0");
        linha("stick Pad 0 -16384");
        linha("stick Pad 0 0");
        linha("trigger Pad LT 20000");
        linha("trigger Pad LT 0");
        linha("up Pad2 A");
        linha("tap Escape");
        esperado += "tecla \"Pad2 A\" 0\ntecla \"Pad Right\" 0\ntecla \"Pad Right\" 1\ntecla \"Pad Up\" 0\n"
                    "tecla \"Pad Up\" 1\ntecla \"Pad LT\" 0\ntecla \"Pad LT\" 1\ntecla \"Pad2 A\" 1\n"
                    "tecla \"Escape\" 0\ntecla \"Escape\" 1\n";
        a.insert(a.end(), {"--", JOGO_X});
        auto r = captura(a);
        ASSERT_EQ(r.status, 0) << processo::descreve(r);
        EXPECT_EQ(le_arquivo(tmp.dir + "/s/saida.txt"), esperado);
    }
}

// The tool writes its output folder and nothing else: not its working
// directory, $HOME, $TMPDIR, the game's folder or the project's docs.
// (Names that reach outside are refused before the run: hostil_test's.)
// The game gets the launchers' LP_NUM_THREADS (their settings file,
// ambiente.sh) when the environment sets none, and the environment's
// otherwise.
TEST(Captura, LpNumThreadsDosLancadores) {
    std::smatch m;
    const std::string ambiente = le_arquivo(AMBIENTE_SH);
    ASSERT_TRUE(std::regex_search(ambiente, m, std::regex(R"(: "\$\{LP_NUM_THREADS:=([0-9]+)\}")")))
        << "no default LP_NUM_THREADS in " << AMBIENTE_SH;
    const std::string padrao = m[1];
    for (const std::string& dado : {std::string(), std::string("3")}) {
        processo::Temporario tmp("captura");
        auto r = captura({"--saida", tmp.dir + "/s", "-e", "frame 2 tap Escape", "--", "/bin/sh", "-c",
                          "echo \"LP_NUM_THREADS=${LP_NUM_THREADS-unset}\"; exec \"$0\"", JOGO_X},
                         {"LP_NUM_THREADS=" + dado});
        ASSERT_EQ(r.status, 0) << processo::descreve(r);
        const std::string saida = le_arquivo(tmp.dir + "/s/saida.txt");
        EXPECT_EQ(saida.substr(0, saida.find('\n')), "LP_NUM_THREADS=" + (dado.empty() ? padrao : dado))
            << "LP_NUM_THREADS=" << dado << " given; the game printed:\n" << saida;
    }
}

TEST(Captura, EscreveSoNaPastaDeSaida) {
    processo::Temporario tmp("captura");
    for (const char* d : {"aqui", "casa", "tmp", "ref"}) fs::create_directory(tmp.dir + "/" + d);
    fs::copy_file(ROTEIROS + "/referencias/bolhas/inicio.png", tmp.dir + "/ref/estouro.png");
    const Args env = {"HOME=" + tmp.dir + "/casa", "TMPDIR=" + tmp.dir + "/tmp", "XDG_CACHE_HOME=",
                      "XDG_CONFIG_HOME=", "XDG_DATA_HOME="};
    const auto antes = arvore(tmp.dir), antes_jogo = arvore(BOLHAS_DIR), antes_docs = arvore(DOCS_DIR);
    auto no_dir = [&](const Args& args) {
        Args a = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", tmp.dir + "/aqui", CAPTURA};
        a.insert(a.end(), args.begin(), args.end());
        return processo::executa(a, env, LIMITE_S);
    };
    const std::string saida = tmp.dir + "/saida";
    Args a = {"--saida", saida, "--audio", "disco", "--gif", "jogo", "--esperado", tmp.dir + "/ref",
              "--roteiro", ROTEIROS + "/bolhas.roteiro", "--dir", BOLHAS_DIR, "--", BOLHAS};
    auto r = no_dir(a);
    EXPECT_EQ(r.status, 1) << processo::descreve(r);  // estouro differs: a difference image is written too
    EXPECT_EQ(nomes(saida),
              (std::vector<std::string>{"agulhas.png", "audio.wav", "estouro.diff.png", "estouro.png", "inicio.png",
                                        "jogo.gif", "saida.txt", "subindo.png"}));
    auto depois = arvore(tmp.dir);
    for (auto it = depois.begin(); it != depois.end();)
        it = it->first.rfind("saida", 0) == 0 ? depois.erase(it) : std::next(it);
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(arvore(BOLHAS_DIR), antes_jogo);
    EXPECT_EQ(arvore(DOCS_DIR), antes_docs);

    // What it played: a WAV of S16 stereo 44100 Hz with the pop in it.
    const std::string wav = le_arquivo(saida + "/audio.wav");
    ASSERT_GT(wav.size(), 44u);
    auto u32 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1]) << 8 |
                                                            static_cast<uint8_t>(wav[i + 2]) << 16 | static_cast<uint8_t>(wav[i + 3]) << 24); };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(22) & 0xffff, 2u);   // channels
    EXPECT_EQ(u32(24), 44100u);        // rate
    EXPECT_EQ(u32(34) & 0xffff, 16u);  // bits
    EXPECT_EQ(u32(40), wav.size() - 44);
    int maior = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        maior = std::max(maior, std::abs(static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1]) << 8)));
    EXPECT_GT(maior, 1000) << "the pop is not in the audio";

    EXPECT_TRUE(arvore(tmp.dir + "/aqui").empty());
}

// When the run itself fails, the message says what the game did, what it
// printed and which windows there were; the status is 3.
TEST(Captura, FalhasDizemPorque) {
    processo::Temporario tmp("captura");
    struct Caso {
        const char* nome;
        Args args;
        std::vector<std::string> mensagem;
    } casos[] = {
        {"ends at once",
         {"-e", "frame 5 shot x", "--", "/bin/sh", "-c", "echo no sound card; exit 4"},
         {"the game presented no frame", "the game ended with status 4", "no sound card",
          "--- windows on the display :"}},
        {"opens no window",
         {"--relogio", "real", "--limite", "2", "-e", "at 1 shot x", "--", "/bin/sh", "-c", "echo waiting; sleep 30"},
         {"the game opened no window within 2 s", "the game is still running", "waiting"}},
        {"ends before the timeline does",
         {"-e", "frame 3 tap Escape", "-e", "frame 30 shot tarde", "--", JOGO_X},
         {"the game ended before -e 2 (frame 30)", "the game ended with status 0", "tecla \"Escape\" 1"}},
        {"is not there", {"-e", "frame 5 shot x", "--", tmp.dir + "/nada"}, {"cannot run " + tmp.dir + "/nada"}},
        {"does not fit on the screen",
         {"--tela", "600x400", "-e", "frame 2 shot x", "--", SKYRAZER},
         {"the window does not fit on the 600x400 screen", "\"Skyrazer\" pid", "800x600+-100+-100 visible"}},
    };
    for (const Caso& c : casos) {
        Args a = {"--saida", tmp.dir + "/s"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        auto r = captura(a);
        EXPECT_EQ(r.status, 3) << c.nome << "\n" << processo::descreve(r);
        for (const std::string& m : c.mensagem) EXPECT_NE(r.erro.find(m), std::string::npos) << c.nome << ": " << m << "\n" << r.erro;
    }
}

// On the real clock times are seconds from the window's appearance.
TEST(Captura, RelogioReal) {
    processo::Temporario tmp("captura");
    auto r = captura({"--saida", tmp.dir + "/s", "--relogio", "real", "-e", "at 0.2 drag left 10 10 50 50 0.1",
                      "-e", "at 0.5 shot tela", "--gif", "real", "--", SKYRAZER});
    ASSERT_EQ(r.status, 0) << processo::descreve(r);
    std::string porque;
    const tela::Quadro p = tela::le_png(tmp.dir + "/s/tela.png", &porque);
    EXPECT_EQ(p.w, 800) << porque;
    EXPECT_EQ(p.h, 600);
    EXPECT_GT(le_arquivo(tmp.dir + "/s/real.gif").size(), 1000u);
}

// A GIF's pictures as its file holds them: each one's delay, in hundredths
// of a second, from the Graphic Control Extension before it (-1 without
// one). False with *porque when the file is no whole GIF.
bool atrasos_do_gif(const std::string& b, std::vector<int>* atrasos, std::string* porque) {
    size_t i = 13;
    auto u8 = [&](size_t k) { return k < b.size() ? static_cast<uint8_t>(b[k]) : 0; };
    auto u16 = [&](size_t k) { return u8(k) | (u8(k + 1) << 8); };
    auto tabela = [&](uint8_t campos) { return campos & 0x80 ? 3u << ((campos & 7) + 1) : 0u; };
    auto blocos = [&] {  // sub-blocks up to the empty one
        while (i < b.size() && u8(i) != 0) i += 1 + u8(i);
        i++;
    };
    if (b.compare(0, 6, "GIF89a") != 0) return *porque = "no GIF89a header", false;
    i += tabela(u8(10));
    int atraso = -1;
    while (i < b.size()) {
        const uint8_t bloco = u8(i);
        if (bloco == 0x3b) return true;
        if (bloco == 0x21) {
            if (u8(i + 1) == 0xf9 && u8(i + 2) == 4) atraso = u16(i + 4);
            i += 2;
            blocos();
        } else if (bloco == 0x2c) {
            atrasos->push_back(atraso);
            atraso = -1;
            i += 10 + tabela(u8(i + 9)) + 1;  // descriptor, palette, LZW code size
            blocos();
        } else {
            return *porque = "block " + std::to_string(bloco) + " at byte " + std::to_string(i), false;
        }
    }
    return *porque = "no trailer", false;
}

// The GIF's pictures come at the plan's step on either clock, and each
// one's delay is that step: on the real clock 1/gif-fps s, on the fixed
// clock the whole frames nearest to it. The number of pictures and their
// delays are the plan's, however late a loaded machine makes them.
TEST(Captura, GifNoPassoDoPlano) {
    processo::Temporario tmp("captura");
    struct Caso {
        const char* nome;
        Args args;
        int atraso_cs;
        size_t quadros;
    } casos[] = {
        // 100 / 7 = 14.3 cs; pictures at 0, 1/7, 2/7 and 3/7 s.
        {"real clock", {"--relogio", "real", "--gif-fps", "7", "-e", "at 0.5 end"}, 14, 4},
        // Every 9th frame of 60 (60 / 7 = 8.6), 15 cs; frames 1, 9, 18, 27.
        {"fixed clock", {"--gif-fps", "7", "-e", "frame 30 end"}, 15, 4},
    };
    for (const Caso& c : casos) {
        const std::string s = tmp.dir + "/" + c.nome;
        Args a = {"--saida", s, "--gif", "g"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.insert(a.end(), {"--", SKYRAZER});
        auto r = captura(a);
        ASSERT_EQ(r.status, 0) << c.nome << "\n" << processo::descreve(r);
        std::vector<int> atrasos;
        std::string porque;
        ASSERT_TRUE(atrasos_do_gif(le_arquivo(s + "/g.gif"), &atrasos, &porque)) << c.nome << ": " << porque;
        EXPECT_EQ(atrasos, std::vector<int>(c.quadros, c.atraso_cs)) << c.nome;
    }
}

}  // namespace
