// Fuzz target: any bytes to the .pal header check; an accepted file's pixels are all read.
#include <cstdint>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::string why;
    if (!CLTextureLoader::parsePalHeader(data, size, w, h, &why)) return 0;
    unsigned sum = 0;
    for (size_t i = 8; i < 8 + size_t(w) * size_t(h) * 2; ++i) sum += data[i];
    return int(sum & 0);
}
