// Mouse events through the queue, and the events the framework drops.
#include "fila.h"

namespace {

constexpr Uint32 DOWN = SDL_MOUSEBUTTONDOWN;
constexpr Uint32 UP = SDL_MOUSEBUTTONUP;

std::vector<Caso> tabela_mouse() {
    std::vector<Caso> casos = {
        {"EsquerdoPressiona", {ev_botao(DOWN, SDL_BUTTON_LEFT, 10, 20)}, {mouse(10, 20, 0, 0)}},
        {"DireitoPressiona", {ev_botao(DOWN, SDL_BUTTON_RIGHT, 799, 599)}, {mouse(799, 599, 1, 0)}},
        // A press is 0 even when it is the second of a double click.
        {"SegundaPressaoDoDuplo", {ev_botao(DOWN, SDL_BUTTON_LEFT, 5, 6, 2)}, {mouse(5, 6, 0, 0)}},
        {"CoordenadasNegativas",
         {ev_botao(DOWN, SDL_BUTTON_RIGHT, -5, -7), ev_botao(UP, SDL_BUTTON_RIGHT, -70000, 70000)},
         {mouse(-5, -7, 1, 0), mouse(-70000, 70000, 1, 1)}},
        // The event type decides press or release, not its state field.
        {"BotaoPeloTipo",
         [] {
             SDL_Event e = ev_botao(UP, SDL_BUTTON_LEFT, 1, 2, 2);
             e.button.state = SDL_PRESSED;
             return std::vector<SDL_Event>{e};
         }(),
         {mouse(1, 2, 0, 2)}},
    };
    // A release carries the click count.
    for (Uint8 clicks : {1, 2, 3, 200})
        for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) {
            const int botao = b == SDL_BUTTON_LEFT ? 0 : 1;
            casos.push_back({std::string(botao ? "Direito" : "Esquerdo") + "Solta" +
                                 std::to_string(clicks) + "Cliques",
                             {ev_botao(UP, b, 30 + clicks, 40, clicks)},
                             {mouse(30 + clicks, 40, botao, clicks)}});
        }
    // Other buttons, pressed and released, give nothing.
    const struct {
        const char* nome;
        Uint8 b;
    } outros[] = {{"Meio", SDL_BUTTON_MIDDLE}, {"X1", SDL_BUTTON_X1}, {"X2", SDL_BUTTON_X2},
                  {"Seis", 6}, {"Zero", 0}};
    for (const auto& o : outros)
        casos.push_back({std::string("Botao") + o.nome,
                         {ev_botao(DOWN, o.b, 50, 60), ev_botao(UP, o.b, 50, 60)}, {}});
    // Motion reports the left button, else the right one, else nothing.
    const struct {
        const char* nome;
        Uint32 estado;
        int botao;  // -1: no call
    } movimentos[] = {
        {"SemBotao", 0, -1},
        {"Esquerdo", SDL_BUTTON_LMASK, 0},
        {"Direito", SDL_BUTTON_RMASK, 1},
        {"AmbosEsquerdoVence", SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, 0},
        {"Meio", SDL_BUTTON_MMASK, -1},
        {"X1X2", SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK, -1},
        {"MeioEDireito", SDL_BUTTON_MMASK | SDL_BUTTON_RMASK, 1},
        {"EsquerdoEX1", SDL_BUTTON_LMASK | SDL_BUTTON_X1MASK, 0},
    };
    for (const auto& m : movimentos) {
        Caso c{std::string("Movimento") + m.nome,
               {ev_movimento(m.estado, 7, 8), ev_movimento(m.estado, -1, 12345)}, {}};
        if (m.botao >= 0) c.esperado = {mouse(7, 8, m.botao, 0), mouse(-1, 12345, m.botao, 0)};
        casos.push_back(c);
    }
    return casos;
}

SDL_Event janela(Uint8 qual) {
    SDL_Event e = ev_tipo(SDL_WINDOWEVENT);
    e.window.event = qual;
    return e;
}

SDL_Event roda(int dx, int dy) {
    SDL_Event e = ev_tipo(SDL_MOUSEWHEEL);
    e.wheel.x = dx;
    e.wheel.y = dy;
    return e;
}

SDL_Event texto(const char* s) {
    SDL_Event e = ev_tipo(SDL_TEXTINPUT);
    SDL_strlcpy(e.text.text, s, sizeof e.text.text);
    return e;
}

std::vector<Caso> tabela_descartados() {
    const SDL_Event espaco = ev_tecla(SDL_KEYDOWN, SDLK_SPACE);
    return {
        {"Roda", {roda(0, 1), roda(0, -1), roda(2, 0)}, {}},
        {"TextoDigitado", {texto(" "), texto("a")}, {}},
        {"TextoEmEdicao", {ev_tipo(SDL_TEXTEDITING)}, {}},
        {"Janela",
         {janela(SDL_WINDOWEVENT_SHOWN), janela(SDL_WINDOWEVENT_FOCUS_GAINED),
          janela(SDL_WINDOWEVENT_RESIZED), janela(SDL_WINDOWEVENT_ENTER)},
         {}},
        {"Usuario", {ev_tipo(SDL_USEREVENT), ev_tipo(SDL_KEYMAPCHANGED)}, {}},
        // A window's close event is no close request: the key behind it is
        // passed on and the run goes on with the next rows.
        {"FechamentoDaJanela", {janela(SDL_WINDOWEVENT_CLOSE), espaco}, {tecla("Space", 0)}},
        // One drain, every kind mixed: the calls keep the queue's order.
        {"Mistura",
         {espaco, texto(" "), ev_botao(DOWN, SDL_BUTTON_LEFT, 3, 4), janela(SDL_WINDOWEVENT_MOVED),
          roda(0, 1), ev_movimento(SDL_BUTTON_LMASK, 5, 4), ev_botao(DOWN, SDL_BUTTON_MIDDLE, 5, 4),
          ev_tecla(SDL_KEYUP, SDLK_SPACE), ev_botao(UP, SDL_BUTTON_LEFT, 5, 4),
          ev_movimento(0, 9, 9)},
         {tecla("Space", 0), mouse(3, 4, 0, 0), mouse(5, 4, 0, 0), tecla("Space", 1),
          mouse(5, 4, 0, 1)}},
    };
}

}  // namespace

const std::vector<Caso>& casos_mouse() {
    static const std::vector<Caso> t = tabela_mouse();
    return t;
}

const std::vector<Caso>& casos_descartados() {
    static const std::vector<Caso> t = tabela_descartados();
    return t;
}

INSTANTIATE_TEST_SUITE_P(Mouse, Entrega, testing::ValuesIn(casos_mouse()), nome_do_caso);
INSTANTIATE_TEST_SUITE_P(Descartados, Entrega, testing::ValuesIn(casos_descartados()),
                         nome_do_caso);
