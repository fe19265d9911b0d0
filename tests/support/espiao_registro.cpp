// The environment that preloads the recorder, and reading its lines.
#include <link.h>

#include <cstdlib>
#include <sstream>

#include "espiao.h"
#include "processo.h"

namespace espiao {

std::string biblioteca() { return ESPIAO; }

std::vector<std::string> ambiente(const std::string& registro) {
    std::string runtime;
    // The callback is passed as a plain function pointer, so the lambda can't capture and gets
    // runtime through dado. Returning 0 keeps the walk going; with several matches the last one
    // stays.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* dado) {
            const std::string nome = info->dlpi_name ? info->dlpi_name : "";
            if (nome.find("libasan") != std::string::npos ||
                nome.find("libclang_rt.asan") != std::string::npos)
                *static_cast<std::string*>(dado) = nome;
            return 0;
        },
        &runtime);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The caller's ASAN_OPTIONS are kept and the link order option is added after a colon, so that
    // it has the last word: "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
    std::vector<std::string> v = {
        "LD_PRELOAD=" + (runtime.empty() ? biblioteca() : runtime + ":" + biblioteca()),
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
    if (!registro.empty()) v.push_back("ESPIAO_REGISTRO=" + registro);
    return v;
}

std::vector<Chamada> chamadas(const std::string& texto) {
    std::vector<Chamada> v;
    std::istringstream in(texto);
    const std::string marca = "espiao ";
    for (std::string linha; std::getline(in, linha);) {
        if (linha.rfind(marca, 0) != 0) continue;
        Chamada c;
        const size_t ini = marca.size(), fim_nome = linha.find(' ', ini);
        c.nome = linha.substr(ini, fim_nome == std::string::npos ? std::string::npos : fim_nome - ini);
        // A call with neither arguments nor result, such as Mix_Quit, has no fields.
        if (fim_nome == std::string::npos) {
            v.push_back(c);
            continue;
        }
        std::string resto = linha.substr(fim_nome + 1);
        // An error text stays whole, since it may itself hold spaces, quotes or an arrow.
        if (c.nome == "erro") {
            c.campos.push_back(resto);
            v.push_back(c);
            continue;
        }
        std::string resultado;
        // The last arrow is taken, so one inside a quoted title stays with the arguments when a
        // result follows.
        const size_t seta = resto.rfind(" -> ");
        bool tem_resultado = false;
        if (seta != std::string::npos) {
            resultado = resto.substr(seta + 4);
            resto = resto.substr(0, seta);
            tem_resultado = true;
        }
        // Spaces part the arguments, except inside the one quoted text,
        // which runs to the last quote.
        for (size_t i = 0; i < resto.size();) {
            if (resto[i] == ' ') {
                i++;
            } else if (resto[i] == '"') {
                const size_t fecha = resto.rfind('"');
                // Without a closing quote, as when the recorder cut a long line, the text runs to
                // the end. Otherwise "Meu jogo" 0 0 gives the fields Meu jogo, 0 and 0.
                const size_t ate = fecha > i ? fecha : resto.size();
                c.campos.push_back(resto.substr(i + 1, ate - i - 1));
                i = ate + 1;
            } else {
                const size_t f = resto.find(' ', i);
                c.campos.push_back(resto.substr(i, f == std::string::npos ? std::string::npos : f - i));
                i = f == std::string::npos ? resto.size() : f;
            }
        }
        // The result is one field even with spaces in it, as the return value and bounds of
        // SDL_GetDisplayBounds are.
        if (tem_resultado) c.campos.push_back(resultado);
        // %p prints null as "(nil)"; only a field that is exactly this text changes, and error
        // texts never get here.
        for (auto& campo : c.campos)
            if (campo == "(nil)") campo = "0";
        v.push_back(c);
    }
    return v;
}

std::vector<Chamada> le(const std::string& caminho) { return chamadas(processo::le_arquivo(caminho)); }

}  // namespace espiao
