// A game whose first frame runs the GoogleTest cases linked with it. The
// cases draw with the real framework into the real frame and read it back.
#include <gtest/gtest.h>
#include <gui.h>

#include <cstdlib>

void gui_init(String* titulo, int* largura, int* altura) {
    *titulo = "gui tests";
    *largura = 800;
    *altura = 600;
}
void gui_tecla(String, int) {}
void gui_mouse(int, int, int, int) {}
void gui_tique(double) {}

void gui_desenhar() {
    int argc = 1;
    char nome[] = "gui_tests";
    char* argv[] = {nome, nullptr};
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (rc != 0) std::exit(rc);
    gui_quit();
}
