// Preloading the recorder (espiao.cpp) into a program run by a test, and
// reading what it recorded.
#pragma once
#include <string>
#include <vector>

namespace espiao {

// The path of the recorder library.
std::string biblioteca();

// The environment entries that preload the recorder, its lines going to
// the file registro (to standard error when registro is empty). A shared
// sanitizer runtime the running test carries is preloaded first, as it
// insists on being.
std::vector<std::string> ambiente(const std::string& registro = "");

// One recorded call: the function's name ("erro" for an error text) and
// its fields, the arguments in order and then the result; a quoted text
// (a title, a path) is one field without its quotes, and a null pointer
// reads "0".
struct Chamada {
    std::string nome;
    std::vector<std::string> campos;
};

// The calls in the recorder's lines in texto (lines not starting with
// "espiao " are left out), or in the file caminho.
std::vector<Chamada> chamadas(const std::string& texto);
std::vector<Chamada> le(const std::string& caminho);

}  // namespace espiao
