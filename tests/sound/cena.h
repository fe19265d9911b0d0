// One run of the sound test game: a private directory for the WAV files, the
// script, the recording of the disk audio driver and the log of the library
// calls (see espiao.cpp).
#pragma once
#include <string>
#include <vector>

#include "amostras.h"
#include "processo.h"

namespace cena {

// The two messages of som_tocar, byte for byte (0xE7 is the Latin-1 c-cedilla).
extern const std::string CHEIO;
extern const std::string FALHA;  // followed by the library's error text and "\n"

// Audio frames in ms milliseconds at the device's rate.
size_t quadros_ms(int ms);

// One library call from the log: its name and its fields.
struct Chamada {
    std::string nome;
    std::vector<std::string> campos;
};

struct Cena {
    Cena();
    ~Cena();
    Cena(const Cena&) = delete;
    Cena& operator=(const Cena&) = delete;

    // A path inside the directory.
    std::string arquivo(const std::string& nome) const;
    // Writes a WAV of s as nome and returns its path.
    std::string wav(const std::string& nome, const amostras::Som& s) const;

    // Script steps (see jogo_som.cpp).
    Cena& tocar(int buffer, const std::string& caminho);
    Cena& espera(int ms);
    Cena& quadro();
    Cena& copia(const std::string& de, const std::string& para);
    Cena& fd_livre(const std::string& caminho);

    // Runs the game with extra environment entries and returns its result.
    processo::Resultado roda(const std::vector<std::string>& env = {});

    amostras::Gravacao gravacao() const;
    std::vector<Chamada> registro() const;
    // The calls named nome, in order.
    std::vector<Chamada> chamadas(const std::string& nome) const;
    // The opens of caminho in mode "rb".
    int aberturas(const std::string& caminho) const;
    // Problems the game reported on stderr (lines starting "jogo_som:").
    static std::vector<std::string> queixas(const processo::Resultado& r);

    std::string dir;
    std::vector<std::string> passos;
};

// LD_PRELOAD value that loads the shim (after a shared sanitizer runtime,
// which must come first, when this program runs with one).
std::string preload();

}  // namespace cena
