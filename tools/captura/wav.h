// wav.h -- the 44-byte RIFF header of 16-bit PCM: written by the sound
// generator and gui-captura, read back by the tests (inline, so they need no
// library); and gui-captura's comparison of two WAV files (wav.cpp).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace wav {

constexpr size_t CABECALHO = 44;  // bytes before the samples
constexpr int BITS = 16;          // bits per sample

// The header of bytes_dados bytes of 16-bit little-endian PCM.
inline std::array<uint8_t, CABECALHO> cabecalho(uint32_t freq, uint16_t canais, uint32_t bytes_dados) {
    std::array<uint8_t, CABECALHO> h{};
    size_t i = 0;
    auto tag = [&](const char* t) {
        for (int k = 0; k < 4; k++) h[i++] = static_cast<uint8_t>(t[k]);
    };
    auto u = [&](uint32_t v, int n) {
        for (int k = 0; k < n; k++) h[i++] = static_cast<uint8_t>((v >> (8 * k)) & 0xff);
    };
    const uint32_t bloco = canais * (BITS / 8u);
    tag("RIFF");
    u(36 + bytes_dados, 4);
    tag("WAVE");
    tag("fmt ");
    u(16, 4);  // format chunk size
    u(1, 2);   // PCM
    u(canais, 2);
    u(freq, 4);
    u(freq * bloco, 4);  // bytes per second
    u(bloco, 2);         // bytes per sample frame
    u(BITS, 2);
    tag("data");
    u(bytes_dados, 4);
    return h;
}

// What a header written by cabecalho() says; ok is false for anything else.
struct Formato {
    bool ok = false;
    uint32_t freq = 0, dados = 0;
    uint16_t canais = 0, bits = 0;
};

inline Formato le_cabecalho(const std::string& b) {
    Formato f;
    if (b.size() < CABECALHO || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0)
        return f;
    auto u = [&](size_t p, int n) {
        uint32_t v = 0;
        for (int k = 0; k < n; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[p + k])) << (8 * k);
        return v;
    };
    f.canais = static_cast<uint16_t>(u(22, 2));
    f.freq = u(24, 4);
    f.bits = static_cast<uint16_t>(u(34, 2));
    f.dados = u(40, 4);
    f.ok = u(20, 2) == 1;
    return f;
}

// The run's WAV at feito against the reference's at ref, sample for sample,
// read a piece at a time. Says on standard output that they match, or on
// standard error where they differ. True when they match or there is no ref.
bool compara(const std::string& feito, const std::string& ref);

}  // namespace wav
