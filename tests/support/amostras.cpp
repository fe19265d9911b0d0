// WAV files for the tests and the disk audio driver's recordings.
#include "amostras.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace amostras {

namespace {

// Shifts put the low byte first whatever the host's byte order: 0x1234 goes in as 34 12. Negative
// samples come cast to uint16_t, so -1 goes in as FF FF.
void poe16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void poe32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Copies exactly four characters and no terminator, so tag must hold at least four; "fmt " needs
// its trailing space.
void poe_tag(std::vector<uint8_t>& v, const char* tag) {
    v.insert(v.end(), tag, tag + 4);
}

}  // namespace

Som constante(int taxa, int canais, size_t quadros, int16_t valor) {
    Som s;
    s.taxa = taxa;
    s.canais = canais;
    s.dados.assign(quadros * static_cast<size_t>(canais), valor);
    return s;
}

Som seno(int taxa, int canais, size_t quadros, double freq, int amp) {
    Som s;
    s.taxa = taxa;
    s.canais = canais;
    for (size_t i = 0; i < quadros; i++) {
        // At 44100 Hz a freq of 441 gives a period of 100 frames: frame 0 holds amp, frame 50
        // holds -amp. The rounded value must fit int16_t, so amp may not exceed 32767.
        const double x = amp * std::cos(2.0 * M_PI * freq * static_cast<double>(i) / taxa);
        for (int c = 0; c < canais; c++) s.dados.push_back(static_cast<int16_t>(std::lround(x)));
    }
    return s;
}

Som quadrada(size_t quadros, int meio_esq, int amp_esq, int meio_dir, int amp_dir) {
    Som s;
    for (size_t i = 0; i < quadros; i++) {
        // The quotient numbers the half periods and the odd ones are negative: with meio_esq 50,
        // frames 0 to 49 are +amp_esq and 50 to 99 -amp_esq. Both half periods divide, so they
        // must be above zero.
        s.dados.push_back(static_cast<int16_t>((i / meio_esq) % 2 ? -amp_esq : amp_esq));
        s.dados.push_back(static_cast<int16_t>((i / meio_dir) % 2 ? -amp_dir : amp_dir));
    }
    return s;
}

std::vector<uint8_t> wav(const Som& s) {
    const uint32_t bloco = 2u * static_cast<uint32_t>(s.canais);
    const uint32_t dados = static_cast<uint32_t>(s.dados.size() * 2);
    std::vector<uint8_t> v;
    poe_tag(v, "RIFF");
    // The RIFF size leaves out its own 8-byte tag and size field: 44 header bytes less 8 make 36.
    poe32(v, 36 + dados);
    poe_tag(v, "WAVE");
    poe_tag(v, "fmt ");
    poe32(v, 16);
    poe16(v, 1);  // PCM
    poe16(v, static_cast<uint16_t>(s.canais));
    poe32(v, static_cast<uint32_t>(s.taxa));
    poe32(v, static_cast<uint32_t>(s.taxa) * bloco);
    poe16(v, static_cast<uint16_t>(bloco));
    poe16(v, 16);
    poe_tag(v, "data");
    poe32(v, dados);
    for (int16_t x : s.dados) poe16(v, static_cast<uint16_t>(x));
    return v;
}

void grava(const std::string& caminho, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void grava(const std::string& caminho, const std::string& texto) {
    grava(caminho, std::vector<uint8_t>(texto.begin(), texto.end()));
}

std::vector<int16_t> le_amostras(const std::string& caminho) {
    const Gravacao g = le_gravacao(caminho);
    std::vector<int16_t> v;
    v.reserve(2 * g.quadros());
    for (size_t i = 0; i < g.quadros(); i++) v.insert(v.end(), {g.esq[i], g.dir[i]});
    return v;
}

Gravacao le_gravacao(const std::string& caminho) {
    Gravacao g;
    FILE* f = std::fopen(caminho.c_str(), "rb");
    if (f == nullptr) return g;
    uint8_t q[4];
    // A tail shorter than one 4-byte frame is dropped, which keeps esq and dir the same length.
    while (std::fread(q, 1, 4, f) == 4) {
        g.esq.push_back(static_cast<int16_t>(q[0] | q[1] << 8));
        g.dir.push_back(static_cast<int16_t>(q[2] | q[3] << 8));
    }
    std::fclose(f);
    return g;
}

std::vector<Trecho> trechos(const std::vector<int16_t>& c, size_t folga) {
    std::vector<Trecho> v;
    size_t zeros = 0;
    for (size_t i = 0; i < c.size(); i++) {
        if (c[i] == 0) {
            zeros++;
            continue;
        }
        // zeros counts the silence since the last non-zero sample. With folga 2, {5, 0, 6, 0, 0,
        // 7} gives [0, 3) and [5, 6): the single zero is bridged, the pair parts. The empty test
        // comes first because back() needs an element.
        if (v.empty() || zeros >= folga)
            v.push_back({i, i + 1});
        else
            v.back().fim = i + 1;
        zeros = 0;
    }
    return v;
}

double frequencia(const std::vector<int16_t>& c, Trecho t, int taxa) {
    int sinal = 0, trocas = 0;
    for (size_t i = t.inicio; i < t.fim; i++) {
        const int s = c[i] > 0 ? 1 : c[i] < 0 ? -1 : 0;
        // Zero samples keep the last sign, so a crossing that lands on zero still counts once.
        if (s == 0) continue;
        if (sinal != 0 && s != sinal) trocas++;
        sinal = s;
    }
    // A cycle has two sign changes: 20 changes in 1000 frames at 44100 Hz are 10 cycles, or 441
    // Hz.
    return t.quadros() == 0 ? 0.0 : trocas / 2.0 * taxa / static_cast<double>(t.quadros());
}

int pico(const std::vector<int16_t>& c) {
    int p = 0;
    // In int, -32768 gives 32768, which int16_t couldn't hold.
    for (int16_t x : c) p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

int pico_central(const std::vector<int16_t>& c, Trecho t) {
    // A quarter is cut from each end: [100, 500) is searched from 200 up to 400. Below four frames
    // q is 0 and the whole stretch counts.
    const size_t q = t.quadros() / 4;
    return pico(std::vector<int16_t>(c.begin() + static_cast<long>(t.inicio + q),
                                     c.begin() + static_cast<long>(t.fim - q)));
}

std::vector<Patamar> patamares(const std::vector<int16_t>& c) {
    std::vector<Patamar> v;
    int anterior = 0;
    for (int16_t x : c) {
        if (x != 0) {
            // anterior is 0 at the start and after a zero, so a match means v already has a run to
            // extend. {5, 5, 0, 5} gives runs of 2 and 1.
            if (x == anterior)
                v.back().quadros++;
            else
                v.push_back({x, 1});
        }
        anterior = x;
    }
    return v;
}

long long soma(const std::vector<int16_t>& c) {
    // A 32-bit sum would overflow after about 65,500 full-scale samples, some 1.5 seconds at TAXA.
    long long s = 0;
    for (int16_t x : c) s += x;
    return s;
}

}  // namespace amostras
