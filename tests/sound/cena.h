// One run of the sound test game: a private directory for the WAV files, the
// script, the recording of the disk audio driver and the recorder's log of
// the library calls (tests/support/espiao.cpp).
#pragma once
#include <string>
#include <vector>

#include "amostras.h"
#include "espiao.h"
#include "processo.h"

namespace cena {

// The two messages of som_tocar, byte for byte (0xE7 is the Latin-1 c-cedilla).
extern const std::string CHEIO;
extern const std::string FALHA;  // followed by the library's error text and "\n"

// Audio frames in ms milliseconds at the device's rate.
size_t quadros_ms(int ms);

using espiao::Chamada;

struct Cena {
    Cena();

    // A path inside the directory.
    std::string arquivo(const std::string& nome) const;
    // Writes a WAV of s as nome and returns its path.
    std::string wav(const std::string& nome, const amostras::Som& s) const;

    // Script steps (see jogo_som.cpp).
    Cena& tocar(int buffer, const std::string& caminho);
    Cena& nulo();
    Cena& espera(int ms);
    Cena& quadro();
    Cena& copia(const std::string& de, const std::string& para);
    Cena& fd_livre(const std::string& caminho);

    // Runs the game with extra environment entries and returns its result.
    processo::Resultado roda(const std::vector<std::string>& env = {});

    amostras::Gravacao gravacao() const;
    std::vector<Chamada> registro() const;
    // The calls named nome (SDL_RWFromFile, Mix_LoadWAV_RW, erro...), in order.
    std::vector<Chamada> chamadas(const std::string& nome) const;
    // The opens of caminho in mode "rb".
    int aberturas(const std::string& caminho) const;
    // Problems the game reported on stderr (lines starting "jogo_som:").
    static std::vector<std::string> queixas(const processo::Resultado& r);

    processo::Temporario tmp{"som"};
    std::string dir;
    std::vector<std::string> passos;
};

}  // namespace cena
