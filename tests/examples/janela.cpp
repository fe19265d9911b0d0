/*
 * Runs a game in its own process group, finds its window on a private X server, sends it input and
 * reads its pixels back through external commands. A Fundo comes first. Then acha fills a Janela
 * from the window it finds, and captura crops the screen by that geometry, so a Janela goes stale
 * if the window moves. Waiting on a program or a picture goes through the polling espera. The
 * status in Fundo stays negative until the child is reaped, and acha, the destructor and later
 * waits rely on that. The rest runs build steps and prepares an installed prefix with a copy of a
 * game.
 */
#include "janela.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace janela {

namespace {


// An exit or a fatal signal gives a non-negative number, so a negative status can mean "not reaped
// yet". SIGKILL, signal 9, becomes 137.
int status_de(int st) {
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

}  // namespace

Fundo::Fundo(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir, const std::string& saida_) : saida(saida_) {
    auto envs = processo::ambiente(env);
    // Both arrays are filled before the fork, so the child has no memory to allocate. They only
    // borrow the strings of argv and envs, which must stay alive until execve.
    std::vector<char*> cargv, cenv;
    for (auto& s : argv) cargv.push_back(const_cast<char*>(s.c_str()));
    cargv.push_back(nullptr);
    for (auto& s : envs) cenv.push_back(const_cast<char*>(s.c_str()));
    cenv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        // The child leads a new group whose number is its pid, which is what lets the destructor
        // signal its descendants too.
        setpgid(0, 0);
        // Opened before the chdir, so a relative path counts from the caller's directory, not from
        // dir.
        const int out = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        // A failed setup looks like a program that ended with status 127. _exit skips the exit
        // handlers and stdio buffers inherited from the test process.
        if (out < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // execve does not search PATH, so argv[0] must be a path; a relative one is resolved from
        // dir.
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
}

Fundo::~Fundo() {
    // After reaping, the system may give the pid to another process, so the group is signalled
    // only while status is negative. The waitpid then leaves no zombie.
    if (pid > 0 && status < 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool Fundo::espera(double limite_s) {
    // A reaped child cannot be waited for twice, so later calls answer from the stored status.
    if (status >= 0) return true;
    return janela::espera(
        [&] {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) != pid) return false;
            status = status_de(st);
            return true;
        },
        limite_s);
}

// The condition is tested before the deadline, so a limit of 0 still checks once; acha uses that
// to ask whether the program has ended without waiting for it.
bool espera(const std::function<bool()>& ok, double limite_s) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(limite_s);
    for (;;) {
        if (ok()) return true;
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool xdotool(const processo::Xvfb& x, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {XDOTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return processo::executa(argv, {x.env()}, 30).status == 0;
}

testing::AssertionResult acha(const processo::Xvfb& x, const std::string& titulo, Fundo* dono,
                              Janela* j, double limite_s) {
    janelas::Janela w;
    std::string porque;
    // Besides stopping the search early, espera(0) records the exit status that the failure
    // message reads below.
    if (janelas::espera(x.display, titulo, &w, &porque, [&] { return !dono->espera(0); }, limite_s)) {
        j->id = w.id;
        j->x = w.x;
        j->y = w.y;
        j->w = w.w;
        j->h = w.h;
        return testing::AssertionSuccess();
    }
    auto falha = testing::AssertionFailure() << porque;
    if (dono->status >= 0) falha << "It ended with status " << dono->status << ". ";
    return falha << "It printed:\n" << le_arquivo(dono->saida);
}

tela::Quadro captura(const processo::Xvfb& x, const Janela& j) {
    tela::Quadro q;
    // The form is WxH+X+Y: a 320 by 200 window at (5, 7) gives "320x200+5+7".
    const std::string recorte = std::to_string(j.w) + "x" + std::to_string(j.h) + "+" +
                                std::to_string(j.x) + "+" + std::to_string(j.y);
    auto r = processo::executa({IMPORT, "-window", "root", "-crop", recorte, "+repage",
                                "-depth", "8", "rgb:-"},
                               {x.env()}, 30);
    const size_t n = static_cast<size_t>(j.w) * static_cast<size_t>(j.h);
    // Raw RGB has no header, so the byte count is the check on the size: 320 by 200 needs 192000
    // bytes. Otherwise the picture returned has width 0.
    if (r.status != 0 || r.saida.size() != 3 * n) return q;
    q.w = j.w;
    q.h = j.h;
    q.px.reserve(n);
    for (size_t i = 0; i < n; i++)
        q.px.push_back({static_cast<uint8_t>(r.saida[3 * i]), static_cast<uint8_t>(r.saida[3 * i + 1]),
                        static_cast<uint8_t>(r.saida[3 * i + 2])});
    return q;
}

bool espera_quadro(const processo::Xvfb& x, const Janela& j,
                   const std::function<bool(const tela::Quadro&)>& pronto, tela::Quadro* ultimo,
                   double limite_s) {
    tela::Quadro q;
    // A failed capture has width 0; it is retried and never reaches pronto.
    const bool ok = espera([&] { q = captura(x, j); return q.w > 0 && pronto(q); }, limite_s);
    // Handed over on a timeout too, and possibly empty, so check its width before reading a pixel.
    if (ultimo) *ultimo = std::move(q);
    return ok;
}

std::string le_arquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

DirTemp::DirTemp() {
    // mkdtemp writes the final name over the X's in place. On failure caminho stays empty, which
    // the destructor and instala_e_copia both test.
    std::string modelo = (std::filesystem::temp_directory_path() / "gui-XXXXXX").string();
    if (mkdtemp(modelo.data()) != nullptr) caminho = modelo;
}

DirTemp::~DirTemp() {
    std::error_code erro;
    // With the error_code, a failed removal does not throw out of the destructor.
    if (!caminho.empty()) std::filesystem::remove_all(caminho, erro);
}

testing::AssertionResult passo(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env, processo::Resultado* saida) {
    const auto r = processo::executa(argv, env, BUILD_S);
    // Stored before the status is judged, so the caller has the output of a failed step too.
    if (saida) *saida = r;
    if (r.status == 0) return testing::AssertionSuccess();
    std::string cmd;
    for (const auto& a : argv) cmd += a + " ";
    return testing::AssertionFailure() << cmd << "-> status " << r.status << "\n" << r.saida << r.erro;
}

void PrintTo(const Modo& m, std::ostream* os) { *os << m.nome; }

testing::AssertionResult instala_e_copia(const std::string& build_dir, const std::string& origem,
                                         ForaDaArvore* f) {
    if (f->tmp.caminho.empty()) return testing::AssertionFailure() << "no temporary directory";
    f->prefix = f->tmp.caminho + "/prefixo";
    f->dir = f->tmp.caminho + "/jogo";
    const auto r = passo({CMAKE, "--install", build_dir, "--prefix", f->prefix});
    if (!r) return r;
    std::error_code erro;
    // f->dir does not exist yet, so the contents of origem land directly in it, as dir/jogo.c and
    // not one folder deeper.
    std::filesystem::copy(origem, f->dir, std::filesystem::copy_options::recursive, erro);
    if (erro) return testing::AssertionFailure() << "copying " << origem << ": " << erro.message();
    return testing::AssertionSuccess();
}

}  // namespace janela
