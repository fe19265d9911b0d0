// WAV files written by the tests, and what the disk audio driver recorded:
// raw signed 16-bit little-endian stereo at 44100 Hz, the device's format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace amostras {

constexpr int TAXA = 44100;  // the audio device's rate

// A sound as it goes into a WAV file: interleaved 16-bit samples.
struct Som {
    int taxa = TAXA;
    int canais = 2;
    std::vector<int16_t> dados;
    size_t quadros() const { return dados.size() / static_cast<size_t>(canais); }
    int16_t em(size_t quadro, int canal) const { return dados[quadro * canais + canal]; }
};

// Every sample of every channel at one value.
Som constante(int taxa, int canais, size_t quadros, int16_t valor);
// A tone of freq Hz and amplitude amp starting at its crest (a cosine, so
// that neither end is a zero sample), the same in every channel.
Som seno(int taxa, int canais, size_t quadros, double freq, int amp);
// Stereo at TAXA: a square wave per channel, +amp for meio frames, -amp for
// the next meio (441 Hz is meio 50).
Som quadrada(size_t quadros, int meio_esq, int amp_esq, int meio_dir, int amp_dir);

// The bytes of a canonical PCM WAV file (44-byte header) holding s.
std::vector<uint8_t> wav(const Som& s);
void grava(const std::string& caminho, const std::vector<uint8_t>& bytes);
void grava(const std::string& caminho, const std::string& texto);

// ---- The recording

struct Gravacao {
    std::vector<int16_t> esq, dir;  // one sample per frame and channel
    size_t quadros() const { return esq.size(); }
};
Gravacao le_gravacao(const std::string& caminho);
// The same file as it lies: every 16-bit sample, the channels interleaved.
std::vector<int16_t> le_amostras(const std::string& caminho);

// A stretch of frames [inicio, fim).
struct Trecho {
    size_t inicio = 0, fim = 0;
    size_t quadros() const { return fim - inicio; }
};
// Stretches of sound in c: non-zero samples, two stretches being parted by
// at least folga zero samples in a row.
std::vector<Trecho> trechos(const std::vector<int16_t>& c, size_t folga = 64);
// Frequency in Hz of the tone in t, from its sign changes.
double frequencia(const std::vector<int16_t>& c, Trecho t, int taxa = TAXA);
// Largest |sample| in c, or in the middle half of t (past the ringing a
// resampler adds where a sound starts and stops).
int pico(const std::vector<int16_t>& c);
int pico_central(const std::vector<int16_t>& c, Trecho t);

// A run of equal non-zero samples.
struct Patamar {
    int valor = 0;
    size_t quadros = 0;
};
// The runs of equal non-zero samples in c, in order; zeros part them.
std::vector<Patamar> patamares(const std::vector<int16_t>& c);
// Sum of the samples of c.
long long soma(const std::vector<int16_t>& c);

}  // namespace amostras
