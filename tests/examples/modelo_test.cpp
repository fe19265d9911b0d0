// The game template, copied out of the tree the way an author starts a
// game: built against the framework installed with cmake --install, once
// through its CMake package and once with its Makefile and pkg-config, then
// played: the window shows the ball and the hint centred at the top, the
// ball goes where the left button is clicked and further while the Right
// arrow is held, and releasing Escape ends the game with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "janela.h"

namespace {

constexpr double LIMITE_S = 30;
constexpr tela::Cor PRETO = {0, 0, 0};
constexpr tela::Cor CINZA = {127, 127, 127};  // the hint's colour, (0.5, 0.5, 0.5)
constexpr int BOLA_R = 20;       // the template's ball
constexpr int DICA_Y = 10, DICA_BYTES = 24;  // the hint: its top and its length

// Bounding box of the pixels for which e holds; all -1 when none.
template <class E>
void caixa(const tela::Quadro& q, E e, int* x0, int* y0, int* x1, int* y1) {
    *x0 = *y0 = *x1 = *y1 = -1;
    for (int y = 0; y < q.h; y++)
        for (int x = 0; x < q.w; x++)
            if (e(q.em(x, y))) {
                if (*x0 < 0 || x < *x0) *x0 = x;
                if (x > *x1) *x1 = x;
                if (*y0 < 0) *y0 = y;
                *y1 = y;
            }
}

using janela::Modo;
using janela::passo;

std::string com_cmake(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> conf = {CMAKE, "-S", dir, "-B", dir + "/build",
                                     "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_CXX_COMPILER=" CXX};
    if (std::string(SAN_FLAGS).size() > 0) {
        conf.push_back("-DCMAKE_CXX_FLAGS=" SAN_FLAGS);
        conf.push_back("-DCMAKE_EXE_LINKER_FLAGS=" SAN_FLAGS);
    }
    EXPECT_TRUE(passo(conf));
    // The package found is the one just installed.
    const std::string cache = janela::le_arquivo(dir + "/build/CMakeCache.txt");
    EXPECT_NE(cache.find("gui_DIR:PATH=" + prefix + "/" LIBDIR "/cmake/gui"), std::string::npos);
    EXPECT_TRUE(passo({CMAKE, "--build", dir + "/build"}));
    return dir + "/build/jogo";
}

std::string com_make(const std::string& dir, const std::string& prefix) {
    EXPECT_TRUE(passo({MAKE, "-C", dir, "CXX=" CXX, "CXXFLAGS=-std=c++17 -O2 -Wall -Wextra " SAN_FLAGS,
                       "LDFLAGS=" SAN_FLAGS},
                      {"PKG_CONFIG_PATH=" + prefix + "/" LIBDIR "/pkgconfig"}));
    return dir + "/jogo";
}

class Modelo : public testing::TestWithParam<Modo> {};

TEST_P(Modelo, ConstroiContraOInstaladoERoda) {
    janela::ForaDaArvore fora;
    ASSERT_TRUE(janela::instala_e_copia(BUILD_DIR, MODELO_DIR, &fora));
    const std::string &prefix = fora.prefix, &dir = fora.dir;
    const janela::DirTemp& tmp = fora.tmp;

    const std::string programa = GetParam().constroi(dir, prefix);
    ASSERT_FALSE(HasFailure());

    processo::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << x.porque;
    janela::Fundo jogo({programa}, {x.env(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"}, dir, tmp.caminho + "/saida.txt");
    janela::Janela j;
    ASSERT_TRUE(janela::acha(x, "Meu jogo", &jogo, &j));
    EXPECT_EQ(j.w, 640);
    EXPECT_EQ(j.h, 480);

    // The ball (everything neither black nor the hint's grey) where pronto
    // wants it.
    const auto bola = [&](const std::function<bool(int, int, int, int)>& pronto) {
        tela::Quadro q;
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        const bool ok = janela::espera_quadro(
            x, j,
            [&](const tela::Quadro& f) {
                caixa(f, [](tela::Cor c) { return c != PRETO && c != CINZA; }, &x0, &y0, &x1, &y1);
                return pronto(x0, y0, x1, y1);
            },
            &q, LIMITE_S);
        EXPECT_TRUE(ok) << "drawn in " << x0 << "," << y0 << " .. " << x1 << "," << y1;
        return q;
    };
    const auto bola_em = [&](int cx, int cy) {
        return bola([&](int x0, int y0, int x1, int y1) {
            return x0 == cx - BOLA_R && y0 == cy - BOLA_R && x1 == cx + BOLA_R && y1 == cy + BOLA_R;
        });
    };
    // First in the middle, under the hint centred in its cells at the top.
    const tela::Quadro q = bola_em(320, 240);
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    caixa(q, [](tela::Cor c) { return c == CINZA; }, &x0, &y0, &x1, &y1);
    EXPECT_GE(x0, 320 - 12 * DICA_BYTES);
    EXPECT_LE(x1, 320 + 12 * DICA_BYTES - 1);
    EXPECT_GE(y0, DICA_Y);
    EXPECT_LE(y1, DICA_Y + 38);
    EXPECT_GT(x1 - x0, 20 * DICA_BYTES) << "the hint is missing";
    // Then where the click was.
    ASSERT_TRUE(janela::xdotool(x, {"mousemove", std::to_string(j.x + 100), std::to_string(j.y + 90),
                                    "click", "1"}));
    bola_em(100, 90);
    // Then to the right while Right is held.
    ASSERT_TRUE(janela::xdotool(x, {"windowfocus", "--sync", j.id, "keydown", "Right"}));
    bola([](int x0_, int y0_, int, int) { return x0_ >= 100 - BOLA_R + 60 && y0_ == 90 - BOLA_R; });
    ASSERT_TRUE(janela::xdotool(x, {"keyup", "Right"}));

    ASSERT_TRUE(janela::xdotool(x, {"key", "Escape"}));
    ASSERT_TRUE(jogo.espera(LIMITE_S)) << "still running after Escape";
    EXPECT_EQ(jogo.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Modelo, Modelo,
                         testing::Values(Modo{"PacoteCMake", com_cmake}, Modo{"MakefilePkgConfig", com_make}),
                         [](const testing::TestParamInfo<Modo>& i) { return std::string(i.param.nome); });

}  // namespace
