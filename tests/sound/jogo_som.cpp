// A game that plays sounds as a script says, then ends. SOM_ROTEIRO names
// the script, one step a line:
//   tocar N PATH     copy PATH into name buffer N, then som_tocar(buffer N)
//   nulo             som_tocar(NULL)
//   espera MS        keep running frames until MS more milliseconds of sound
//                    have reached SDL_DISKAUDIOFILE (or of clock time when
//                    nothing is recorded)
//   quadro           end this frame
//   copia FROM TO    copy a file, so that a file can appear during the run
//   fd_livre PATH    report on stderr any descriptor still open on PATH
// The steps before the first espera or quadro run inside gui_init, the rest
// in gui_tique; after the last one the game calls gui_quit. Problems go to
// stderr as lines starting with "jogo_som:"; stdout is the framework's.
#include <SDL.h>
#include <dirent.h>
#include <gui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int NOMES = 32;
constexpr Uint32 ESPERA_MAX_MS = 60000;  // a wait that never ends is reported
constexpr long BYTES_POR_MS_X10 = 1764;  // recorded bytes per 10 ms: 441 frames of 4 bytes

char nomes[NOMES][PATH_MAX];  // the name buffers handed to som_tocar
std::vector<std::string> passos;
size_t proximo = 0;

// The wait in progress, if any.
bool esperando = false;
long espera_ate = 0;       // recorded bytes or clock ms to reach
Uint32 espera_inicio = 0;  // clock ms when the wait began

const char* gravacao() {
    return std::getenv("SDL_DISKAUDIOFILE");
}

long gravados() {
    struct stat st;
    return stat(gravacao(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

void copia(const std::string& de, const std::string& para) {
    std::ifstream in(de, std::ios::binary);
    std::ofstream out(para, std::ios::binary);
    out << in.rdbuf();
    if (!in || !out) std::fprintf(stderr, "jogo_som: copia %s %s failed\n", de.c_str(), para.c_str());
}

void fd_livre(const std::string& caminho) {
    char alvo[PATH_MAX];
    const std::string real = realpath(caminho.c_str(), alvo) ? alvo : caminho;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        char buf[PATH_MAX];
        const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
        if (n <= 0) continue;
        if (std::string(buf, static_cast<size_t>(n)) == real)
            std::fprintf(stderr, "jogo_som: descriptor %s open on %s\n", e->d_name, real.c_str());
    }
    closedir(d);
}

// Runs steps until one has to wait for later frames. Returns false when the
// script is done.
bool avanca() {
    if (esperando) {
        const bool pronto = gravacao() ? gravados() >= espera_ate
                                       : static_cast<long>(SDL_GetTicks()) >= espera_ate;
        if (!pronto && SDL_GetTicks() - espera_inicio < ESPERA_MAX_MS) return true;
        if (!pronto) std::fprintf(stderr, "jogo_som: wait timed out\n");
        esperando = false;
    }
    while (proximo < passos.size()) {
        std::istringstream in(passos[proximo++]);
        std::string cmd;
        in >> cmd;
        if (cmd == "tocar") {
            int n = -1;
            std::string caminho;
            in >> n >> std::ws;
            std::getline(in, caminho);
            if (n < 0 || n >= NOMES || caminho.size() >= PATH_MAX) {
                std::fprintf(stderr, "jogo_som: bad step tocar %d\n", n);
                continue;
            }
            std::strcpy(nomes[n], caminho.c_str());
            som_tocar(nomes[n]);
        } else if (cmd == "nulo") {
            som_tocar(nullptr);
        } else if (cmd == "espera") {
            long ms = 0;
            in >> ms;
            espera_inicio = SDL_GetTicks();
            espera_ate = gravacao() ? gravados() + ms * BYTES_POR_MS_X10 / 10
                                    : static_cast<long>(espera_inicio) + ms;
            esperando = true;
            return true;
        } else if (cmd == "quadro") {
            return true;
        } else if (cmd == "copia") {
            std::string de, para;
            in >> de >> para;
            copia(de, para);
        } else if (cmd == "fd_livre") {
            std::string caminho;
            in >> std::ws;
            std::getline(in, caminho);
            fd_livre(caminho);
        } else if (!cmd.empty()) {
            std::fprintf(stderr, "jogo_som: unknown step %s\n", cmd.c_str());
        }
    }
    return false;
}

void segue() {
    if (!avanca()) gui_quit();
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "som";
    *largura = 320;
    *altura = 240;
    const char* roteiro = std::getenv("SOM_ROTEIRO");
    std::ifstream in(roteiro ? roteiro : "");
    if (!in) std::fprintf(stderr, "jogo_som: no script\n");
    for (std::string linha; std::getline(in, linha);) passos.push_back(linha);
    segue();
}

void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {
    segue();
}
void gui_desenhar() {}
