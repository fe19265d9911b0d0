// Support of the reliability tests: a program started in the background in
// its own process group, screenshots of an X display, the processes left
// in a group.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace filho {

// A program running in the background; standard output and error go to
// files, standard input is /dev/null.
struct Filho {
    pid_t pid = -1;
    std::string saida, erro;  // paths of the two files
};

// Starts argv with the current environment plus env ("NAME=value").
Filho inicia(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& prefixo);

// Waits up to limite_s seconds for the program to end; its exit status,
// 128 + signal when killed, or -1 when it is still running.
int espera(const Filho& f, double limite_s);

// Kills the program's whole process group and reaps it.
void mata(const Filho& f);

std::string le_arquivo(const std::string& caminho);

// Processes (other than zombies already reaped) whose process group or
// session is g.
std::vector<pid_t> do_grupo(pid_t g);

// The whole screen of an X display, as RGB bytes.
struct Imagem {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Bounding box of the pixels of exactly this colour; false when none.
    bool caixa(unsigned char r, unsigned char g, unsigned char b, int* x0, int* y0, int* x1,
               int* y1) const;
};
Imagem captura(const std::string& display);

// Runs xdotool with args on the display; true when it succeeded.
bool xdotool(const std::string& display, const std::vector<std::string>& args,
             double limite_s = 30);

}  // namespace filho
