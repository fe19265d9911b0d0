// gif.cpp -- the GIF file written out.
#include "gif.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gif {

bool Gif::grava(const std::string& caminho, std::string* porque) {
    dados.push_back(0x3b);
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr) {
        *porque = std::strerror(errno);
        return false;
    }
    const bool escrito = std::fwrite(dados.data(), 1, dados.size(), f) == dados.size() && std::fflush(f) == 0;
    const int causa = errno;
    const bool fechado = std::fclose(f) == 0;
    if (escrito && fechado) return true;
    *porque = std::strerror(causa != 0 ? causa : EIO);
    std::remove(caminho.c_str());
    return false;
}

}  // namespace gif
