// audio.cpp -- the sound the game played, from the file the fixed clock or
// SDL's disk driver wrote into the run's private folder, as audio.wav.
#include "estado.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wav.h"

namespace corrida {

namespace {

// The disk audio driver and the fixed clock write what the framework opens:
// S16LE stereo 44100 Hz.
constexpr int AUDIO_FREQ = 44100, AUDIO_CANAIS = 2;
// Two channels of 16 bits give 4 bytes. The lengths below are multiples of it, so a sample frame
// is never cut in half.
constexpr int AUDIO_BYTES = AUDIO_CANAIS * wav::BITS / 8;  // per sample frame
constexpr size_t COPIA_BYTES = size_t{1} << 20;            // audio copied at once

}  // namespace

double grava_audio(Corrida& k, double fim) {
    const std::string raw = std::string(k.temporario) + "/audio.raw", nome = "audio.wav",
                      wav_ = std::string(k.temporario) + "/" + nome, destino = k.op->saida + "/" + nome;
    const int in = open(raw.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    // On the real clock a missing raw file is let through: st stays zeroed, bytes becomes 0 and
    // the WAV is a bare header.
    if (in < 0 && (k.op->fixo || errno != ENOENT))
        falha(k, "cannot read the sound " + raw + ": " + std::strerror(errno));
    if (in >= 0 && fstat(in, &st) != 0) falha(k, "cannot read the sound " + raw + ": " + std::strerror(errno));
    const auto teto = static_cast<uint64_t>(AUDIO_MAX_S * AUDIO_FREQ) * AUDIO_BYTES;
    // Rounded down to whole sample frames: 4003 bytes count as 4000.
    uint64_t bytes = std::min<uint64_t>(static_cast<uint64_t>(st.st_size) / AUDIO_BYTES * AUDIO_BYTES, teto);
    if (k.op->fixo) {
        // Frame fim lasts 1/fps s too, hence the + 1: fim 59 at 60 fps is 60 * 44100 / 60 = 44100
        // sample frames, 176400 bytes. Multiplying first keeps the remainder: 10 frames at 1000
        // fps give 441, not 440.
        const uint64_t quer =
            static_cast<uint64_t>((static_cast<long long>(fim) + 1) * AUDIO_FREQ / k.op->fps) * AUDIO_BYTES;
        if (bytes < quer)
            falha(k, "the fixed clock wrote " + segundos(static_cast<double>(bytes) / AUDIO_BYTES / AUDIO_FREQ) +
                  " of sound, not the " + segundos(static_cast<double>(quer) / AUDIO_BYTES / AUDIO_FREQ) +
                  " the run lasted");
        // Sound past the last frame is dropped, so the length depends on fim and fps alone.
        bytes = quer;
    }
    const auto h = wav::cabecalho(AUDIO_FREQ, AUDIO_CANAIS, static_cast<uint32_t>(bytes));
    const int out = open(wav_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = out >= 0 && write(out, h.data(), h.size()) == static_cast<ssize_t>(h.size());
    std::vector<char> b(COPIA_BYTES);
    for (uint64_t feito = 0; ok && feito < bytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(b.size(), bytes - feito));
        const ssize_t lido = pread(in, b.data(), n, static_cast<off_t>(feito));
        if (lido <= 0) {
            // A read of 0 means the file ended before the size fstat gave; it sets no errno, so
            // one is chosen for the message.
            if (lido == 0) errno = EIO;
            ok = false;
            break;
        }
        ok = write(out, b.data(), static_cast<size_t>(lido)) == lido;
        feito += static_cast<uint64_t>(lido);
    }
    // Kept now, since close and unlink below may change errno.
    int causa = errno;
    if (out >= 0 && close(out) != 0 && ok) {
        ok = false;
        causa = errno;
    }
    if (in >= 0) close(in);
    unlink(raw.c_str());
    if (!ok) falha(k, "cannot write " + destino + ": " + std::strerror(causa != 0 ? causa : EIO));
    return static_cast<double>(bytes) / AUDIO_BYTES / AUDIO_FREQ;
}

}  // namespace corrida
