// Fuzz target: any bytes as the trees of a terrain type file (the key and version are put in
// front unless the input starts with them), then a few queries over what loaded.
#include <cstdint>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainTypes.h"
#include "TerrainTypesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string head = ttf::header();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.compare(0, head.size(), head) != 0) bytes = head + bytes;
    loadTerrainTypesFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    int out = 0;
    for (int type = 0; type < kTerrainTypeTrees; ++type)
        for (double x : {-1e6, 0.0, 3.5, 1e6}) queryTerrainType(type, &out, x, -x * 0.5);
    clearTerrainTypes();
    return 0;
}
