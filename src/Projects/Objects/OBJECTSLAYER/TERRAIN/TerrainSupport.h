#pragma once
// Small helpers the terrain's own files share, and the steps both the CTM and the tile terrain
// take to choose and draw their blocks.
#include <algorithm>
#include <cstdint>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"

namespace terrain {

// The device's render options, or the program's when no device holds any.
inline RenderOptions& options() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

// Cut towards zero, held inside int (not a number gives -1).
inline int truncated(float v) {
    if (!(v == v)) return -1;
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483520.0f) return -2147483647;
    return int(v);
}

// Texture addressing through the device's remembered state.
inline void textureWrap(bool on) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    if (layer && layer->device()) layer->device()->setTextureWrap(on);
}

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// The walk ends once a frame holds more blocks than this.
constexpr int kWalkLimit = 2800;
// The sideways walk of one row stops at the first block out of view after this many steps.
constexpr int kMinSideSteps = 8;
constexpr int kMaxSideSteps = 4096;
// How far behind its block a finer copy that closes the cracks to the row before is drawn.
constexpr int32_t kCrackCopyDepthBias = 8;

// The mesh level of a walk row at a view depth: the top level up to 6 km, then falling to 0
// over a further 5 km for each level.
inline int rowMeshLevel(float depth, int meshTop) {
    if (!(depth > 6000.0f) || meshTop <= 0) return meshTop;
    return std::clamp(truncated(float(meshTop) * (1.0f - (depth - 6000.0f) / (float(meshTop) * 5000.0f))), 0, meshTop);
}

// Whether a block is held already, by the row being walked (entries rowStart to count - 1: its
// first or its last) or by the row before (from previousStart, -1: none) near the same place
// along it. same(i) tells whether entry i is the block.
template <class Same>
bool heldByRows(int count, int rowStart, int previousStart, Same same) {
    const int n = count - rowStart;
    if (n > 0 && (same(rowStart) || same(count - 1))) return true;
    if (previousStart >= 0)
        for (int i = std::max(n - 5, 1); i <= n + 5; ++i) {
            const int j = previousStart + i;
            if (j < rowStart && same(j)) return true;
        }
    return false;
}

// One row of the walk: the block at (px, pz), then the blocks beside it each way, lateral apart
// across the direction (sine sd, cosine cd), out to the first one out of view after the first
// kMinSideSteps. add(x, z) adds the block there and is false when it is not in view.
template <class Add>
void walkRowBlocks(float px, float pz, float sd, float cd, float lateral, Add add) {
    add(px, pz);
    for (int side = 0; side < 2; ++side) {
        const float sign = side ? -1.0f : 1.0f;
        for (int k = 1; k <= kMaxSideSteps; ++k) {
            const float x = px + sign * float(k) * lateral * cd, z = pz - sign * float(k) * lateral * sd;
            if (!add(x, z) && k >= kMinSideSteps) break;
        }
    }
}

}  // namespace terrain

template <class Draw>
void CLTerrainCtm::renderGround(bool ready, bool clampImages, Draw draw) {
    plat::d3d::Device* dev = CLDevice::device();
    if (!dev) return;
    const bool blend = terrain::options().terrainBlend != 0;
    if (!blend) dev->setRenderState(plat::d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    if (!ready) {
        renderFlat();
    } else {
        if (clampImages) terrain::textureWrap(false);
        dev->setRenderState(plat::d3d::D3DRENDERSTATE_ALPHAREF, 0);
        draw();
        terrain::textureWrap(true);
        dev->setRenderState(plat::d3d::D3DRENDERSTATE_ALPHAREF, 8);
    }
    if (!blend) dev->setRenderState(plat::d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
}

template <class Draw>
bool CLTerrainCtm::forEachVisibleCell(const void* data, int west, int north, Draw draw) const {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const CLDeviceCamera& cam = *layer->camera();
    const ElevationSubBlock sub(data);
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    const float cs = float(_blockSize) / 8.0f;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const int a = 9 * i + j;
            const int v[4] = {a, a + 1, a + 9, a + 10};
            float heights[4];
            for (int k = 0; k < 4; ++k) heights[k] = float(sub.gridHeight(v[k]));
            const float cellWest = float(west + _vertexOffsets[a][0]);
            const float cellNorth = float(north + _vertexOffsets[a][1]);
            if (!squareVisible(cellWest, cellNorth, cs, heights)) continue;
            const float mean = (heights[0] + heights[1] + heights[2] + heights[3]) / 4.0f;
            const float depth = cam.getViewDepth(cellWest + cs / 2.0f + wx, cellNorth - cs / 2.0f + wz, mean);
            if (!draw(a, cellWest, cellNorth, heights, depth)) return false;
        }
    return true;
}
