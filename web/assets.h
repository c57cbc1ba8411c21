// The page's files, built into the program (web/embed.cmake writes their definitions).
#ifndef KVX7_WEB_ASSETS_H
#define KVX7_WEB_ASSETS_H

#include <vector>

#include "service.h"

namespace kvx7web {
std::vector<Asset> PageAssets();
}

#endif  // KVX7_WEB_ASSETS_H
