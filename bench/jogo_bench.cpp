// A game linked with the real framework whose first gui_desenhar measures
// the drawing calls and a whole Skyrazer frame against the same pictures
// drawn with direct SDL2_gfx calls, on the framework's own renderer, then
// ends the program.
//
// By default the cases run under Google Benchmark, whose flags are taken
// from the command line. With BENCH_CONTAGEM=N in the environment each call
// instead makes N batches with callgrind collecting only around them and
// dumps its counts under the call's name; run it as
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no ...
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <benchmark/benchmark.h>
#include <gui.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cena.h"

namespace {

SDL_Renderer* ren = nullptr;
void (*gl_finish)() = nullptr;

// Hands everything queued so far to the GPU driver and waits until it is
// drawn, so the queue stays short and llvmpipe is idle while measuring.
void termina() {
    SDL_RenderFlush(ren);
    if (gl_finish != nullptr) gl_finish();
}

// One timed batch: an untimed batch first warms the caches that drawing
// the previous one left cold; then lote calls, drawn to the end inside the
// timing only when desenhado. Returns seconds.
template <class F>
double lote_medido(int lote, bool desenhado, F f) {
    termina();
    for (int i = 0; i < lote; i++) f();
    if (desenhado) termina();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < lote; i++) f();
    if (desenhado) termina();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A framework call and the SDL2_gfx call it makes, side by side: every
// iteration times a batch of each, in alternating order, so that the load
// of the machine drifting between them cancels out in their ratio.
// Counters: the median batch of each per call, and the median ratio.
template <class A, class B>
void mede_par(benchmark::State& st, int lote, bool desenhado, A a, B b) {
    std::vector<double> ta, tb, razao;
    for (auto _ : st) {
        double sa, sb;
        if (razao.size() % 2 == 0) {
            sa = lote_medido(lote, desenhado, a);
            sb = lote_medido(lote, desenhado, b);
        } else {
            sb = lote_medido(lote, desenhado, b);
            sa = lote_medido(lote, desenhado, a);
        }
        st.SetIterationTime(sa + sb);
        ta.push_back(sa);
        tb.push_back(sb);
        razao.push_back(sa / sb);
    }
    termina();
    st.counters["gui_ns"] = mediana(ta) * 1e9 / lote;
    st.counters["gfx_ns"] = mediana(tb) * 1e9 / lote;
    st.counters["razao"] = mediana(razao);
}

// lotes batches with callgrind collecting only inside them (as many
// batches before, so that glyph images and queue buffers already exist).
template <class F>
void conta(const std::string& nome, int lotes, int lote, F f) {
    for (int k = 0; k < lotes; k++) {
        for (int i = 0; i < lote; i++) f();
        termina();
    }
    CALLGRIND_ZERO_STATS;
    for (int k = 0; k < lotes; k++) {
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < lote; i++) f();
        CALLGRIND_TOGGLE_COLLECT;
        termina();
    }
    const std::string marca = nome + " calls=" + std::to_string(lotes * lote);
    CALLGRIND_DUMP_STATS_AT(marca.c_str());
}

struct Par {
    std::string nome;
    int lote;
    int iteracoes;
    bool desenhado;
    std::function<void(benchmark::State&)> mede;
    std::function<void(int)> conta;
};
std::vector<Par> pares;

template <class A, class B>
void registra(const std::string& nome, int lote, bool desenhado, A a, B b, int iteracoes = 64) {
    pares.push_back({nome, lote, iteracoes, desenhado,
                     [=](benchmark::State& st) { mede_par(st, lote, desenhado, a, b); },
                     [=](int n) {
                         conta(nome + " gui", n, lote, a);
                         conta(nome + " gfx", n, lote, b);
                     }});
}

// One colour for every call: (0.25, 0.5, 0.75) is (63, 127, 191).
constexpr double R = 0.25, G = 0.5, B = 0.75;
constexpr Uint8 R8 = 63, G8 = 127, B8 = 191;

