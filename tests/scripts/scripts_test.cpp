// Every script behaves as the system's tools do: -h and --help print its
// usage on standard output and do nothing else (status 0); an unknown
// argument prints the usage on standard error and exits 2, before anything
// is installed, built or written. Each runs from a copy of scripts/ in an
// empty folder, so anything it would make shows there. A user who is not
// root and has no sudo gets, for a missing package, one line naming the
// command to run as root.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "processo.h"

namespace {

namespace fs = std::filesystem;

constexpr double LIMITE_S = 60;  // far beyond printing a usage on a loaded machine

using processo::arquivos;

struct Script {
    const char* nome;
    std::vector<std::string> recusados;  // arguments it must refuse
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.nome; }

const Script SCRIPTS[] = {
    {"setup", {"--bogus", "-x", "test build mais"}},
    {"play", {"--bogus", "jogo"}},
    {"test", {"--bogus", "--quick --bogus", "quick"}},
    {"capture", {"--bogus", "--saida"}},
    {"fuzz", {"--bogus", "nenhum", "10 20"}},
    {"bench", {"--bogus", "--quick --guard"}},
    {"release", {"--bogus", "dist"}},
    {"windows", {"--bogus", "run nada", "test", "sysroot mais"}},
    {"web", {"--bogus", "serve porta", "test", "sysroot mais"}},
#if GUI_COM_PYTHON
    {"soak", {"--bogus"}},
#endif
};

class Scripts : public testing::TestWithParam<Script> {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.dir.empty()) << "no temporary folder";
        fs::copy(SCRIPTS_DIR, tmp.dir + "/scripts", fs::copy_options::recursive);
        antes = arquivos(tmp.dir);
    }
    processo::Resultado roda(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {tmp.dir + "/scripts/" + GetParam().nome};
        argv.insert(argv.end(), args.begin(), args.end());
        return processo::executa(argv, {}, LIMITE_S);
    }
    processo::Temporario tmp{"scripts"};
    std::vector<std::string> antes;
};

// The usage is the comment at the top: its first line starts the output.
TEST_P(Scripts, AjudaSoMostraOUso) {
    for (const char* a : {"-h", "--help"}) {
        const auto r = roda({a});
        EXPECT_FALSE(r.expirou) << a;
        EXPECT_EQ(r.status, 0) << a << "\n" << processo::descreve(r);
        EXPECT_GT(r.saida.size(), 40u) << a << ": no usage\n" << processo::descreve(r);
        EXPECT_EQ(r.erro, "") << a;
        EXPECT_EQ(arquivos(tmp.dir), antes) << a << " made files";
    }
}

TEST_P(Scripts, ArgumentoDesconhecidoDaStatus2) {
    const auto ajuda = roda({"--help"});
    for (const std::string& caso : GetParam().recusados) {
        std::vector<std::string> args;
        std::istringstream s(caso);
        for (std::string a; s >> a;) args.push_back(a);
        const auto r = roda(args);
        EXPECT_FALSE(r.expirou) << caso;
        EXPECT_EQ(r.status, 2) << caso << "\n" << processo::descreve(r);
        EXPECT_EQ(r.saida, "") << caso;
        // The whole usage, or argparse's short form of it, on standard error.
        EXPECT_TRUE(r.erro.find(ajuda.saida) != std::string::npos || r.erro.rfind("usage: ", 0) == 0)
            << caso << ": standard error is\n" << r.erro << "\nexpected the usage:\n" << ajuda.saida;
        EXPECT_EQ(arquivos(tmp.dir), antes) << caso << " made files";
    }
}

INSTANTIATE_TEST_SUITE_P(Todos, Scripts, testing::ValuesIn(SCRIPTS),
                         [](const testing::TestParamInfo<Script>& i) { return std::string(i.param.nome); });

#ifdef GUI_CAPTURA
// scripts/capture takes every option gui-captura's --help lists, with its
// value: an unknown argument after them is the one refused.
TEST(Capture, AceitaAsOpcoesDaFerramenta) {
    const auto ajuda = processo::executa({GUI_CAPTURA, "--help"}, {}, LIMITE_S);
    ASSERT_EQ(ajuda.status, 0) << processo::descreve(ajuda);
    processo::Temporario tmp("capture");
    ASSERT_FALSE(tmp.dir.empty()) << "no temporary folder";
    fs::copy(SCRIPTS_DIR, tmp.dir + "/scripts", fs::copy_options::recursive);
    int opcoes = 0;
    bool nas_opcoes = false;
    for (const std::string& l : processo::linhas(ajuda.saida)) {
        if (l == "Options:") nas_opcoes = true;
        if (!nas_opcoes || l.rfind("  -", 0) != 0) continue;
        if (l.rfind("  -h", 0) == 0) continue;
        std::istringstream s(l);
        std::string opcao, valor;
        s >> opcao >> valor;
        // A value is written in capitals or as choices, "fixo|real".
        const bool com_valor = !valor.empty() && (std::isupper(static_cast<unsigned char>(valor[0])) ||
                                                  valor.find('|') != std::string::npos);
        std::vector<std::string> argv = {tmp.dir + "/scripts/capture", opcao};
        if (com_valor) argv.push_back(valor.substr(0, valor.find('|')));
        argv.push_back("--nao-existe");
        const auto r = processo::executa(argv, {}, LIMITE_S);
        EXPECT_EQ(r.status, 2) << opcao << "\n" << processo::descreve(r);
        EXPECT_NE(r.erro.find("unknown argument '--nao-existe'"), std::string::npos) << opcao << "\n" << r.erro;
        opcoes++;
    }
    EXPECT_GT(opcoes, 10) << "no options read from:\n" << ajuda.saida;
}
#endif

