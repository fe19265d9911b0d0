// Out-of-tree builds: build steps, an installation and a copied game.
#include "fora.h"

#include <filesystem>

namespace fora {

// The message is built here so that a caller can return the result as it stands, as
// instala_e_copia does when the install fails.
testing::AssertionResult passo(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               processo::Resultado* saida) {
    const auto r = processo::executa(argv, env, PASSO_S);
    // Filled in before the status is judged, so the caller has the output of a failed step too.
    if (saida) *saida = r;
    if (r.status == 0) return testing::AssertionSuccess();
    std::string cmd;
    for (const auto& a : argv) cmd += a + " ";
    return testing::AssertionFailure() << cmd << "-> " << processo::descreve(r);
}

testing::AssertionResult copia(const std::string& origem, const std::string& destino) {
    std::error_code erro;
    // The error_code form reports a failure instead of throwing. With no overwrite option, a file
    // already at the destination makes the copy fail.
    std::filesystem::copy(origem, destino, std::filesystem::copy_options::recursive, erro);
    if (erro) return testing::AssertionFailure() << "copying " << origem << " to " << destino << ": " << erro.message();
    return testing::AssertionSuccess();
}

testing::AssertionResult instala_e_copia(const std::string& build_dir, const std::string& origem,
                                         ForaDaArvore* f) {
    // An empty folder name would turn the two paths below into /prefixo and /jogo, at the root of
    // the file system.
    if (f->tmp.dir.empty()) return testing::AssertionFailure() << "no temporary folder";
    f->prefix = f->tmp.dir + "/prefixo";
    f->dir = f->tmp.dir + "/jogo";
    const auto r = passo({GUI_CMAKE, "--install", build_dir, "--prefix", f->prefix});
    if (!r) return r;
    return copia(origem, f->dir);
}

}  // namespace fora
