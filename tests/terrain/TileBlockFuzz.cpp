// Fuzz target: bytes as a streamed tile block (a block server's or a database's), indexed as the
// library indexes it and read through the tile terrain's tile source as its drawing does: every
// LBlock's groups and their vertices, and the height grid's corners. Short inputs are padded
// with a header, heights and table, so the LBlock records are what the mutations reach.
#include <cstdint>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "TerrainStream/TileIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 0) bytes = std::string(TileIndex::kCellsStart, '\x05') + bytes.substr(1);
    const auto* block = reinterpret_cast<const uint8_t*>(bytes.data());
    TileIndex index;
    index.base = block;
    if (!index.build(block, uint32_t(bytes.size()))) return 0;
    CLTerrainWW::TileSource src;
    src.streamed = &index;
    unsigned sum = 0;
    for (int l = 0; l < CLTerrainWW::kLBlocksPerSide * CLTerrainWW::kLBlocksPerSide; ++l) {
        for (int g = 0; g < src.groupCount(l); ++g) {
            int type = 0, n = 0;
            if (!src.group(l, g, type, n)) __builtin_trap();
            for (int v = 0; v < n && v < CLTerrainWW::kMaxTileVertices; ++v) {
                int x = 0, z = 0;
                src.vertex(l, g, v, x, z);
                sum += unsigned(x + z);
            }
        }
        const uint8_t* h = src.heights();
        const int m = l / 128, o = l % 128;
        sum += h[128 * m + o] + h[128 * m + o + 129];
    }
    return int(sum & 0);
}