// A user who is not root, with no sudo on the PATH: one line names the
// exact command to run as root, status 1, nothing installed.
TEST(Instalacao, SemRootNemSudoDizOComando) {
    processo::Temporario tmp("sem_sudo");
    ASSERT_FALSE(tmp.dir.empty()) << "no temporary folder";
    const std::string bin = tmp.dir + "/bin";
    fs::create_directory(bin);
    // The programs the install step uses, and an id that is not root's.
    for (const char* p : {"bash", "dpkg-query", "grep", "sed", "basename", "nproc"}) {
        const std::string c = processo::no_path(p);
        ASSERT_FALSE(c.empty()) << p << " is not on the PATH";
        fs::create_symlink(c, bin + "/" + p);
    }
    std::ofstream(bin + "/id") << "#!" << processo::no_path("bash") << "\necho 1000\n";
    fs::permissions(bin + "/id", fs::perms::owner_all);
    const auto r = processo::executa(
        {bin + "/bash", "-c", ". \"$1\"; instala_faltando libsdl2-dev gui-pacote-que-nao-existe", "bash",
         std::string(SCRIPTS_DIR) + "/comum.sh"},
        {"PATH=" + bin}, LIMITE_S);
    EXPECT_EQ(r.status, 1) << processo::descreve(r);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erro,
              "Missing packages; as root, run: apt-get install --no-install-recommends gui-pacote-que-nao-existe\n");
}

// The toolchain files look for a cross build's sysroot where the scripts
// build it: in comum.sh's pasta_cache, whatever the environment says. With
// no sysroot there, each names the folder it looked in.
TEST(PastaCache, ToolchainsAchamOSysrootOndeOsScriptsOFazem) {
    processo::Temporario tmp("pasta_cache");
    ASSERT_FALSE(tmp.dir.empty()) << "no temporary folder";
    const std::string projeto = tmp.dir + "/projeto";
    fs::create_directory(projeto);
    std::ofstream(projeto + "/CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\nproject(p CXX)\n";
    struct Toolchain {
        const char *arquivo, *pasta, *variavel, *mensagem;
    } toolchains[] = {{"web.cmake", "gui-web", "GUI_WEB_CACHE", "No browser sysroot in "},
                      {"windows.cmake", "gui-windows", "GUI_WINDOWS_CACHE", "No Windows sysroot in "}};
    // The environment beyond HOME: the cross build's own variable and
    // XDG_CACHE_HOME, each set or not.
    struct Ambiente {
        const char *proprio, *xdg;
    } ambientes[] = {{"", ""}, {"", "/xdg"}, {"/proprio", "/xdg"}, {"/proprio", ""}};
    int n = 0;
    for (const Toolchain& t : toolchains)
        for (const Ambiente& a : ambientes) {
            const auto valor = [&](const char* v) { return *v ? tmp.dir + v : std::string(); };
            const std::vector<std::string> env = {"HOME=" + tmp.dir + "/casa", "GUI_WEB_CACHE=", "GUI_WINDOWS_CACHE=",
                                                  std::string(t.variavel) + "=" + valor(a.proprio),
                                                  "XDG_CACHE_HOME=" + valor(a.xdg), "GUI_WINDOWS_SYSROOT_PARCIAL="};
            const std::string caso = std::string(t.arquivo) + " with " + t.variavel + "=" + a.proprio +
                                     ", XDG_CACHE_HOME=" + a.xdg;
            const auto sh = processo::executa({"bash", "-c", ". \"$1\"; pasta_cache \"$2\"", "bash",
                                               std::string(SCRIPTS_DIR) + "/comum.sh", t.pasta},
                                              env, LIMITE_S);
            ASSERT_EQ(sh.status, 0) << caso << "\n" << processo::descreve(sh);
            const std::string sysroot = processo::linhas(sh.saida).at(0) + "/sysroot";
            const auto c = processo::executa({CMAKE, "-S", projeto, "-B", tmp.dir + "/b" + std::to_string(n++),
                                              std::string("-DCMAKE_TOOLCHAIN_FILE=") + RAIZ + "/cmake/" + t.arquivo},
                                             env, LIMITE_S);
            EXPECT_NE(c.status, 0) << caso << "\n" << processo::descreve(c);
            // CMake wraps a message's lines at its spaces.
            std::string erro;
            for (const char ch : c.erro)
                if (!std::isspace(static_cast<unsigned char>(ch)) || (!erro.empty() && erro.back() != ' '))
                    erro += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
            EXPECT_NE(erro.find(t.mensagem + sysroot + ":"), std::string::npos)
                << caso << ": the scripts build it in " << sysroot << "\n" << processo::descreve(c);
        }
}

}  // namespace
