// kvx7-catalogue: prints docs/catalogue.json, the catalogue for the languages that cannot
// include the C++ one (scripts/generate-docs writes it, catalogue_json_current checks it).
#include <iostream>

#include "catalogue_json.h"

int main() {
    std::cout << kvx7front::CatalogueText();
    return std::cout.good() ? 0 : 1;
}
