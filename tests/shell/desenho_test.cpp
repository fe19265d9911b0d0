#include <gtest/gtest.h>
#include <gui.h>
#include "tela.h"

TEST(Ret, CobreAmbosOsCantos) {
    tela::limpa({0, 0, 0});
    tela_ret(10, 20, 30, 20, 1, 1, 1);
    auto q = tela::le();
    int x0, y0, x1, y1;
    q.caixa({0, 0, 0}, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, 10); EXPECT_EQ(y0, 20); EXPECT_EQ(x1, 40); EXPECT_EQ(y1, 40);
    EXPECT_EQ(q.diferentes({0, 0, 0}).size(), 31u * 21u);
}
