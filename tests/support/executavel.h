// Whether a code address lies in the main program rather than in a shared
// library: tells the framework's own calls apart from the libraries' calls
// among themselves.
#pragma once
#include <link.h>

#include <cstdint>

namespace executavel {

struct Trecho {
    uintptr_t de, ate;
};

inline Trecho trechos[16];
inline int ntrechos = -1;

inline int junta(dl_phdr_info* info, size_t, void*) {
    // The first object listed is the main program.
    for (int i = 0; i < info->dlpi_phnum && ntrechos < 16; i++) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const uintptr_t de = info->dlpi_addr + ph.p_vaddr;
        trechos[ntrechos++] = {de, de + ph.p_memsz};
    }
    return 1;
}

inline bool contem(const void* endereco) {
    if (ntrechos < 0) {
        ntrechos = 0;
        dl_iterate_phdr(junta, nullptr);
    }
    const auto a = reinterpret_cast<uintptr_t>(endereco);
    for (int i = 0; i < ntrechos; i++)
        if (a >= trechos[i].de && a < trechos[i].ate) return true;
    return false;
}

}  // namespace executavel
