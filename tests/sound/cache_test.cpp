// What is heard: the recorded mix of sounds played through som_tocar.
#include <gtest/gtest.h>

#include "cena.h"

using namespace amostras;

TEST(Cache, Prototipo) {
    cena::Cena c;
    const auto tom = quadrada(cena::quadros_ms(200), 50, 6000, 25, 3000);
    const auto a = c.wav("tom.wav", tom);
    c.tocar(0, a).espera(500);
    auto r = c.roda();
    EXPECT_EQ(r.status, 0) << r.erro;
    EXPECT_EQ(r.saida, "");
    auto g = c.gravacao();
    auto t = trechos(g.esq);
    std::printf("frames %zu trechos %zu\n", g.quadros(), t.size());
    for (auto x : t) std::printf("  %zu..%zu (%zu) f=%f\n", x.inicio, x.fim, x.quadros(), frequencia(g.esq, x));
    for (auto& ch : c.registro()) { std::printf("%s", ch.nome.c_str()); for (auto& f : ch.campos) std::printf(" [%s]", f.c_str()); std::printf("\n"); }
    std::printf("stderr: %s\n", r.erro.c_str());
}
