// Prints what ajuda_pasta_do_executavel gives on Windows: the folder with
// room to spare, then with one byte too few ("0" and an empty line).
#include <gui_ajuda.h>

#include <cstdio>
#include <cstring>

int main() {
    char pasta[1024];
    const int ok = ajuda_pasta_do_executavel(pasta, sizeof pasta);
    std::printf("%d %s\n", ok, pasta);
    char curta[1024];
    const int n = ok ? static_cast<int>(std::strlen(pasta)) + static_cast<int>(std::strlen("pasta.exe")) : 1;
    const int ok_curta = ajuda_pasta_do_executavel(curta, n);
    std::printf("%d %s\n", ok_curta, curta);
    return 0;
}
