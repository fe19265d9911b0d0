// Game controllers through the real framework, on SDL's virtual joysticks:
// each step changes a virtual pad during one frame's gui_desenhar (attach,
// a button, an axis, a detach) and records the gui_tecla calls of the next
// frame's drain. Once every step has had its frame, the GoogleTest cases
// compare each step's calls with the expected ones.
//
// The run needs SDL_GAMECONTROLLERCONFIG to map the raw joystick "Pad Cru"
// before the framework starts SDL: Mapa below sets it, before main, from
// the GUID SDL gives that joystick, as a player would set it in the shell.
#include <gtest/gtest.h>
#include <gui.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A raw joystick (no built-in mapping) of a made-up maker: its button 3 is
// mapped to A, 0 to B, its axis 1 to the left stick's x, its hat's left to
// the D-pad's left.
constexpr Uint16 CRU_FABRICANTE = 0x1234, CRU_PRODUTO = 0x5678, ESTRANHO_PRODUTO = 0x5679;
constexpr const char* CRU_NOME = "Pad Cru";
constexpr const char* CRU_MAPA = "Pad Cru,a:b3,b:b0,leftx:a1,dpleft:h0.8,";
// Another raw joystick, which nothing maps.
constexpr const char* ESTRANHO_NOME = "Pad Estranho";

// Longer than SDL's least time between a Guide press and its release.
constexpr Uint32 GUIDE_MS = 300;

// Every input's name after "Pad ", in SDL's button order, then the
// triggers. Written out here, not taken from the framework.
const std::vector<std::string> NOMES = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "Up", "Down", "Left", "Right", "LT", "RT"};

std::string tecla(const std::string& nome, int soltou) {
    return "tecla(\"" + nome + "\", " + std::to_string(soltou) + ")";
}

// One frame's change and what the next drain must call, in order; a step
// marked sem_ordem compares the calls as a set.
struct Passo {
    std::string nome;
    std::function<void()> acao;
    std::vector<std::string> esperado;
    bool sem_ordem = false;
};

std::vector<Passo> passos;
std::map<std::string, std::vector<std::string>> chamadas;  // by step
std::vector<std::string> fora;       // calls outside any step's drain
std::vector<std::string> erros;      // SDL calls of a step that failed
size_t proximo = 0;
const Passo* atual = nullptr;
bool testes_rodaram = false;

// Virtual devices by the tests' own names: the device for setting inputs.
std::map<std::string, SDL_Joystick*> pads;
std::map<std::string, int> indices;

void falhou(const std::string& o_que) {
    erros.push_back((atual ? atual->nome : std::string("?")) + ": " + o_que + ": " + SDL_GetError());
}

// A raw joystick's description: two axes, four buttons, a hat.
SDL_VirtualJoystickDesc cru(const char* nome, Uint16 produto) {
    SDL_VirtualJoystickDesc d = {};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    d.naxes = 2;
    d.nbuttons = 4;
    d.nhats = 1;
    d.vendor_id = CRU_FABRICANTE;
    d.product_id = produto;
    d.name = nome;
    return d;
}

SDL_Joystick* liga_ex(const std::string& quem, const SDL_VirtualJoystickDesc& d) {
    const int i = SDL_JoystickAttachVirtualEx(&d);
    if (i < 0) {
        falhou("attach " + quem);
        return nullptr;
    }
    SDL_Joystick* j = SDL_JoystickOpen(i);
    if (j == nullptr) falhou("open " + quem);
    pads[quem] = j;
    indices[quem] = i;
    return j;
}

// A virtual pad of the standard layout, as every known pad is mapped.
void liga(const std::string& quem) {
    SDL_VirtualJoystickDesc d = {};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    liga_ex(quem, d);
}

void desliga(const std::string& quem) {
    SDL_Joystick* j = pads[quem];
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    int indice = -1;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) indice = i;
    SDL_JoystickClose(j);
    if (indice < 0 || SDL_JoystickDetachVirtual(indice) != 0) falhou("detach " + quem);
    pads.erase(quem);
}

void botao(const std::string& quem, int b, int valor) {
    if (SDL_JoystickSetVirtualButton(pads[quem], b, static_cast<Uint8>(valor)) != 0)
        falhou("button " + quem);
}

void eixo(const std::string& quem, int a, int valor) {
    if (SDL_JoystickSetVirtualAxis(pads[quem], a, static_cast<Sint16>(valor)) != 0)
        falhou("axis " + quem);
}

// The virtual trigger's raw value whose mapped reading is v (SDL maps the
// raw -32768..32767 onto 0..32767).
int gatilho(int v) { return v <= 0 ? -32768 : 2 * v - 32767; }

