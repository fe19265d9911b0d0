#include "cena.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cena {

const std::string CHEIO = "Acabou o espa\xE7o para samples de som!\n";
const std::string FALHA = "Failed to load scratch sound effect! SDL_mixer Error: ";

size_t quadros_ms(int ms) {
    return static_cast<size_t>(amostras::TAXA) * static_cast<size_t>(ms) / 1000;
}

Cena::Cena() {
    char modelo[] = "/tmp/som_XXXXXX";
    if (mkdtemp(modelo) != nullptr) dir = modelo;
}

Cena::~Cena() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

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

Cena& Cena::espera(int ms) {
    passos.push_back("espera " + std::to_string(ms));
    return *this;
}

Cena& Cena::quadro() {
    passos.push_back("quadro");
    return *this;
}

Cena& Cena::copia(const std::string& de, const std::string& para) {
    passos.push_back("copia " + de + " " + para);
    return *this;
}

Cena& Cena::fd_livre(const std::string& caminho) {
    passos.push_back("fd_livre " + caminho);
    return *this;
}

processo::Resultado Cena::roda(const std::vector<std::string>& env) {
    {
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
        "SOM_REGISTRO=" + arquivo("registro.txt"),
        "LD_PRELOAD=" + preload(),
    };
    e.insert(e.end(), env.begin(), env.end());
    return processo::executa({JOGO_SOM}, e, 120);
}

amostras::Gravacao Cena::gravacao() const {
    return amostras::le_gravacao(arquivo("saida.raw"));
}

std::vector<Chamada> Cena::registro() const {
    std::vector<Chamada> v;
    std::ifstream in(arquivo("registro.txt"));
    for (std::string linha; std::getline(in, linha);) {
        Chamada c;
        std::istringstream s(linha);
        std::getline(s, c.nome, '\t');
        for (std::string campo; std::getline(s, campo, '\t');) c.campos.push_back(campo);
        // An open ends with a path and an error is a text: tabs in them are
        // theirs, so the fields from there on are one.
        const size_t fixos = c.nome == "abre" ? 2 : c.nome == "erro" ? 0 : SIZE_MAX;
        while (fixos != SIZE_MAX && c.campos.size() > fixos + 1) {
            c.campos[fixos] += "\t" + c.campos[fixos + 1];
            c.campos.erase(c.campos.begin() + static_cast<long>(fixos) + 1);
        }
        if (fixos != SIZE_MAX && c.campos.size() == fixos) c.campos.push_back("");
        v.push_back(c);
    }
    return v;
}

std::vector<Chamada> Cena::chamadas(const std::string& nome) const {
    std::vector<Chamada> v;
    for (auto& c : registro())
        if (c.nome == nome) v.push_back(c);
    return v;
}

int Cena::aberturas(const std::string& caminho) const {
    int n = 0;
    for (auto& c : chamadas("abre"))
        if (c.campos[0] == "rb" && c.campos[2] == caminho) n++;
    return n;
}

std::vector<std::string> Cena::queixas(const processo::Resultado& r) {
    std::vector<std::string> v;
    std::istringstream in(r.erro);
    for (std::string linha; std::getline(in, linha);)
        if (linha.rfind("jogo_som:", 0) == 0) v.push_back(linha);
    return v;
}

std::string preload() {
    std::string runtime;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* dado) {
            const std::string nome = info->dlpi_name ? info->dlpi_name : "";
            if (nome.find("libasan") != std::string::npos ||
                nome.find("libclang_rt.asan") != std::string::npos)
                *static_cast<std::string*>(dado) = nome;
            return 0;
        },
        &runtime);
    return runtime.empty() ? ESPIAO_SOM : runtime + ":" + ESPIAO_SOM;
}

}  // namespace cena
