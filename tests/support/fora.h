// Games built out of the tree, as an author builds one: the build steps,
// and the framework installed into a fresh prefix with the game's folder
// copied beside it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processo.h"

namespace fora {

constexpr double PASSO_S = 600;  // bound on one install, configure or build step

// Runs a build step, its result in *saida when given; on failure the
// command and its output become the message.
testing::AssertionResult passo(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                               processo::Resultado* saida = nullptr);

// Copies the game folder origem to destino, which must not exist yet.
testing::AssertionResult copia(const std::string& origem, const std::string& destino);

// The build in build_dir installed into tmp/prefixo, and the game folder
// origem copied to tmp/jogo.
struct ForaDaArvore {
    processo::Temporario tmp{"fora"};
    std::string prefix, dir;
};
testing::AssertionResult instala_e_copia(const std::string& build_dir, const std::string& origem,
                                         ForaDaArvore* f);

}  // namespace fora
