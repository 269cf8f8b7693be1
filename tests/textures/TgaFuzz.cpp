// Fuzz target: any bytes to the TARGA header check and pixel conversion.
#include <cstdint>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::string why;
    if (!CLTextureLoader::parseTgaHeader(data, size, 32, w, h, &why)) return 0;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 2);
    CLTextureLoader::decodeTgaPixels(data, size, out.data(), w * 2, w, h);
    return 0;
}