std::vector<Passo> monta() {
    std::vector<Passo> p;
    auto passo = [&p](std::string nome, std::function<void()> acao, std::vector<std::string> esp,
                      bool sem_ordem = false) {
        p.push_back({std::move(nome), std::move(acao), std::move(esp), sem_ordem});
    };
    // A pad connected says nothing by itself.
    passo("Conecta", [] { liga("um"); }, {});
    // Every button: its name on press, the same on release, no repeat.
    for (int b = 0; b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; b++) {
        passo("Aperta" + NOMES[b], [b] { botao("um", b, 1); }, {tecla("Pad " + NOMES[b], 0)});
        // SDL holds a Guide release back until 250 ms after the press.
        passo("Segura" + NOMES[b],
              [b] { SDL_Delay(b == SDL_CONTROLLER_BUTTON_GUIDE ? GUIDE_MS : 0); }, {});
        passo("Solta" + NOMES[b], [b] { botao("um", b, 0); }, {tecla("Pad " + NOMES[b], 1)});
    }
    // Buttons outside the standard layout give nothing.
    for (int b : {SDL_CONTROLLER_BUTTON_MISC1, SDL_CONTROLLER_BUTTON_PADDLE1,
                  SDL_CONTROLLER_BUTTON_TOUCHPAD})
        passo("Extra" + std::to_string(b), [b] { botao("um", b, 1); }, {});
    // Keyboard modifiers held do not prefix a pad's name.
    passo("ComShift",
          [] {
              SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_RCTRL));
              botao("um", SDL_CONTROLLER_BUTTON_A, 1);
          },
          {tecla("Pad A", 0)});
    passo("SoltaComShift", [] { botao("um", SDL_CONTROLLER_BUTTON_A, 0); }, {tecla("Pad A", 1)});
    passo("SemShift", [] { SDL_SetModState(KMOD_NONE); }, {});
    // The left stick: held from half way on, let go below a quarter, kept
    // in between; one reading across the centre lets go and holds.
    struct Eixo {
        const char* nome;
        int eixo, valor;
        std::vector<std::string> esperado;
    };
    const std::vector<Eixo> stick = {
        {"XZonaMorta", SDL_CONTROLLER_AXIS_LEFTX, 16383, {}},
        {"XMetade", SDL_CONTROLLER_AXIS_LEFTX, 16384, {tecla("Pad Right", 0)}},
        {"XAindaSegura", SDL_CONTROLLER_AXIS_LEFTX, 8192, {}},
        {"XAbaixoDoQuarto", SDL_CONTROLLER_AXIS_LEFTX, 8191, {tecla("Pad Right", 1)}},
        {"XQuartoNaoAperta", SDL_CONTROLLER_AXIS_LEFTX, 12000, {}},
        {"XEsquerda", SDL_CONTROLLER_AXIS_LEFTX, -16384, {tecla("Pad Left", 0)}},
        {"XAtravessa", SDL_CONTROLLER_AXIS_LEFTX, 32767,
         {tecla("Pad Left", 1), tecla("Pad Right", 0)}},
        {"XVolta", SDL_CONTROLLER_AXIS_LEFTX, 0, {tecla("Pad Right", 1)}},
        {"YCima", SDL_CONTROLLER_AXIS_LEFTY, -32768, {tecla("Pad Up", 0)}},
        {"YBaixo", SDL_CONTROLLER_AXIS_LEFTY, 32767, {tecla("Pad Up", 1), tecla("Pad Down", 0)}},
        {"YVolta", SDL_CONTROLLER_AXIS_LEFTY, -8191, {tecla("Pad Down", 1)}},
        // The right stick is not reported.
        {"DireitoX", SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},
        {"DireitoY", SDL_CONTROLLER_AXIS_RIGHTY, -32768, {}},
        // The triggers, by the same edges.
        {"LTQuase", SDL_CONTROLLER_AXIS_TRIGGERLEFT, gatilho(16383), {}},
        {"LTMetade", SDL_CONTROLLER_AXIS_TRIGGERLEFT, gatilho(16384), {tecla("Pad LT", 0)}},
        {"LTAindaSegura", SDL_CONTROLLER_AXIS_TRIGGERLEFT, gatilho(8192), {}},
        {"LTSolta", SDL_CONTROLLER_AXIS_TRIGGERLEFT, gatilho(8191), {tecla("Pad LT", 1)}},
        {"RTFundo", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, {tecla("Pad RT", 0)}},
        {"RTSolta", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768, {tecla("Pad RT", 1)}},
    };
    for (const Eixo& e : stick)
        passo(e.nome, [e] { eixo("um", e.eixo, e.valor); }, e.esperado);
    // The stick and the D-pad hold one name together: pressed by the first,
    // let go by the last.
    passo("DpadEsquerda", [] { botao("um", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1); },
          {tecla("Pad Left", 0)});
    passo("StickEsquerda", [] { eixo("um", SDL_CONTROLLER_AXIS_LEFTX, -32768); }, {});
    passo("SoltaDpad", [] { botao("um", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0); }, {});
    passo("SoltaStick", [] { eixo("um", SDL_CONTROLLER_AXIS_LEFTX, 0); }, {tecla("Pad Left", 1)});
    // A second pad is "Pad2"; the first keeps its name.
    passo("ConectaDois", [] { liga("dois"); }, {});
    passo("DoisA", [] { botao("dois", SDL_CONTROLLER_BUTTON_A, 1); }, {tecla("Pad2 A", 0)});
    passo("UmA", [] { botao("um", SDL_CONTROLLER_BUTTON_A, 1); }, {tecla("Pad A", 0)});
    passo("SoltaOsDois",
          [] {
              botao("um", SDL_CONTROLLER_BUTTON_A, 0);
              botao("dois", SDL_CONTROLLER_BUTTON_A, 0);
          },
          {tecla("Pad A", 1), tecla("Pad2 A", 1)}, true);
    // Removed with inputs held: each is let go once, Guide included (which
    // SDL itself does not let go).
    passo("DoisSegura",
          [] {
              botao("dois", SDL_CONTROLLER_BUTTON_B, 1);
              botao("dois", SDL_CONTROLLER_BUTTON_GUIDE, 1);
              eixo("dois", SDL_CONTROLLER_AXIS_LEFTX, 32767);
              eixo("dois", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
          },
          {tecla("Pad2 B", 0), tecla("Pad2 Guide", 0), tecla("Pad2 Right", 0),
           tecla("Pad2 RT", 0)},
          true);
    passo("DoisSai", [] { desliga("dois"); },
          {tecla("Pad2 B", 1), tecla("Pad2 Guide", 1), tecla("Pad2 Right", 1),
           tecla("Pad2 RT", 1)},
          true);
    passo("DepoisDeSair", [] {}, {});
    // A pad plugged in takes the first free place: the second again; and
    // keeps it when the first goes.
    passo("ConectaTres", [] { liga("tres"); }, {});
    passo("TresA", [] { botao("tres", SDL_CONTROLLER_BUTTON_A, 1); }, {tecla("Pad2 A", 0)});
    passo("UmSaiSemNada", [] { desliga("um"); }, {});
    passo("TresSolta", [] { botao("tres", SDL_CONTROLLER_BUTTON_A, 0); }, {tecla("Pad2 A", 1)});
    // Four at once; a fifth stays silent until one of them goes, then
    // takes its place, its held button unannounced.
    passo("ConectaMais", [] { liga("q1"); liga("q2"); liga("q3"); liga("q4"); }, {});
    passo("TodosA",
          [] {
              for (const char* q : {"q1", "tres", "q2", "q3", "q4"})
                  botao(q, SDL_CONTROLLER_BUTTON_A, 1);
          },
          {tecla("Pad A", 0), tecla("Pad2 A", 0), tecla("Pad3 A", 0), tecla("Pad4 A", 0)}, true);
    passo("QuintoEspera", [] { botao("q4", SDL_CONTROLLER_BUTTON_B, 1); }, {});
    passo("SaiOSegundo", [] { desliga("tres"); }, {tecla("Pad2 A", 1)});
    passo("QuintoEntra", [] { botao("q4", SDL_CONTROLLER_BUTTON_X, 1); }, {tecla("Pad2 X", 0)});
    passo("SaemTodos",
          [] {
              for (const char* q : {"q1", "q2", "q3", "q4"}) desliga(q);
          },
          {tecla("Pad A", 1), tecla("Pad3 A", 1), tecla("Pad4 A", 1), tecla("Pad2 X", 1)}, true);
    // A raw joystick that SDL_GAMECONTROLLERCONFIG maps becomes a pad;
    // one that nothing maps gives nothing.
    passo("ConectaCru",
          [] {
              liga_ex("cru", cru(CRU_NOME, CRU_PRODUTO));
              liga_ex("estranho", cru(ESTRANHO_NOME, ESTRANHO_PRODUTO));
          },
          {});
    passo("CruBotao3", [] { botao("cru", 3, 1); }, {tecla("Pad A", 0)});
    passo("CruBotao0", [] { botao("cru", 0, 1); }, {tecla("Pad B", 0)});
    passo("CruEixo1", [] { eixo("cru", 1, -32768); }, {tecla("Pad Left", 0)});
    passo("CruEixo0", [] { eixo("cru", 0, 32767); }, {});
    passo("CruHat", [] { SDL_JoystickSetVirtualHat(pads["cru"], 0, SDL_HAT_LEFT); }, {});
    passo("CruEixoVolta", [] { eixo("cru", 1, 0); }, {});
    passo("CruHatSolto", [] { SDL_JoystickSetVirtualHat(pads["cru"], 0, SDL_HAT_CENTERED); },
          {tecla("Pad Left", 1)});
    passo("EstranhoTudo",
          [] {
              for (int b = 0; b < 4; b++) botao("estranho", b, 1);
              eixo("estranho", 0, 32767);
              eixo("estranho", 1, -32768);
          },
          {});
    passo("CruSai", [] { desliga("cru"); desliga("estranho"); },
          {tecla("Pad A", 1), tecla("Pad B", 1)}, true);
    return p;
}

