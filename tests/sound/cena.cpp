/*
 * Turns a test's chained calls into a text script, runs the test game on it and reads back what
 * the run left. The step methods only append lines to passos; nothing happens until roda writes
 * them out and starts the game. The recording and the call log are files in the scene's directory,
 * so their readers are meaningful only after roda.
 */
#include "cena.h"

#include <fstream>
#include <sstream>

namespace cena {

// The O ends the hex escape, so one E7 byte is compared with the game's raw output.
const std::string CHEIO = "Acabou o espa\xE7o para samples de som!\n";
const std::string FALHA = "Failed to load scratch sound effect! SDL_mixer Error: ";

size_t quadros_ms(int ms) {
    // Multiplying first keeps the fraction: at 44100 Hz, 50 ms gives 2205 frames, while dividing
    // first would give 2200.
    return static_cast<size_t>(amostras::TAXA) * static_cast<size_t>(ms) / 1000;
}

// Members initialise in declaration order, so tmp must be declared before dir.
Cena::Cena() : dir(tmp.dir) {}

std::string Cena::arquivo(const std::string& nome) const {
    return dir + "/" + nome;
}

std::string Cena::wav(const std::string& nome, const amostras::Som& s) const {
    const std::string p = arquivo(nome);
    amostras::grava(p, amostras::wav(s));
    return p;
}

Cena& Cena::tocar(int buffer, const std::string& caminho) {
    passos.push_back("tocar " + std::to_string(buffer) + " " + caminho);
    return *this;
}

Cena& Cena::nulo() {
    passos.push_back("nulo");
    return *this;
}

Cena& Cena::espera(int ms) {
    passos.push_back("espera " + std::to_string(ms));
    return *this;
}

Cena& Cena::quadro() {
    passos.push_back("quadro");
    return *this;
}

Cena& Cena::copia(const std::string& de, const std::string& para) {
    // A single space separates the paths, so neither may contain one.
    passos.push_back("copia " + de + " " + para);
    return *this;
}

Cena& Cena::fd_livre(const std::string& caminho) {
    passos.push_back("fd_livre " + caminho);
    return *this;
}

processo::Resultado Cena::roda(const std::vector<std::string>& env) {
    {
        // The inner block closes the stream, flushing the script before the game starts.
        std::ofstream out(arquivo("roteiro.txt"));
        for (const auto& p : passos) out << p << "\n";
    }
    std::vector<std::string> e = {
        "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + arquivo("saida.raw"),
        // One 2048-frame buffer every 10 ms: about 4.6 times real time. The
        // game's waits count recorded bytes, so the pace only sets the speed.
        "SDL_DISKAUDIODELAY=10",
        "SOM_ROTEIRO=" + arquivo("roteiro.txt"),
    };
    for (auto& v : espiao::ambiente(arquivo("registro.txt"))) e.push_back(v);
    // The caller's entries last: they may add to ASAN_OPTIONS.
    e.insert(e.end(), env.begin(), env.end());
    return processo::executa({JOGO_SOM}, e, 120);
}

amostras::Gravacao Cena::gravacao() const {
    return amostras::le_gravacao(arquivo("saida.raw"));
}

std::vector<Chamada> Cena::registro() const {
    return espiao::le(arquivo("registro.txt"));
}

std::vector<Chamada> Cena::chamadas(const std::string& nome) const {
    std::vector<Chamada> v;
    for (auto& c : registro())
        if (c.nome == nome) v.push_back(c);
    return v;
}

int Cena::aberturas(const std::string& caminho) const {
    int n = 0;
    // The returned stream is not checked, so failed opens count too.
    for (auto& c : chamadas("SDL_RWFromFile"))
        if (c.campos[0] == "rb" && c.campos[1] == caminho) n++;
    return n;
}

std::vector<std::string> Cena::queixas(const processo::Resultado& r) {
    std::vector<std::string> v;
    std::istringstream in(r.erro);
    for (std::string linha; std::getline(in, linha);)
        if (linha.rfind("jogo_som:", 0) == 0) v.push_back(linha);
    return v;
}

}  // namespace cena
