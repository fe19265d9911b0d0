// gui_ajuda.h's sound names and executable folder with the real som_tocar
// cache: a copy of jogo_sons, placed beside its WAV files and run from
// another working directory, finds them through its own folder and builds
// every name anew, yet each file is opened once; beyond the 20 names the
// table holds, nothing is opened and the framework prints nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <gui_ajuda.h>

#include "amostras.h"
#include "espiao.h"
#include "processo.h"

namespace {

constexpr int NOMES = 25;         // s0.wav to s24.wav
constexpr int TOCADOS = 30 + 17;  // the game's 30 plays of three names, then 17 new names

TEST(AjudaSons, UmaCargaPorNomeDaPastaDoExecutavel) {
    processo::Temporario tmp("sons");
    ASSERT_FALSE(tmp.dir.empty());
    const std::string dir = tmp.dir;
    for (int i = 0; i < NOMES; i++)
        amostras::grava(dir + "/s" + std::to_string(i) + ".wav",
                        amostras::wav(amostras::constante(amostras::TAXA, 2, 441, static_cast<int16_t>(1000 + i))));
    const std::string copia = dir + "/jogo";
    std::filesystem::copy_file(processo::programa("jogo_sons"), copia);
    ASSERT_NE(std::filesystem::current_path().string(), dir);

    const std::string registro = dir + "/registro.txt";
    const auto r = processo::executa({copia}, espiao::ambiente(registro), 120);
    ASSERT_EQ(r.status, 0) << r.saida << r.erro;
    EXPECT_NE(r.erro.find("pasta " + dir + "/\n"), std::string::npos) << r.erro;
    EXPECT_EQ(r.saida, "") << "the framework printed: no full cache, no failed load";

    std::map<std::string, int> aberturas;
    int cargas = 0;
    size_t tocados = 0;
    for (const auto& k : espiao::le(registro)) {
        if (k.nome == "SDL_RWFromFile") aberturas[k.campos[1]]++;
        if (k.nome == "Mix_LoadWAV_RW") cargas += k.campos[2] != "0";
        if (k.nome == "Mix_PlayChannelTimed") tocados++;
    }
    for (int i = 0; i < NOMES; i++) {
        const std::string p = dir + "/s" + std::to_string(i) + ".wav";
        EXPECT_EQ(aberturas[p], i < AJUDA_SONS_MAX ? 1 : 0) << p;
    }
    EXPECT_EQ(cargas, AJUDA_SONS_MAX);
    EXPECT_EQ(tocados, static_cast<size_t>(TOCADOS));
}

}  // namespace
