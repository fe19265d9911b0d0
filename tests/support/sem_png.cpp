// Without libpng: no PNG file can be read or written.
#include "tela.h"

namespace tela {

Quadro le_png(const std::string& caminho, std::string* porque) {
    if (porque) *porque = caminho + ": built without libpng";
    return {};
}

bool grava_png(const std::string&, const Quadro&) { return false; }

}  // namespace tela
