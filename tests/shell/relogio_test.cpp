// dt from scripted tick counts (jogo_relogio supplies SDL_GetTicks): whole
// milliseconds, unclamped, and undisturbed by the 32-bit counter's wrap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "rastro.h"

namespace {

struct Roteiro {
    const char* nome;
    const char* tiques;  // the start-up reading, then one per frame
    // Expected dt in seconds, one entry fewer than the readings in tiques.
    std::vector<double> dts;
};

// Each dt is the difference of neighbouring readings modulo 2^32, taken as signed 32-bit
// milliseconds: 0x00000010 - 0xFFFFFFF0 is 0x20, so 0.032; 0xFFFFFFFF - 0x7FFFFFFF is 0x80000000,
// so -2147483.648.
const Roteiro ROTEIROS[] = {
    {"wrap", "0xFFFFFFF0,0x00000010,0x00000010,0x00000011,0x00001399",
     {0.032, 0.0, 0.001, 5.0}},
    {"steps_across_wrap", "0xFFFFFFE0,0xFFFFFFF0,0x00000000,0x00000010,0x00000020",
     {0.016, 0.016, 0.016, 0.016}},
    {"wrap_on_the_first_frame", "0xFFFFFFFF,0x00000000", {0.001}},
    {"past_int32_max", "0x7FFFFFF0,0x80000010,0x80000010", {0.032, 0.0}},
    {"still_clock", "1000,1000,1000,1000", {0.0, 0.0, 0.0}},
    {"long_stall", "100,116,3600116,3600117", {0.016, 3600.0, 0.001}},
    {"half_the_range", "0,0x7FFFFFFF,0xFFFFFFFF", {2147483.647, -2147483.648}},
};

void PrintTo(const Roteiro& c, std::ostream* os) { *os << c.nome; }

class Relogio : public testing::TestWithParam<Roteiro> {};

TEST_P(Relogio, DtDeCadaQuadro) {
    const auto& r = GetParam();
    auto e = rastro::roda(processo::programa("jogo_relogio"),
                          {std::string("JOGO_TIQUES=") + r.tiques}, false);
    ASSERT_FALSE(e.r.expirou);
    EXPECT_EQ(e.r.status, 0) << e.r.erro;
    std::vector<double> dts;
    for (const auto& l : e.linhas) {
        // Past the end of the list the game repeats its last reading, so without this line an
        // extra read could pass as a dt of 0.
        ASSERT_NE(l, "jogo leitura a mais") << "more tick readings than frames";
        // The game prints dt with %a, which strtod reads back exactly, so the comparison below
        // needs no tolerance.
        if (rastro::comeca(l, "jogo dt ")) dts.push_back(std::strtod(l.c_str() + 8, nullptr));
    }
    // Fatal on mismatch, since the loop below indexes r.dts by the number of dts received.
    ASSERT_EQ(dts.size(), r.dts.size()) << e.r.erro;
    for (size_t i = 0; i < dts.size(); i++) EXPECT_EQ(dts[i], r.dts[i]) << "frame " << i + 1;
}

// GoogleTest accepts only unique names of letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(Roteiros, Relogio, testing::ValuesIn(ROTEIROS),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