void anota(const std::string& c) { (atual ? chamadas[atual->nome] : fora).push_back(c); }

class Pad : public testing::TestWithParam<const Passo*> {};

TEST_P(Pad, ChamadasDoQuadroSeguinte) {
    const Passo& p = *GetParam();
    std::vector<std::string> obtido = chamadas[p.nome], esperado = p.esperado;
    if (p.sem_ordem) {
        std::sort(obtido.begin(), obtido.end());
        std::sort(esperado.begin(), esperado.end());
    }
    EXPECT_EQ(obtido, esperado);
}

std::vector<const Passo*> todos() {
    std::vector<const Passo*> v;
    for (const Passo& p : passos) v.push_back(&p);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Passos, Pad, testing::ValuesIn(todos()),
                         [](const testing::TestParamInfo<const Passo*>& i) { return i.param->nome; });

TEST(Pads, CadaChamadaDoSdlDeuCertoENadaChegouForaDeUmPasso) {
    EXPECT_EQ(erros, std::vector<std::string>{});
    EXPECT_EQ(fora, std::vector<std::string>{});
}

// No pad name is a key's: SDL knows none of them, for any of the four pads.
TEST(Pads, NenhumNomeEDeTecla) {
    for (const char* prefixo : {"Pad ", "Pad2 ", "Pad3 ", "Pad4 "})
        for (const std::string& n : NOMES) {
            const std::string nome = prefixo + n;
            EXPECT_EQ(SDL_GetKeyFromName(nome.c_str()), SDLK_UNKNOWN) << nome;
        }
}

