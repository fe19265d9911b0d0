// Without libpng: no PNG file can be read.
#include "tela.h"

namespace tela {

Quadro le_png(const std::string& caminho, std::string* porque) {
    if (porque) *porque = caminho + ": built without libpng";
    return {};
}

}  // namespace tela
