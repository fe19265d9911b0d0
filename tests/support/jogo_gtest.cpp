// A game whose first frame runs the GoogleTest cases linked with it. The
// cases draw with the real framework into the real frame and read it back.
// The framework's main keeps the command line to itself, so the program's
// own (--gtest_filter, --gtest_list_tests, ...) is read from
// /proc/self/cmdline.
#include <gtest/gtest.h>
#include <gui.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The program's arguments, argv[0] first.
std::vector<std::string> linha_de_comando() {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    const std::string tudo{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    for (size_t i = 0; i < tudo.size();) {
        const size_t fim = tudo.find('\0', i);
        args.push_back(tudo.substr(i, fim - i));
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    if (args.empty()) args.push_back("gui_tests");
    return args;
}

}  // namespace

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "gui tests";
    *largura = 800;
    *altura = 600;
}
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}

void gui_desenhar() {
    std::vector<std::string> args = linha_de_comando();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    testing::InitGoogleTest(&argc, argv.data());
    const int rc = RUN_ALL_TESTS();
    if (rc != 0) std::exit(rc);
    gui_quit();
}
