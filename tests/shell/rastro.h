// Running the shell's test games and reading what they and the recorder
// (tests/support/espiao.cpp, preloaded) wrote on standard error.
#pragma once
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "amostras.h"
#include "espiao.h"
#include "processo.h"

namespace rastro {

struct Execucao {
    processo::Resultado r;
    std::vector<std::string> linhas;  // the "jogo " and "espiao " lines, in order
};

// The environment that preloads the recorder, its lines on standard error.
inline std::vector<std::string> com_o_espiao() { return espiao::ambiente(); }

// Runs prog with env; com_espiao preloads the recorder.
inline Execucao roda(const std::string& prog, std::vector<std::string> env, bool com_espiao = true,
                     double limite_s = 120) {
    if (com_espiao)
        for (auto& v : com_o_espiao()) env.push_back(v);
    Execucao e;
    e.r = processo::executa({prog}, env, limite_s);
    std::istringstream s(e.r.erro);
    for (std::string l; std::getline(s, l);)
        if (l.rfind("jogo ", 0) == 0 || l.rfind("espiao ", 0) == 0) e.linhas.push_back(l);
    return e;
}

inline bool comeca(const std::string& s, const std::string& prefixo) {
    return s.rfind(prefixo, 0) == 0;
}

// The result after " -> " of the first line starting with prefixo; empty if none.
inline std::string resultado(const std::vector<std::string>& linhas, const std::string& prefixo) {
    for (const auto& l : linhas)
        if (comeca(l, prefixo)) {
            auto p = l.find(" -> ");
            return p == std::string::npos ? "" : l.substr(p + 4);
        }
    return "";
}

inline void troca(std::string& s, const std::string& de, const std::string& para) {
    if (de.empty()) return;
    for (size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size()))
        s.replace(p, de.size(), para);
}

// The calls in a comparable form: the window, renderer and sound pointers
// become JAN, REN and SOM; tick readings and dt lose their values; event
// polls keep only the type of the six handled events ("vazio" when the
// queue is empty) and drop the rest.
inline std::vector<std::string> chaves(const std::vector<std::string>& linhas) {
    const std::string jan = resultado(linhas, "espiao SDL_CreateWindow ");
    const std::string ren = resultado(linhas, "espiao SDL_CreateRenderer ");
    const std::string som = resultado(linhas, "espiao Mix_LoadWAV_RW ");
    static const std::set<std::string> tratados = {"0x100", "0x300", "0x301", "0x400", "0x401", "0x402"};
    std::vector<std::string> v;
    for (std::string l : linhas) {
        if (comeca(l, "espiao SDL_PollEvent -> 0")) {
            v.push_back("espiao SDL_PollEvent vazio");
            continue;
        }
        if (comeca(l, "espiao SDL_PollEvent -> 1 ")) {
            const std::string tipo = l.substr(26);
            if (tratados.count(tipo)) v.push_back("espiao SDL_PollEvent " + tipo);
            continue;
        }
        if (comeca(l, "espiao SDL_GetTicks") || comeca(l, "jogo gui_tique"))
            l = l.substr(0, l.find(" -> "));
        if (jan != "(nil)") troca(l, jan, "JAN");
        if (ren != "(nil)") troca(l, ren, "REN");
        if (som != "(nil)") troca(l, som, "SOM");
        v.push_back(l);
    }
    return v;
}

// The first difference between two sequences, with some context; empty if equal.
inline std::string diferenca(const std::vector<std::string>& esperado,
                             const std::vector<std::string>& obtido) {
    size_t i = 0;
    while (i < esperado.size() && i < obtido.size() && esperado[i] == obtido[i]) i++;
    if (i == esperado.size() && i == obtido.size()) return "";
    std::ostringstream s;
    s << "first difference at line " << i << "\n";
    for (size_t j = i > 3 ? i - 3 : 0; j < i + 4; j++) {
        s << "  expected: " << (j < esperado.size() ? esperado[j] : "(end)") << "\n";
        s << "       got: " << (j < obtido.size() ? obtido[j] : "(end)") << "\n";
    }
    return s.str();
}

using processo::Temporario;

// A short silent WAV file (16-bit stereo, 44100 Hz, 0.1 s) in dir; its path.
inline std::string wav_em(const std::string& dir) {
    const std::string caminho = dir + "/silencio.wav";
    amostras::grava(caminho, amostras::wav(amostras::constante(amostras::TAXA, 2, 4410, 0)));
    return processo::le_arquivo(caminho).size() == 44 + 4410 * 4 ? caminho : "";
}

}  // namespace rastro