// The batch sizes keep each timed batch near 30 us and the queue short; the
// frame drawn to the end, at the mercy of llvmpipe's threads, gets more
// iterations.
void registra_pares() {
    // Shapes the game draws (a building's body and roof, the score) and an
    // ellipse, which the framework offers other games.
    registra("tela_ret", 256, false, [] { tela_ret(100, 450, 30, 150, R, G, B); },
             [] { boxRGBA(ren, 100, 450, 130, 600, R8, G8, B8, 255); });
    registra("tela_triang", 8, false, [] { tela_triang(115, 420, 100, 450, 130, 450, R, G, B); },
             [] { filledTrigonRGBA(ren, 115, 420, 100, 450, 130, 450, R8, G8, B8, 255); });
    registra("tela_elipse", 4, false, [] { tela_elipse(400, 300, 40, 20, R, G, B); },
             [] { filledEllipseRGBA(ren, 400, 300, 40, 20, R8, G8, B8, 255); });
    registra("tela_texto", 128, false, [] { tela_texto(750, 10, "123", 1, 1, 1); },
             [] { stringRGBA(ren, 750, 10, "123", 255, 255, 255, 255); });
    // A whole frame: the calls alone, and drawn to the end by llvmpipe.
    registra("quadro", 2, false, [] { cena::desenha_jogo(); }, [] { cena::desenha_direto(ren); });
    registra("quadro_desenhado", 1, true, [] { cena::desenha_jogo(); },
             [] { cena::desenha_direto(ren); }, 256);
}

std::vector<Uint32> le_quadro() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(ren, &w, &h);
    std::vector<Uint32> px(static_cast<size_t>(w) * h);
    SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    return px;
}

// Both ways of drawing the scene must give the same picture.
std::string compara_cenas() {
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    cena::desenha_jogo();
    const auto a = le_quadro();
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    cena::desenha_direto(ren);
    const auto b = le_quadro();
    size_t dif = 0, tinta = 0;
    for (size_t i = 0; i < a.size(); i++) {
        dif += a[i] != b[i];
        tinta += (a[i] & 0xFFFFFFu) != 0;
    }
    return dif == 0 ? "identical (" + std::to_string(tinta) + " pixels painted)"
                    : "DIFFERENT in " + std::to_string(dif) + " pixels";
}

// glGetString(GL_RENDERER) is 0x1F01, GL_VERSION 0x1F02.
std::string texto_gl(unsigned qual) {
    using GetString = const unsigned char* (*)(unsigned);
    auto f = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = f != nullptr ? f(qual) : nullptr;
    return s != nullptr ? reinterpret_cast<const char*>(s) : "?";
}

std::vector<std::string> linha_de_comando() {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string tudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> v;
    size_t i = 0;
    while (i < tudo.size()) {
        const size_t fim = tudo.find('\0', i);
        v.push_back(tudo.substr(i, fim - i));
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    return v;
}

void roda() {
    ren = SDL_GetRenderer(SDL_GetWindowFromID(1));
    if (ren == nullptr) {
        std::printf("no renderer\n");
        std::exit(1);
    }
    gl_finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    const std::string cena_txt = cena::prepara();
    registra_pares();

    if (const char* n = std::getenv("BENCH_CONTAGEM")) {
        CALLGRIND_START_INSTRUMENTATION;
        for (auto& p : pares)
            if (!p.desenhado) p.conta(std::atoi(n));
        return;
    }

    SDL_RendererInfo info = {};
    SDL_GetRendererInfo(ren, &info);
    benchmark::AddCustomContext("scene", cena_txt);
    benchmark::AddCustomContext("scene_check", compara_cenas());
    benchmark::AddCustomContext("video_driver", SDL_GetCurrentVideoDriver());
    benchmark::AddCustomContext("sdl_renderer", info.name);
    benchmark::AddCustomContext("gl_renderer", texto_gl(0x1F01));
    benchmark::AddCustomContext("gl_version", texto_gl(0x1F02));
    // Drawing what a batch queued takes llvmpipe far longer than the batch
    // itself, so the iteration count is fixed rather than grown to a time.
    for (auto& p : pares)
        benchmark::RegisterBenchmark(p.nome.c_str(), p.mede)
            ->UseManualTime()
            ->Iterations(p.iteracoes)
            ->Unit(benchmark::kMicrosecond);

    auto args = linha_de_comando();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    benchmark::Initialize(&argc, argv.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    cena::inicia();
    *titulo = "gui bench";
    *largura = 800;
    *altura = 600;
}
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}

void gui_desenhar() {
    roda();
    gui_quit();
}
