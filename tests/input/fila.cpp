// The test game behind fila.h: one case per frame, then the GoogleTest run.
#include "fila.h"

#include <gui.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace {

// Pointers into the tables' function-local statics, which stay in place until the process exits.
std::vector<const Caso*> fila;             // every row of every table
size_t proximo = 0;                        // next row to push
// Set by gui_desenhar and cleared by the next gui_tique, so calls in between belong to this row.
// Null before the first row and after the last.
const Caso* atual = nullptr;               // row whose events the drain delivers
std::map<std::string, Registro> registros;
std::vector<std::string> fora;
std::vector<std::string> recusas;
bool testes_rodaram = false;

// A run that ends before the tests have run must not pass for a good one,
// whatever status the framework returns.
struct Guarda {
    ~Guarda() {
        if (!testes_rodaram) {
            std::printf("the program ended before its %zu cases were checked\n", fila.size());
            std::fflush(stdout);
            // This destructor already runs during exit, where calling std::exit again is
            // undefined. _Exit flushes nothing, hence the fflush before it.
            std::_Exit(1);
        }
    }
} guarda;

void anota(const std::string& chamada) {
    (atual ? registros[atual->nome].chamadas : fora).push_back(chamada);
}

int roda_testes() {
    int argc = 1;
    char nome[] = "test_fila";
    char* argv[] = {nome, nullptr};
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace

// An unknown name gets an empty record inserted, and map references survive later insertions.
const Registro& registro(const std::string& nome) { return registros[nome]; }
const std::vector<std::string>& fora_de_caso() { return fora; }
const std::vector<std::string>& recusados() { return recusas; }

std::string tecla(const std::string& nome, int soltou) {
    return "tecla(\"" + nome + "\", " + std::to_string(soltou) + ")";
}

std::string mouse(int x, int y, int botao, int soltou) {
    return "mouse(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(botao) + ", " + std::to_string(soltou) + ")";
}

SDL_Event ev_tecla(Uint32 tipo, SDL_Keycode sym, Uint16 mod, Uint8 repeat) {
    SDL_Event e = {};
    e.type = tipo;
    e.key.state = tipo == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event ev_botao(Uint32 tipo, Uint8 botao, int x, int y, Uint8 clicks) {
    SDL_Event e = {};
    e.type = tipo;
    e.button.button = botao;
    e.button.state = tipo == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event ev_movimento(Uint32 estado, int x, int y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = estado;
    e.motion.x = x;
    e.motion.y = y;
    // Relative motion is fixed and unlike the positions in the tables, so reporting it in place of
    // x and y would fail the comparison.
    e.motion.xrel = 3;
    e.motion.yrel = -3;
    return e;
}

SDL_Event ev_tipo(Uint32 tipo) {
    SDL_Event e = {};
    e.type = tipo;
    return e;
}

TEST_P(Entrega, ChamadasDoQuadroSeguinte) {
    EXPECT_EQ(registro(GetParam().nome).chamadas, GetParam().esperado);
}

TEST(Fila, CadaEventoFoiAceitoENadaChegouForaDeUmCaso) {
    EXPECT_EQ(recusados(), std::vector<std::string>{});
    EXPECT_EQ(fora_de_caso(), std::vector<std::string>{});
}

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "fila";
    *largura = 320;
    *altura = 240;
    std::set<std::string> nomes;
    for (auto* tabela : {&casos_teclas(), &casos_modificadores(), &casos_mouse(),
                         &casos_descartados(), &casos_nome_longo()})
        for (const Caso& c : *tabela) {
            // Recordings are keyed by name across all tables, so two rows sharing one would mix
            // their calls.
            if (!nomes.insert(c.nome).second) {
                std::printf("two cases named %s\n", c.nome.c_str());
                std::exit(1);
            }
            fila.push_back(&c);
        }
}

void gui_tecla(String t, int soltou) {
    anota(tecla(t, soltou));
    // The first t keeps the pointer, the second copies the text as it is now. gui_tique fills in
    // the third.
    if (atual) registros[atual->nome].teclas.push_back({t, t, ""});
}

void gui_mouse(int x, int y, int botao, int soltou) {
    anota(mouse(x, y, botao, soltou));
}

// The drain is over: close the row it belonged to.
void gui_tique(double) {
    if (atual == nullptr) return;
    // Reads each saved pointer again after the row's last call. If two calls shared one buffer,
    // the first would now show the second's text.
    for (Tecla& t : registros[atual->nome].teclas) t.depois = t.ptr;
    atual = nullptr;
    // Keeps one row's modifiers from leaking into the next.
    SDL_SetModState(KMOD_NONE);
}

void gui_desenhar() {
    if (proximo < fila.size()) {
        atual = fila[proximo++];
        registros[atual->nome];
        // Stays in force through the next frame's drain, until gui_tique resets it.
        SDL_SetModState(atual->estado);
        // Copied because SDL_PushEvent takes a non-const pointer and the tables are const.
        for (SDL_Event e : atual->eventos)
            if (SDL_PushEvent(&e) != 1) recusas.push_back(atual->nome);
        return;
    }
    // Set before the tests run, so that a failing run's std::exit(rc) keeps its own status instead
    // of tripping Guarda. With N rows this is reached in frame N + 1, after the last row's drain.
    testes_rodaram = true;
    const int rc = roda_testes();
    std::fflush(stdout);
    if (rc != 0) std::exit(rc);
    gui_quit();
}
