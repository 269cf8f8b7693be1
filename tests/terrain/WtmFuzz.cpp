// Fuzz target: bytes as a .wtm tile file. Short inputs are padded with a proper header, heights
// and table, so the LBlock records are what the mutations reach.
#include <cstdint>
#include <sstream>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWWEmu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 0)
        bytes = "Terra-TMB1.0" + std::string(16641 + 16385 * 4, '\0') + bytes.substr(1);
    std::istringstream in(bytes);
    int refused = 0;
    const std::unique_ptr<GBlock> g = CLTerrainWWEmu::readGBlock(in, refused);
    if (g)
        for (const LBlock& l : g->lblocks)
            for (const TileGroup& t : l.groups)
                if (t.type > CLTerrainWWEmu::kMaxTileType || t.vertexCount() > CLTerrainWWEmu::kMaxVertices) __builtin_trap();
    return 0;
}