// SDL_GAMECONTROLLERCONFIG for "Pad Cru", set before the framework starts.
struct Mapa {
    Mapa() {
        if (SDL_Init(SDL_INIT_JOYSTICK) != 0) return;
        const SDL_VirtualJoystickDesc d = cru(CRU_NOME, CRU_PRODUTO);
        const int i = SDL_JoystickAttachVirtualEx(&d);
        char guid[33] = {};
        if (i >= 0) {
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
            SDL_JoystickDetachVirtual(i);
        }
        SDL_Quit();
        setenv("SDL_GAMECONTROLLERCONFIG", (std::string(guid) + "," + CRU_MAPA).c_str(), 1);
    }
} mapa;

// A run that ends before the checks must not pass for a good one.
struct Guarda {
    ~Guarda() {
        if (!testes_rodaram) {
            std::printf("the program ended after %zu of %zu steps, before the checks\n", proximo,
                        passos.size());
            std::fflush(stdout);
            std::_Exit(1);
        }
    }
} guarda;

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "pads";
    *largura = 320;
    *altura = 240;
    passos = monta();
    std::set<std::string> nomes;
    for (const Passo& p : passos)
        if (!nomes.insert(p.nome).second) {
            std::printf("two steps named %s\n", p.nome.c_str());
            std::exit(1);
        }
}

void gui_tecla(String t, int soltou) { anota(tecla(t, soltou)); }
void gui_mouse(int, int, int, int) {}

void gui_tique(double) { atual = nullptr; }

void gui_desenhar() {
    if (proximo < passos.size()) {
        atual = &passos[proximo++];
        chamadas[atual->nome];
        atual->acao();
        return;
    }
    testes_rodaram = true;
    int argc = 1;
    char nome[] = "test_pads";
    char* argv[] = {nome, nullptr};
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::fflush(stdout);
    if (rc != 0) std::exit(rc);
    gui_quit();
}
