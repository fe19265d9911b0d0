/*
 * gera_sons.cpp -- writes the sound effects of the example game.
 *
 *     gera_sons DIR      writes DIR/pop.wav and DIR/boom.wav
 *
 * Both are 16-bit mono PCM at 44100 Hz, made from fixed formulas (the noise
 * comes from a seeded generator), so every build writes the same bytes.
 * Ends with status 1 when a file cannot be written.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "captura/wav.h"

namespace {

constexpr int FREQ = 44100;            // samples per second
constexpr int AMOSTRAS_MAX = FREQ;     // longest sound: one second
constexpr double PI = 3.14159265358979323846;
constexpr double CHEIO = 32767;        // full scale of a 16-bit sample

constexpr double POP_S = 0.12;         // pop: length, seconds
constexpr double POP_HZ_INI = 1400;    // pitch falling from ... Hz
constexpr double POP_HZ_FIM = 300;     // ... to this
constexpr double POP_DECAI_S = 0.03;   // time for the volume to fall by 1/e
constexpr double POP_VOLUME = 0.8;

constexpr double BOOM_S = 0.9;         // boom: length, seconds
constexpr double BOOM_HZ_INI = 90;     // rumble falling from ... Hz
constexpr double BOOM_HZ_FIM = 35;     // ... to this
constexpr double BOOM_DECAI_S = 0.25;
constexpr double BOOM_RUIDO = 0.6;     // share of noise in the mix
constexpr double BOOM_FILTRO = 0.08;   // low-pass step of the noise, 0 .. 1
constexpr double BOOM_VOLUME = 0.9;

constexpr double ATAQUE_S = 0.002;     // fade-in against a click at the start

int16_t som[AMOSTRAS_MAX];             // the sound being made
uint32_t semente = 12345;              // noise generator state

// A pseudo-random value in -1 .. 1 (linear congruential, 32 bits).
double ruido() {
    semente = semente * 1664525u + 1013904223u;
    return static_cast<double>(semente >> 8) / 8388608.0 - 1.0;
}

int16_t amostra(double v) {
    if (v > 1) v = 1;
    if (v < -1) v = -1;
    return static_cast<int16_t>(std::lround(v * CHEIO));
}

double envelope(double t, double decai) {
    const double ataque = t < ATAQUE_S ? t / ATAQUE_S : 1;
    return ataque * std::exp(-t / decai);
}

// A sine whose pitch slides exponentially from hz_ini to hz_fim.
int gera_pop() {
    const int n = static_cast<int>(POP_S * FREQ);
    double fase = 0;
    for (int i = 0; i < n; i++) {
        const double t = static_cast<double>(i) / FREQ;
        const double hz = POP_HZ_INI * std::pow(POP_HZ_FIM / POP_HZ_INI, t / POP_S);
        fase += 2 * PI * hz / FREQ;
        som[i] = amostra(POP_VOLUME * envelope(t, POP_DECAI_S) * std::sin(fase));
    }
    return n;
}

// Low-passed noise over a falling rumble.
int gera_boom() {
    const int n = static_cast<int>(BOOM_S * FREQ);
    double fase = 0, filtrado = 0;
    for (int i = 0; i < n; i++) {
        const double t = static_cast<double>(i) / FREQ;
        const double hz = BOOM_HZ_INI * std::pow(BOOM_HZ_FIM / BOOM_HZ_INI, t / BOOM_S);
        fase += 2 * PI * hz / FREQ;
        filtrado += BOOM_FILTRO * (ruido() - filtrado);
        const double v = BOOM_RUIDO * 4 * filtrado + (1 - BOOM_RUIDO) * std::sin(fase);
        som[i] = amostra(BOOM_VOLUME * envelope(t, BOOM_DECAI_S) * v);
    }
    return n;
}

void escreve_u16(std::FILE* f, uint32_t v) {
    std::fputc(static_cast<int>(v & 0xFF), f);
    std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
}

// The 44-byte RIFF header of 16-bit mono PCM, then the samples.
int grava_wav(const char* dir, const char* nome, int n) {
    char caminho[4096];
    std::snprintf(caminho, sizeof caminho, "%s/%s", dir, nome);
    std::FILE* f = std::fopen(caminho, "wb");
    if (f == nullptr) {
        std::printf("gera_sons: cannot write %s\n", caminho);
        return 0;
    }
    const auto cabecalho = wav::cabecalho(FREQ, 1, static_cast<uint32_t>(n) * 2);  // mono
    std::fwrite(cabecalho.data(), 1, cabecalho.size(), f);
    for (int i = 0; i < n; i++) escreve_u16(f, static_cast<uint16_t>(som[i]));
    const int ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::printf("usage: gera_sons DIR\n");
        return 1;
    }
    if (!grava_wav(argv[1], "pop.wav", gera_pop())) return 1;
    if (!grava_wav(argv[1], "boom.wav", gera_boom())) return 1;
    return 0;
}
