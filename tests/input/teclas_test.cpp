// Key events through the queue: names, modifier prefixes, releases,
// auto-repeat, and the one name buffer.
#include "fila.h"

namespace {

constexpr SDL_Keycode SEM_NOME = SDLK_SCANCODE_MASK | 450;  // a scancode SDL leaves unnamed

std::vector<Caso> teclas() {
    auto desce = [](SDL_Keycode k, Uint16 mod = KMOD_NONE) { return ev_tecla(SDL_KEYDOWN, k, mod); };
    auto sobe = [](SDL_Keycode k, Uint16 mod = KMOD_NONE) { return ev_tecla(SDL_KEYUP, k, mod); };
    return {
        {"SpaceDesceESobe", {desce(SDLK_SPACE), sobe(SDLK_SPACE)},
         {tecla("Space", 0), tecla("Space", 1)}},
        {"Letra", {desce(SDLK_a)}, {tecla("A", 0)}},
        {"Seta", {sobe(SDLK_LEFT)}, {tecla("Left", 1)}},
        {"F1", {desce(SDLK_F1)}, {tecla("F1", 0)}},
        {"Return", {desce(SDLK_RETURN)}, {tecla("Return", 0)}},
        {"Latin1ComoUtf8", {desce(0xE9)}, {tecla("\xC3\xA9", 0)}},
        // A modifier key on its own is named like any key, with the prefix
        // the event's modifier state calls for.
        {"ShiftSozinho", {desce(SDLK_LSHIFT, KMOD_LSHIFT), sobe(SDLK_LSHIFT)},
         {tecla("Shift-Left Shift", 0), tecla("Left Shift", 1)}},
        {"CtrlDireitoSozinho", {desce(SDLK_RCTRL, KMOD_RCTRL)}, {tecla("Ctrl-Right Ctrl", 0)}},
        // No name: the prefix alone, which may be empty.
        {"SemNome", {desce(SDLK_UNKNOWN), sobe(SEM_NOME)}, {tecla("", 0), tecla("", 1)}},
        {"SemNomeComModificadores", {desce(SEM_NOME, KMOD_RCTRL | KMOD_LSHIFT)},
         {tecla("Ctrl-Shift-", 0)}},
        {"SoltaComShift", {desce(SDLK_SPACE, KMOD_RSHIFT), sobe(SDLK_SPACE, KMOD_RSHIFT)},
         {tecla("Shift-Space", 0), tecla("Shift-Space", 1)}},
        // Auto-repeated key-downs are passed on like the first one.
        {"AutoRepeticao",
         {desce(SDLK_SPACE), ev_tecla(SDL_KEYDOWN, SDLK_SPACE, 0, 1),
          ev_tecla(SDL_KEYDOWN, SDLK_SPACE, 0, 1), ev_tecla(SDL_KEYDOWN, SDLK_SPACE, 0, 1),
          sobe(SDLK_SPACE)},
         {tecla("Space", 0), tecla("Space", 0), tecla("Space", 0), tecla("Space", 0),
          tecla("Space", 1)}},
        // The event type decides press or release, not its state field.
        {"TeclaPeloTipo",
         [] {
             SDL_Event d = ev_tecla(SDL_KEYDOWN, SDLK_SPACE), s = ev_tecla(SDL_KEYUP, SDLK_SPACE);
             d.key.state = SDL_RELEASED;
             s.key.state = SDL_PRESSED;
             return std::vector<SDL_Event>{d, s};
         }(),
         {tecla("Space", 0), tecla("Space", 1)}},
        // The prefix comes from the event, not from SDL's current state.
        {"ModificadoresDoEventoNaoDoEstado",
         {desce(SDLK_SPACE), sobe(SDLK_SPACE, KMOD_LALT)},
         {tecla("Space", 0), tecla("Alt-Space", 1)},
         static_cast<SDL_Keymod>(KMOD_LCTRL | KMOD_LSHIFT)},
        // Longest name first, so that a stale tail would show in the second.
        {"Reescrita", {desce(SDLK_LEFT, KMOD_CTRL | KMOD_ALT | KMOD_SHIFT), desce(SDLK_a)},
         {tecla("Ctrl-Alt-Shift-Left", 0), tecla("A", 0)}},
    };
}

// Every combination of none, left, right or both of Ctrl, Alt and Shift, on
// a press and on a release.
std::vector<Caso> modificadores() {
    struct Variante {
        const char* nome;
        Uint16 l, r;
    };
    const Variante v[] = {{"", 0, 0}, {"L", 1, 0}, {"R", 0, 1}, {"LR", 1, 1}};
    std::vector<Caso> casos;
    for (const auto& c : v)
        for (const auto& a : v)
            for (const auto& s : v) {
                const Uint16 mod = (c.l ? KMOD_LCTRL : 0) | (c.r ? KMOD_RCTRL : 0) |
                                   (a.l ? KMOD_LALT : 0) | (a.r ? KMOD_RALT : 0) |
                                   (s.l ? KMOD_LSHIFT : 0) | (s.r ? KMOD_RSHIFT : 0);
                const std::string nome = std::string(*c.nome ? "Ctrl-" : "") +
                                         (*a.nome ? "Alt-" : "") + (*s.nome ? "Shift-" : "") +
                                         "Space";
                casos.push_back({std::string("Ctrl") + c.nome + "_Alt" + a.nome + "_Shift" + s.nome,
                                 {ev_tecla(SDL_KEYDOWN, SDLK_SPACE, mod),
                                  ev_tecla(SDL_KEYUP, SDLK_SPACE, mod)},
                                 {tecla(nome, 0), tecla(nome, 1)}});
            }
    // Bits that add nothing, alone and over all three prefixes.
    const struct {
        const char* nome;
        Uint16 mod;
    } neutros[] = {{"GuiL", KMOD_LGUI},   {"GuiR", KMOD_RGUI}, {"NumLock", KMOD_NUM},
                   {"CapsLock", KMOD_CAPS}, {"Mode", KMOD_MODE}, {"Scroll", KMOD_SCROLL}};
    Uint16 todos = 0;
    for (const auto& n : neutros) {
        todos |= n.mod;
        casos.push_back({n.nome, {ev_tecla(SDL_KEYDOWN, SDLK_SPACE, n.mod)}, {tecla("Space", 0)}});
    }
    casos.push_back({"NeutrosSozinhos", {ev_tecla(SDL_KEYUP, SDLK_SPACE, todos)}, {tecla("Space", 1)}});
    casos.push_back({"NeutrosComOsTres",
                     {ev_tecla(SDL_KEYUP, SDLK_SPACE, todos | KMOD_RCTRL | KMOD_LALT | KMOD_RSHIFT)},
                     {tecla("Ctrl-Alt-Shift-Space", 1)}});
    return casos;
}

}  // namespace

const std::vector<Caso>& casos_teclas() {
    static const std::vector<Caso> t = teclas();
    return t;
}

const std::vector<Caso>& casos_modificadores() {
    static const std::vector<Caso> t = modificadores();
    return t;
}

INSTANTIATE_TEST_SUITE_P(Teclas, Entrega, testing::ValuesIn(casos_teclas()), nome_do_caso);
INSTANTIATE_TEST_SUITE_P(Modificadores, Entrega, testing::ValuesIn(casos_modificadores()),
                         nome_do_caso);

// Every name is built in the one buffer: the second key event's name
// replaces the first one's in the same place.
TEST(NomeDaTecla, ProximoEventoReescreveOMesmoBuffer) {
    const auto& t = registro("Reescrita").teclas;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].ptr, t[1].ptr);
    EXPECT_EQ(t[0].durante, "Ctrl-Alt-Shift-Left");
    EXPECT_EQ(t[0].depois, "A");
    for (const char* caso : {"SpaceDesceESobe", "AutoRepeticao", "SemNome"})
        for (const Tecla& outra : registro(caso).teclas) EXPECT_EQ(outra.ptr, t[0].ptr) << caso;
}
