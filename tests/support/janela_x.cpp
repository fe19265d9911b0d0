// A top-level X window by its title, for scripts (scripts/soak) that have
// no test library: waits for it, or asks it to close the way a window
// manager does (janelas::fecha).
//   janela_x espera TITULO   waits (up to 30 s) until it is mapped; prints its id
//   janela_x fecha TITULO    sends the close request
// Exit status 0 on success, 1 when no such window appears, 2 on bad use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "janelas.h"

namespace {

constexpr double LIMITE_S = 30;

}  // namespace

int main(int argc, char** argv) {
    const bool espera = argc == 3 && std::strcmp(argv[1], "espera") == 0;
    const bool fecha = argc == 3 && std::strcmp(argv[1], "fecha") == 0;
    const char* display = std::getenv("DISPLAY");
    if (!espera && !fecha) {
        std::fprintf(stderr, "usage: %s espera|fecha TITULO\n", argv[0]);
        return 2;
    }
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    janelas::Janela j;
    std::string porque;
    if (!janelas::espera(display, argv[2], &j, &porque, {}, LIMITE_S)) {
        std::fprintf(stderr, "%s", porque.c_str());
        return 1;
    }
    if (fecha) {
        const auto r = janelas::fecha(display, argv[2], LIMITE_S);
        if (!r) {
            std::fprintf(stderr, "%s\n", r.message());
            return 1;
        }
    }
    std::printf("%s\n", j.id.c_str());
    return 0;
}
