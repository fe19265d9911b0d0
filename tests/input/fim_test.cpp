// A close request ends the run after the rest of its drain and one more frame.
#include <gtest/gtest.h>

#include "processo.h"

TEST(PedidoDeFechar, EntregaOQueVemAtrasEFechaDepoisDeUmQuadro) {
    const auto r = processo::executa({processo::programa("jogo_fim")}, {}, 60);
    EXPECT_FALSE(r.expirou);
    EXPECT_EQ(r.status, 0) << r.erro;
    EXPECT_EQ(r.saida,
              "tique\n"
              "desenhar\n"
              "tecla \"Space\" 0\n"
              "mouse 7 8 0 0\n"
              "tecla \"Space\" 1\n"
              "mouse 7 8 0 1\n"
              "tecla \"A\" 0\n"
              "tique\n"
              "desenhar\n");
}
