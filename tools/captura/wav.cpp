// wav.cpp -- gui-captura's comparison of a run's sound with its reference.
#include "wav.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace wav {
namespace {

// Compares two WAV files in step: the headers must agree on format, then the sample bytes are read
// in pieces of this size into a buffer for each file. The first unequal byte ends the comparison;
// if there is none, the total lengths decide.
constexpr size_t COMPARA_BYTES = size_t{1} << 20;  // read at once when comparing sound

}  // namespace

bool compara(const std::string& feito, const std::string& ref) {
    struct stat st;
    if (stat(ref.c_str(), &st) != 0) return true;
    std::ifstream fa(feito, std::ios::binary), fb(ref, std::ios::binary);
    std::string ha(wav::CABECALHO, '\0'), hb(wav::CABECALHO, '\0');
    fa.read(&ha[0], static_cast<std::streamsize>(ha.size()));
    fb.read(&hb[0], static_cast<std::streamsize>(hb.size()));
    // A reference shorter than the header leaves fb failed, so an empty string goes in and y.ok
    // stays false, rather than a header padded with zeros being parsed.
    const wav::Formato x = wav::le_cabecalho(ha), y = wav::le_cabecalho(fb ? hb : std::string());
    if (!y.ok || y.freq != x.freq || y.canais != x.canais || y.bits != x.bits) {
        std::fprintf(stderr, "audio: DIFFERS: %s is not a WAV of the run's format (%u Hz, %u channels, 16 bits)\n",
                     ref.c_str(), x.freq, x.canais);
        return false;
    }
    const size_t bloco = static_cast<size_t>(x.canais) * 2;
    std::vector<char> a(COMPARA_BYTES), b(COMPARA_BYTES);
    size_t iguais = 0, na = 0, nb = 0;  // bytes of samples equal so far; of each file
    for (;;) {
        fa.read(a.data(), static_cast<std::streamsize>(a.size()));
        fb.read(b.data(), static_cast<std::streamsize>(b.size()));
        const size_t ka = static_cast<size_t>(fa.gcount()), kb = static_cast<size_t>(fb.gcount());
        const size_t k = std::min(ka, kb);
        size_t i = 0;
        while (i < k && a[i] == b[i]) i++;
        // Up to a mismatch this is its byte offset in the samples. Dividing by bloco rounds down
        // to the sample frame holding it: in 44100 Hz stereo, byte 176402 / 4 is frame 44100, at
        // 1.0000 s.
        iguais += i;
        na += ka;
        nb += kb;
        if (i < k) {
            std::fprintf(stderr, "audio: DIFFERS from %s from %.4f s on (sample frame %zu); the run's is %s\n",
                         ref.c_str(), static_cast<double>(iguais / bloco) / x.freq, iguais / bloco, feito.c_str());
            return false;
        }
        // A short read means that file has ended. Files that end exactly on a full piece take one
        // more pass, which reads 0 bytes.
        if (ka < a.size() || kb < b.size()) break;
    }
    // One ended first: the rest of the other, only to say how long it is.
    for (std::ifstream* f : {&fa, &fb})
        while (*f) {
            f->read(a.data(), static_cast<std::streamsize>(a.size()));
            (f == &fa ? na : nb) += static_cast<size_t>(f->gcount());
        }
    // The shared part is already known to be equal, so equal byte counts mean a match. The counts
    // come from the bytes read, not from the headers' dados.
    if (na == nb) {
        std::printf("audio: matches %s\n", ref.c_str());
        return true;
    }
    std::fprintf(stderr, "audio: DIFFERS from %s: it lasts %.3f s, the run's %.3f s\n", ref.c_str(),
                 static_cast<double>(nb / bloco) / x.freq, static_cast<double>(na / bloco) / x.freq);
    return false;
}

}  // namespace wav
