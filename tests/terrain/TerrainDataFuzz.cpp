// Fuzz target: terrain data from outside. A u16 length and a DEMFallback file go through the
// loader, then the fallback height at every grid corner and between; the rest is one elevation
// sub-block, prepared as the elevation channel prepares it and asked for its height at grid
// points on every mesh level. No crash, no hang.
#include <cstdint>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLDemFallback.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "TerrainStream/DEMprepAction.h"
#include "TerrainStream/StreamException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t mapSize = size_t(data[0]) | size_t(data[1]) << 8;
    if (mapSize > size - 2) mapSize = size - 2;
    const std::vector<uint8_t> map(data + 2, data + 2 + mapSize);
    CLDemFallback fallback;
    std::string error;
    const int blockSize = 1024;
    float corners[4] = {0, 0, 0, 0};
    if (fallback.loadBytes(map.data(), map.size(), "fuzz", blockSize, error)) {
        // At most 64 x 64 probes, spread over the map and just outside it.
        const int stepX = fallback.W() / 64 + 1, stepZ = fallback.H() / 64 + 1;
        for (int r = -1; r <= fallback.H() + 1; r += stepZ)
            for (int c = -1; c <= fallback.W() + 1; c += stepX) {
                const float x = float(c) * blockSize, z = float(r) * blockSize;
                fallback.heightAt(x, z);
                fallback.heightAt(x + 300.5f, z + 700.25f);
                fallback.above(x, z, 500.0f);
            }
        const CLDemFallback::Cell cell = fallback.cell(0, 0);
        if (cell.row >= 0) fallback.corners(cell, corners);
    }
    // One sub-block in a block of factor 1, as the elevation channel stores it.
    std::vector<uint8_t> block{0, 0};
    block.insert(block.end(), data + 2 + mapSize, data + size);
    std::vector<uint8_t> slot(block.size() + 1);
    DEMprepAction prep(1, 30000, 1);
    try {
        const int32_t n = prep.prepare(slot.data(), uint32_t(slot.size()), block.data(), int32_t(block.size()));
        slot.resize(size_t(n));
        const uint8_t* sub = selectElevationSubBlock(slot.data(), n, 1, 10.0f, 10.0f, blockSize);
        if (!sub) return 0;
        for (int level = 0; level <= 7; ++level)
            for (int v = 0; v < 81; ++v) {
                float h = 0, normal[3];
                blockHeight(sub, level, blockSize, corners, gridX(v, blockSize), gridZ(v, blockSize), h, normal);
                blockHeight(sub, level, blockSize, corners, gridX(v, blockSize) + 37.5f, gridZ(v, blockSize) - 61.0f,
                            h, normal);
            }
    } catch (const StreamException&) {
    }
    return 0;
}
