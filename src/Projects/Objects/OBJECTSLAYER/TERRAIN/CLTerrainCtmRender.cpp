// Drawing the streamed CTM terrain: the blocks in view are chosen row by row away from the
// camera, their mesh and image detail falling with distance, then asked of the streaming
// library and drawn from their elevation data over their image blocks.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "Projects/Objects/OBJECTSLAYER/TextureCacheEntry.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/StreamApi.h"

namespace d3d = plat::d3d;

namespace {
using terrain::kDegrees;
using terrain::options;
using terrain::textureWrap;
using terrain::truncated;

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainCtmStream";
constexpr float kTopDownPitch = 89.9f;
constexpr float kNearBlocksCeiling = 2000.0f;
constexpr float kLitReach = 2.6457513f;  // sqrt(7) block sizes
constexpr uint32_t kDualFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_SPECULAR | d3d::D3DFVF_TEX2;
constexpr float kOverlayDepthBias = 1.0f / 65536.0f;

float frac(float v) { return v - std::floor(v); }

uint8_t channelByte(float c) { return uint8_t(std::clamp(std::lround(c * 255.0f - 0.5f), 0L, 255L)); }

}  // namespace

void CLTerrainCtm::render() {
    renderGround(_loaded, true, [this] {
        const CLObjectsLayer* layer = CLObjectsLayer::current();
        float heading = 0, pitch = 0, roll = 0;
        if (layer && layer->camera()) layer->camera()->getAngles(heading, pitch, roll);
        if (roll == 0.0f && heading == 0.0f && pitch == kTopDownPitch) renderTopDown();
        else renderStreamed();
    });
}

void CLTerrainCtm::renderTopDown() {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    if (!layer || !layer->camera()) return;
    float x, y, height;
    layer->camera()->getPosition(x, y, height);
    const int offset[2] = {0, 0};
    updateMapParameters(x - layer->worldOffset[0], y - layer->worldOffset[1], CLDevice::viewportRect, offset, height,
                        0.0f);
    renderMap(0xFFFFFFFFu, 0);
}

void CLTerrainCtm::gatherLights() {
    _lightCount = 0;
    const RenderOptions& o = options();
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    if (!o.terrainLights || !layer || !layer->displayList()) return;
    const CLDisplayList& list = *layer->displayList();
    for (int i = 0; i < list.lightCount() && _lightCount < kMaxLights; ++i) {
        const LightEntry& l = list.light(i);
        if (l.type != 7) continue;
        TerrainLight& t = _lights[_lightCount++];
        t.x = l.world[0], t.z = l.world[1], t.height = l.world[2];
        t.r = o.monochrome ? 0.0f : float((l.colour >> 16) & 0xFF) / 255.0f;
        t.g = float((l.colour >> 8) & 0xFF) / 255.0f;
        t.b = o.monochrome ? 0.0f : float(l.colour & 0xFF) / 255.0f;
        t.range = float(l.intensity);
    }
}

bool CLTerrainCtm::squareVisible(float west, float north, float s, const float heights[4]) const {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const CLDeviceCamera& cam = *layer->camera();
    const float ox = layer->worldOffset[0], oy = layer->worldOffset[1];
    const float xs[4] = {west, west + s, west, west + s};
    const float zs[4] = {north, north, north - s, north - s};
    const float lo = std::min({heights[0], heights[1], heights[2], heights[3]});
    const float hi = std::max({heights[0], heights[1], heights[2], heights[3]});
    const bool span = hi - lo > 300.0f;
    const float l = float(_screenRect[0]), t = float(_screenRect[1]);
    const float r = float(_screenRect[2]), b = float(_screenRect[3]);
    bool inH = false, inV = false, left = false, right = false, above = false, below = false;
    // Returns true when the point lies inside both ways.
    auto classify = [&](float sx, float sy) {
        const bool h = sx >= l && sx <= r, v = sy >= t && sy <= b;
        inH |= h, inV |= v;
        left |= sx < l, right |= sx > r, above |= sy < t, below |= sy > b;
        return h && v;
    };
    // Points at or behind the eye are left out; where an edge crosses just in front of the
    // eye the crossing stands in for them, so that a block reaching past the camera stays in.
    const int n = span ? 8 : 4;
    float px[8], py[8], pz[8], depth[8];
    for (int i = 0; i < n; ++i) {
        px[i] = xs[i % 4] + ox, py[i] = zs[i % 4] + oy;
        pz[i] = span ? (i < 4 ? lo : hi) : heights[i];
        depth[i] = cam.getViewDepth(px[i], py[i], pz[i]);
        if (depth[i] <= 0.0f) continue;
        const ProjectedPoint p = cam.projectPointWithMargin(0, 0, px[i], py[i], pz[i]);
        if (classify(p.x, p.y)) return true;
    }
    static const int kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    const float nearDepth = std::max(cam.nearDistance(), 0.01f);
    for (int layerIndex = 0; layerIndex < n / 4; ++layerIndex)
        for (const auto& edge : kEdges) {
            const int a = edge[0] + 4 * layerIndex, c = edge[1] + 4 * layerIndex;
            if ((depth[a] > nearDepth) == (depth[c] > nearDepth)) continue;
            const float k = (nearDepth - depth[a]) / (depth[c] - depth[a]);
            const ProjectedPoint p =
                cam.projectPointWithMargin(0, 0, px[a] + k * (px[c] - px[a]), py[a] + k * (py[c] - py[a]),
                                           pz[a] + k * (pz[c] - pz[a]));
            if (classify(p.x, p.y)) return true;
        }
    return (inH && (inV || (above && below))) || (!inH && inV && left && right);
}

bool CLTerrainCtm::addBlock(float x, float z, int meshLevel, int imageLevel, bool test, int rowStart,
                            int previousStart) {
    if (!(x >= 0.0f && x <= _fallback.width() && z >= 0.0f && z < _fallback.height())) return false;
    const CLDemFallback::Cell cell = _fallback.cell(truncated(x), truncated(z));
    if (cell.row < 0) return false;
    auto same = [&](int i) { return _draw[size_t(i)].row == cell.row && _draw[size_t(i)].col == cell.col; };
    if (terrain::heldByRows(_drawCount, rowStart, previousStart, same)) return true;
    float corners[4];
    _fallback.corners(cell, corners);
    if (test && !squareVisible(float(cell.originX), float(cell.originZ), float(_blockSize), corners)) return false;
    if (_drawCount >= kMaxDrawEntries) return true;
    TerrainDrawEntry& e = _draw[size_t(_drawCount++)];
    e = TerrainDrawEntry();
    e.pointX = truncated(x);
    e.pointZ = truncated(z);
    e.originX = cell.originX;
    e.originZ = cell.originZ;
    e.row = int16_t(cell.row);
    e.col = int16_t(cell.col);
    e.meshLevel = int16_t(meshLevel);
    e.imageLevel = int16_t(imageLevel);
    e.lit = nearLight(float(e.originX), float(e.originZ), kLitReach * float(_blockSize));
    return true;
}

bool CLTerrainCtm::nearLight(float x, float z, float reach) const {
    for (int i = 0; i < _lightCount; ++i) {
        const float dx = _lights[i].x - x, dz = _lights[i].z - z;
        if (dx * dx + dz * dz < reach * reach) return true;
    }
    return false;
}

void CLTerrainCtm::addNearBlocks(int meshLevel, bool cellByCell) {
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            // The middle of the block, so that the point lies well inside it.
            const float x = float(_cameraBlock[0] + i * _blockSize) + 0.5f * float(_blockSize);
            const float z = float(_cameraBlock[1] + j * _blockSize) + 0.5f * float(_blockSize);
            const int before = _drawCount;
            if (!addBlock(x, z, meshLevel, std::min(9 - _maxImageLevel, _coarsestImage), false, _drawCount, -1) ||
                _drawCount == before)
                continue;
            if (!cellByCell || !_streamDem) continue;
            // Finer images than a block's own exist here: a regular block is drawn at once, cell
            // by cell, before the frame's requests take the image channel over.
            int quality = 9;
            if (streamGetChannelMaxQuality(0, x, z, quality) != 0 || quality >= 3) continue;
            const void* data = elevationBlock(x, z);
            TerrainDrawEntry& e = _draw[size_t(before)];
            if (!ElevationSubBlock(data).regular()) continue;
            e.data = data;
            if (drawCells(e)) e.row = -1;
        }
}

bool CLTerrainCtm::requestImages() {
    // The frame asks for at most 200 image blocks. When the blocks need more, the farther ones
    // (the walk adds them last) take images one level coarser, from the first block that found
    // no room and then from ever nearer ones, until the keys fit; what is still over when every
    // level is spent is drawn in the terrain colour.
    int cut = -1;
    for (int pass = 0; pass < 32; ++pass) {
        _imageCount = 0;
        int first = -1;
        for (int i = 0; i < _drawCount; ++i) {
            TerrainDrawEntry& e = _draw[size_t(i)];
            const int shift = e.imageLevel + 7;
            const uint32_t kx = uint32_t(std::lround(float(e.pointX) / _baseResolution - 0.5f) >> shift) & 0xFFFF;
            const uint32_t kz = uint32_t(std::lround(float(e.pointZ) / _baseResolution - 0.5f) >> shift) & 0xFFFF;
            const uint32_t key = kx | kz << 16;
            e.imageRequest = -1;
            // Keys of different levels name different image blocks.
            for (int j = 0; j < _imageCount && e.imageRequest < 0; ++j)
                if (_imageKeys[size_t(j)] == key && _imageRequests[size_t(j)].quality == e.imageLevel) e.imageRequest = j;
            if (e.imageRequest < 0 && _imageCount < kMaxImageRequests) {
                _imageKeys[size_t(_imageCount)] = key;
                BlockRequest& r = _imageRequests[size_t(_imageCount)];
                r = BlockRequest();
                r.x = float(e.pointX), r.z = float(e.pointZ), r.quality = e.imageLevel;
                e.imageRequest = _imageCount++;
            }
            if (e.imageRequest < 0 && first < 0) first = i;
        }
        if (first < 0) break;
        cut = cut < 0 ? first : cut * 3 / 4;
        bool coarsened = false;
        for (int i = cut; i < _drawCount; ++i) {
            TerrainDrawEntry& e = _draw[size_t(i)];
            if (e.imageLevel < _coarsestImage) ++e.imageLevel, ++_stats.coarserImages, coarsened = true;
        }
        // From the first block on with every level spent, a further pass would find the same.
        if (cut == 0 && !coarsened) break;
    }
    for (int i = 0; i < _drawCount; ++i) {
        _stats.untextured += _draw[size_t(i)].imageRequest < 0;
        if (_streamDem) {
            BlockRequest& r = _elevationRequests[size_t(i)];
            r = BlockRequest();
            r.x = float(_draw[size_t(i)].pointX), r.z = float(_draw[size_t(i)].pointZ), r.quality = 0;
        }
    }
    _stats.imageRequests = _imageCount;
    if (_streamDem && streamGetBlocksData(1, _drawCount, _elevationRequests.data(), false) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    if (streamGetBlocksData(0, _imageCount, _imageRequests.data(), false) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    for (int i = 0; i < _drawCount; ++i) {
        const void* data = _streamDem ? _elevationRequests[size_t(i)].block : nullptr;
        _draw[size_t(i)].data = usableData(data);
    }
    return true;
}

void CLTerrainCtm::walkAnchor(CLDeviceCamera& cam, float heading, float roll, float camX, float camZ, float camY,
                              float& ax, float& az, float& dir) {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    const float bs = float(_blockSize);
    float r = std::fmod(roll, 360.0f);
    if (r < 0.0f) r += 360.0f;
    const int quarter = std::clamp(int(r / 90.0f), 0, 3);
    const int* s = _screenRect;
    const int picks[4][4] = {{s[2], s[3], s[0], s[1]}, {s[2], s[1], s[0], s[3]}, {s[0], s[1], s[2], s[3]},
                             {s[0], s[3], s[2], s[1]}};
    const int* q = picks[quarter];
    ax = camX, az = camZ, dir = heading;
    float gx, gy, gz;
    if (!cam.screenToGround(_lowestHeight, float(q[0]), float(q[1]), gx, gy, gz)) return;
    float hx = 0, hz = 0, hy = 0;
    intersectSegment(camX, camZ, camY, gx - wx, gy - wz, gz, &hx, &hz, &hy);
    ax = hx - bs * std::sin(heading * kDegrees);
    az = hz - bs * std::cos(heading * kDegrees);
    if (cam.screenToGround(_lowestHeight, float(q[2]), float(q[3]), gx, gy, gz)) {
        const float dx = gx - wx - ax, dz = gy - wz - az;
        if (dx != 0.0f || dz != 0.0f) dir = std::atan2(dx, dz) / kDegrees;
    }
}

CLTerrainCtm::WalkSteps CLTerrainCtm::walkSteps(float dir) const {
    const float bs = float(_blockSize);
    const float sd = std::sin(dir * kDegrees), cd = std::cos(dir * kDegrees);
    // Diagonal walks step shorter, so their rows still overlap.
    const float h = (std::max(std::fabs(sd), std::fabs(cd)) - 0.707f) * 3.4129696f;
    return WalkSteps{sd, cd, bs * (0.9f + 0.1f * h), (0.4f + 0.3f * h) * bs};
}

void CLTerrainCtm::renderStreamed() {
    _stats = FrameStats();
    _drawCount = _nearCount = 0;
    CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    if (!layer || !layer->camera() || !dev || !_fallback.loaded() || _blockSize <= 0 || !(_baseResolution > 0.0f))
        return;
    CLDeviceCamera& cam = *layer->camera();
    const RenderOptions& o = options();
    float heading = 0, pitch = 0, roll = 0;
    cam.getAngles(heading, pitch, roll);
    const bool steep = pitch > -60.0f && pitch < 30.0f;
    float camX, camZ, camY;
    cameraWorld(camX, camZ, camY);
    const float bs = float(_blockSize);

    float ax = camX, az = camZ, dir = heading;
    walkAnchor(cam, heading, roll, camX, camZ, camY, ax, az, dir);

    const bool noise = o.terrainBlend && _noiseTexture;
    const bool dual = noise && CLDevice::profile.dualTexture == 1;
    if (dual) {
        CLTextureCache::setCurrentTexture(_noiseTexture);
        dev->setTexture(1, _noiseTexture->residentTexture.get());
        dev->setTextureStageState(1, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
        dev->setTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_ADDSIGNED);
        dev->setTextureStageState(1, d3d::D3DTSS_COLORARG2, d3d::D3DTA_CURRENT);
    }
    CLDevice::setZStates(true, true);
    cam.setIdentityWorld();
    CLTextureCache::resetTextureBinding();
    gatherLights();

    const WalkSteps steps = walkSteps(dir);
    const float sd = steps.sd, cd = steps.cd, rowStep = steps.rowStep, lateral = steps.lateral;
    const float far = cam.farDistance();
    // Levels past the database's coarsest images would find none: the coarsest stands in.
    _coarsestImage = 9;
    int coarsest = 9;
    if (streamGetChannelLowestQuality(0, coarsest) == 0) _coarsestImage = std::clamp(coarsest, 3, 9);

    // The 3 x 3 blocks round the camera, without the visibility test, unless it is high up.
    if (layer->heightAboveGround <= kNearBlocksCeiling) {
        int quality = 9;
        const bool cells = _maxImageLevel == 6 &&
                           streamGetChannelMaxQuality(0, float(_cameraBlock[0]), float(_cameraBlock[1]), quality) == 0 &&
                           quality < 3;
        addNearBlocks(o.terrainDetailLevel, cells);
        _nearCount = _drawCount;
        _stats.nearBlocks = _nearCount;
    }

    // The row walk away from the anchor.
    const int meshTop = std::min(o.terrainDetailLevel, _maxMeshLevel);
    const int maxRows = 2 * (_fallback.W() + _fallback.H()) + 8;
    int previousStart = -1, previousLevel = -1;
    for (int row = 0; row < maxRows; ++row) {
        const float px = ax + float(row) * rowStep * sd, pz = az + float(row) * rowStep * cd;
        const float rowHeight = _fallback.heightAt(px, pz);
        const float depth = cam.getViewDepth(px + layer->worldOffset[0], pz + layer->worldOffset[1], rowHeight) + bs;
        if ((0.8f * far < depth && row > 4) || _drawCount > terrain::kWalkLimit) break;
        const int level = terrain::rowMeshLevel(depth, meshTop);
        const bool changed = previousLevel >= 0 && previousLevel != level;
        int quality = 0;
        if (streamGetChannelMaxQuality(0, px, pz, quality) != 0) quality = 0;
        const int qi = std::min({_maxImageLevel, 9 - quality,
                                 std::max(0, truncated((1.0f - depth / (far * _lodFactor)) * 7.0f))});
        const int imageLevel = std::clamp(9 - qi, 3, _coarsestImage);
        const int rowStart = _drawCount;
        terrain::walkRowBlocks(px, pz, sd, cd, lateral, [&](float x, float z) {
            return addBlock(x, z, level, imageLevel, true, rowStart, previousStart);
        });
        for (int i = rowStart; i < _drawCount; ++i) {
            _draw[size_t(i)].distance = depth;
            _draw[size_t(i)].levelChanged = changed;
        }
        const bool added = _drawCount > rowStart;
        previousStart = rowStart;
        previousLevel = level;
        ++_stats.rows;
        // A row before the terrain's edge does not end the walk: looking down from high up the
        // anchor can lie off the terrain.
        const bool off = !(px >= 0.0f && px <= _fallback.width() && pz >= 0.0f && pz < _fallback.height());
        if (!(steep || added || off || row + 1 < 4)) break;
    }

    if (requestImages()) {
        // Blocks the walk added again after the near blocks are drawn once.
        for (int i = _nearCount; i < std::min(_drawCount, 50); ++i) {
            TerrainDrawEntry& e = _draw[size_t(i)];
            for (int n = 0; n < _nearCount; ++n) {
                const TerrainDrawEntry& m = _draw[size_t(n)];
                if (e.data ? e.data == m.data : (m.row == e.row && m.col == e.col)) {
                    e.row = -1;
                    ++_stats.skipped;
                    break;
                }
            }
        }
        _edgesMarked = markEdges();
        for (int i = 0; i < _drawCount; ++i) {
            TerrainDrawEntry& e = _draw[size_t(i)];
            if (e.row < 0) continue;
            d3d::Texture* texture = nullptr;
            if (e.imageRequest >= 0) {
                const BlockRequest& req = _imageRequests[size_t(e.imageRequest)];
                texture = req.texture;
                if (req.texture) e.imageLevel = int16_t(std::clamp(req.quality, 3, 30));
            }
            CLDevice::bindTexture(texture);
            const bool overlay = noise && !dual && e.distance < 4.0f * bs + _fadeDistance;
            drawEntry(e, e.meshLevel, dual, overlay);
            ++_stats.blockDraws;
            if (e.levelChanged && e.data && e.meshLevel < 6 && needsCrackCopy(e)) _crackCopies.push_back({i, texture});
        }
        // The finer copies only close the cracks to the previous row: each is drawn behind its
        // block's first copy, or it would win the depth test over it in bands at low angles (and
        // its noise darken the ground twice); it keeps its noise for where it shows. Drawn after
        // every block, all under the one depth bias, they end as they would right after their
        // blocks (the depth test decides between them and the blocks beyond alike), and the
        // blocks before them go to the device in longer runs of one state.
        if (!_crackCopies.empty()) {
            dev->setRenderState(d3d::D3DRENDERSTATE_ZBIAS, uint32_t(-terrain::kCrackCopyDepthBias));
            for (const auto& [i, texture] : _crackCopies) {
                const TerrainDrawEntry& e = _draw[size_t(i)];
                CLDevice::bindTexture(texture);
                drawEntry(e, e.meshLevel + 1, dual, noise && !dual && e.distance < 4.0f * bs + _fadeDistance);
                ++_stats.secondDraws;
            }
            dev->setRenderState(d3d::D3DRENDERSTATE_ZBIAS, 0);
            _crackCopies.clear();
        }
        if (_edgesMarked)
            for (int i = 0; i < _drawCount; ++i)
                if (_draw[size_t(i)].row >= 0) _edgeLevels[edgeCell(_draw[size_t(i)])] = kNoBlock;
        _edgesMarked = false;
    }
    if (dual) {
        dev->setTexture(1, nullptr);
        dev->setTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
    }
}


size_t CLTerrainCtm::edgeCell(const TerrainDrawEntry& e) const {
    return size_t(e.row) * size_t(_fallback.W() + 2) + size_t(e.col + 1);
}

bool CLTerrainCtm::markEdges() {
    const int w = _fallback.W() + 2, h = _fallback.H() + 2;
    // A grid of one byte a block; a terrain too large for it keeps its cracks.
    if (int64_t(w) * h > (int64_t(1) << 22)) return false;
    if (_edgeLevels.size() != size_t(w) * size_t(h)) _edgeLevels.assign(size_t(w) * size_t(h), kNoBlock);
    for (int i = 0; i < _drawCount; ++i) {
        const TerrainDrawEntry& e = _draw[size_t(i)];
        if (e.row < 0 || e.row > _fallback.H() || e.col < 0 || e.col >= _fallback.W()) continue;
        const int detail = edgeDetail(e.data, e.meshLevel);
        // A block drawn from its four corners has the fallback map's corners a fitted grid has.
        const ElevationSubBlock sub(e.data);
        const bool grid = !(e.meshLevel > 0 && sub.present() && !sub.regular() && sub.irregular());
        _edgeLevels[edgeCell(e)] = uint8_t(detail | (grid ? kFittedGrid : 0));
    }
    return true;
}

bool CLTerrainCtm::needsCrackCopy(const TerrainDrawEntry& e) const {
    if (!_edgesMarked || e.row < 0 || e.row > _fallback.H() || e.col < 0 || e.col >= _fallback.W()) return true;
    const size_t c = edgeCell(e), w = size_t(_fallback.W() + 2);
    if (c < w || c + w >= _edgeLevels.size()) return true;
    for (const size_t at : {c, c - w, c + w, c - 1, c + 1})
        if (_edgeLevels[at] == kNoBlock || !(_edgeLevels[at] & kFittedGrid)) return true;
    return false;
}

void CLTerrainCtm::snapEdges(const TerrainDrawEntry& e, int cells, float* heights, int* source) const {
    if (e.row < 0 || e.row > _fallback.H() || e.col < 0 || e.col >= _fallback.W()) return;
    const size_t c = edgeCell(e), w = size_t(_fallback.W() + 2);
    // The corners are the fallback map's, as every block drawn from its corners has them: where
    // the elevation data differ from the map a pinhole stayed where four blocks meet.
    CLDemFallback::Cell cell;
    cell.row = e.row, cell.col = e.col, cell.originX = e.originX, cell.originZ = e.originZ;
    float corners[4];
    _fallback.corners(cell, corners);
    const int row = cells + 1;
    heights[0] = corners[0], heights[cells] = corners[1];
    heights[cells * row] = corners[2], heights[cells * row + cells] = corners[3];
    // North, south, west, east.
    const size_t around[4] = {c - w, c + w, c - 1, c + 1};
    int detail[4];
    for (int side = 0; side < 4; ++side)
        detail[side] = _edgeLevels[around[side]] == kNoBlock ? -1 : _edgeLevels[around[side]] & ~kFittedGrid;
    fitGridEdges(cells, detail, source);
}

int CLTerrainCtm::buildMesh(const TerrainDrawEntry& e, int meshLevel, float u0, float v0, float S,
                            d3d::PrimitiveType& type, uint32_t& indexCount) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    const float bs = float(_blockSize);
    auto vertex = [&](int i, float xOff, float zOff, float height) {
        d3d::LVertex& v = _vertices[i];
        v.x = float(e.originX) + xOff + wx;
        v.y = height;
        v.z = float(e.originZ) + zOff + wz;
        v.diffuse = _colour;
        v.specular = 0xFF000000u;
        v.u = u0 + xOff / S;
        v.v = v0 - zOff / S;
        DualVertex& d = _dualVertices[i];
        d.x = v.x, d.y = v.y, d.z = v.z;
        d.diffuse = v.diffuse, d.specular = v.specular;
        d.u0 = v.u, d.v0 = v.v;
        d.u1 = 4.0f * xOff / bs, d.v1 = -4.0f * zOff / bs;
    };
    const ElevationSubBlock sub(e.data);
    indexCount = 0;
    if (meshLevel <= 0 || !sub.present() || (!sub.regular() && !sub.irregular())) {
        CLDemFallback::Cell cell;
        cell.row = e.row, cell.col = e.col, cell.originX = e.originX, cell.originZ = e.originZ;
        float k[4];
        _fallback.corners(cell, k);
        vertex(0, 0, 0, k[0]);
        vertex(1, bs, 0, k[1]);
        vertex(2, 0, -bs, k[2]);
        vertex(3, bs, -bs, k[3]);
        type = d3d::D3DPT_TRIANGLESTRIP;
        return 4;
    }
    if (sub.regular()) {
        // Quads of g x g cells split along their north-east to south-west diagonal, as a strip
        // of each quad would split them, drawn as one list.
        const int g = 8 >> (std::min(meshLevel, 6) / 2);
        const int cells = 8 / g;
        float heights[81];
        int source[81];
        int n = 0;
        for (int i = 0; i <= cells; ++i)
            for (int j = 0; j <= cells; ++j, ++n) heights[n] = float(sub.gridHeight(9 * (i * g) + j * g)), source[n] = n;
        // A neighbour drawn coarser has straight edges between fewer vertices: this block's own
        // edge vertices off them left cracks, through which the sky showed at the horizon.
        if (_edgesMarked) snapEdges(e, cells, heights, source);
        for (int k = 0; k < n; ++k) {
            const int from = source[k];
            const int v = 9 * (from / (cells + 1) * g) + from % (cells + 1) * g;
            vertex(k, float(_vertexOffsets[v][0]), float(_vertexOffsets[v][1]), heights[from]);
        }
        indexCount = gridTriangles(cells, _meshIndices);
        type = d3d::D3DPT_TRIANGLELIST;
        return n;
    }
    const int level = std::clamp(meshLevel, 1, 6);
    // The preparation refuses more than 81 vertices and corners past the count; the bounds here
    // keep data that did not pass through it inside the scratch.
    const int n = std::min(sub.vertexCount(level), 81);
    for (int i = 0; i < n; ++i) {
        const int v = sub.vertexNumber(i);
        vertex(i, float(_vertexOffsets[v][0]), float(_vertexOffsets[v][1]), float(sub.vertexHeight(i)));
    }
    if (n == 4) {
        type = d3d::D3DPT_TRIANGLESTRIP;
        return 4;
    }
    if (n == 5) {
        static const uint16_t kFan[6] = {4, 0, 1, 3, 2, 0};
        std::copy(kFan, kFan + 6, _meshIndices);
        indexCount = 6;
        type = d3d::D3DPT_TRIANGLEFAN;
        return 5;
    }
    const int count = std::min(sub.triangleCount(level), 256);
    for (int t = 0; t < count; ++t) {
        const uint8_t* tri = sub.triangle(level, t);
        if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
        for (int k = 0; k < 3; ++k) _meshIndices[indexCount++] = tri[k];
    }
    type = d3d::D3DPT_TRIANGLELIST;
    return indexCount ? n : 0;
}

uint32_t CLTerrainCtm::litColour(float x, float z, float y, uint32_t base) const {
    float c[3] = {float((base >> 16) & 0xFF) / 255.0f, float((base >> 8) & 0xFF) / 255.0f, float(base & 0xFF) / 255.0f};
    for (int k = 0; k < _lightCount; ++k) {
        const TerrainLight& l = _lights[k];
        const float dx = x - l.x, dy = y - l.height, dz = z - l.z;
        const float f = l.range * 80.0f / std::max(dx * dx + dy * dy + dz * dz, 1.0f);
        c[0] += f * l.r, c[1] += f * l.g, c[2] += f * l.b;
    }
    return 0xFF000000u | uint32_t(channelByte(std::min(c[0], 1.0f))) << 16 |
           uint32_t(channelByte(std::min(c[1], 1.0f))) << 8 | channelByte(std::min(c[2], 1.0f));
}

void CLTerrainCtm::lightVertices(const TerrainDrawEntry& e, int n) {
    if (!e.lit) return;
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    for (int i = 0; i < n; ++i) {
        d3d::LVertex& v = _vertices[i];
        v.diffuse = litColour(v.x - wx, v.z - wz, v.y, _colour);
        _dualVertices[i].diffuse = v.diffuse;
    }
}

void CLTerrainCtm::drawEntry(const TerrainDrawEntry& e, int meshLevel, bool dual, bool noise) {
    d3d::Device* dev = CLDevice::device();
    const float S = std::ldexp(float(_blockSize), e.imageLevel - 3);
    const float u0 = frac(float(e.originX) / S);
    const float v0 = frac((float(_fallback.H()) * float(_blockSize) - float(e.originZ)) / S);
    d3d::PrimitiveType type = d3d::D3DPT_TRIANGLESTRIP;
    uint32_t indexCount = 0;
    const int n = buildMesh(e, meshLevel, u0, v0, S, type, indexCount);
    if (n <= 0) return;
    lightVertices(e, n);
    const void* vertices = dual ? static_cast<const void*>(_dualVertices) : static_cast<const void*>(_vertices);
    const uint32_t fvf = dual ? kDualFvf : d3d::D3DFVF_LVERTEX;
    const int32_t r = indexCount ? dev->drawIndexedPrimitive(type, fvf, vertices, uint32_t(n), _meshIndices, indexCount, 0)
                                 : dev->drawPrimitive(type, fvf, vertices, uint32_t(n), 0);
    if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
    CLDevice::primitiveCount += int(indexCount ? indexCount : uint32_t(n));
    if (noise) drawNoiseOverlay(n, type, indexCount);
}

uint8_t CLTerrainCtm::fadeAlpha(float depth) const {
    return uint8_t(std::clamp(255L - std::lround(depth * 255.0f / std::max(_fadeDistance, 1.0f) - 0.5f), 0L, 255L));
}

void CLTerrainCtm::drawNoiseOverlay(int n, d3d::PrimitiveType type, uint32_t indexCount) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const CLDeviceCamera& cam = *layer->camera();
    d3d::Device* dev = CLDevice::device();
    const float near = cam.nearDistance(), far = cam.farDistance();
    // The triangles of the mesh, whatever it was drawn as.
    uint16_t strip[6] = {0, 1, 2, 1, 3, 2};
    const uint16_t* list = _meshIndices;
    uint32_t count = indexCount;
    if (type == d3d::D3DPT_TRIANGLESTRIP) list = strip, count = 6;
    const bool fan = type == d3d::D3DPT_TRIANGLEFAN;
    const uint32_t triangles = fan ? count - 2 : count / 3;
    uint8_t alpha[81];
    for (int i = 0; i < n; ++i) {
        const d3d::LVertex& v = _vertices[i];
        _vertexDepth[i] = cam.getViewDepth(v.x, v.z, v.y);
        alpha[i] = fadeAlpha(_vertexDepth[i]);
    }
    CLTextureCache::setCurrentTexture(_noiseTexture);
    // The noise repeats four times a block: clamped like the image blocks, all but its first
    // quarter took the edge texels and showed as stripes along the blocks.
    textureWrap(true);
    CLDevice::setZStates(true, false);
    // The screen-space copy cannot match the transformed block's depth exactly: it is drawn a
    // hair nearer and passes where equal.
    uint32_t zfunc = d3d::D3DCMP_LESS;
    dev->getRenderState(d3d::D3DRENDERSTATE_ZFUNC, zfunc);
    dev->setRenderState(d3d::D3DRENDERSTATE_ZFUNC, d3d::D3DCMP_LESSEQUAL);
    dev->setRenderState(d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    const float q = far / (far - near);
    // A screen-space copy has no near plane to clip it: the part of a triangle behind it is cut
    // off here, a hair in front of it. Dropping the whole triangle instead left the ground right
    // under a low camera, whose triangles reach behind it, without its detail.
    const float cut = near * 1.001f;
    struct Corner {
        float x, y, z, depth, u, v;
    };
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint16_t idx[3] = {fan ? list[0] : list[3 * t], fan ? list[t + 1] : list[3 * t + 1],
                                 fan ? list[t + 2] : list[3 * t + 2]};
        if (alpha[idx[0]] == 0 && alpha[idx[1]] == 0 && alpha[idx[2]] == 0) continue;
        Corner in[3], out[4];
        for (int k = 0; k < 3; ++k) {
            const d3d::LVertex& v = _vertices[idx[k]];
            in[k] = {v.x, v.y, v.z, _vertexDepth[idx[k]], _dualVertices[idx[k]].u1, _dualVertices[idx[k]].v1};
        }
        // The view depth is affine in the world position, so the cut lies where it interpolates
        // to the cut depth.
        int n = 0;
        for (int k = 0; k < 3; ++k) {
            const Corner& a = in[k];
            const Corner& b = in[(k + 1) % 3];
            if (a.depth >= cut) out[n++] = a;
            if ((a.depth >= cut) != (b.depth >= cut)) {
                const float f = (cut - a.depth) / (b.depth - a.depth);
                out[n++] = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z), cut,
                            a.u + f * (b.u - a.u),  a.v + f * (b.v - a.v)};
            }
        }
        if (n < 3) continue;
        for (int k = 0; k < n; ++k) {
            const Corner& c = out[k];
            const ProjectedPoint p = cam.projectPointWithMargin(0, 0, c.x, c.z, c.y);
            d3d::TLVertex& tl = _noiseVertices[k];
            tl.sx = p.x, tl.sy = p.y;
            tl.sz = std::max(q * (1.0f - near / c.depth) - kOverlayDepthBias, 0.0f);
            tl.rhw = 1.0f / c.depth;
            tl.diffuse = uint32_t(fadeAlpha(c.depth)) << 24 | 0x00FFFFFFu;
            tl.specular = 0xFF000000u;
            tl.u = c.u, tl.v = c.v;
        }
        const int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _noiseVertices, uint32_t(n), 0);
        if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
        CLDevice::primitiveCount += n;
    }
    if (!options().terrainBlend) dev->setRenderState(d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    dev->setRenderState(d3d::D3DRENDERSTATE_ZFUNC, zfunc);
    CLDevice::setZStates(true, true);
    textureWrap(false);
}

bool CLTerrainCtm::drawCells(const TerrainDrawEntry& e) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    if (!ElevationSubBlock(e.data).regular()) {
        drawEntry(e, e.meshLevel, false, false);
        return true;
    }
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    const float cs = float(_blockSize) / 8.0f;
    const bool overlay = options().terrainBlend && _noiseTexture && CLDevice::profile.dualTexture != 1;
    const float top = float(_fallback.H()) * float(_blockSize);
    auto draw = [&](int a, float west, float north, const float* heights, float d) {
        BlockRequest q;
        q.x = west, q.z = north - cs;
        q.quality = (d > 400.0f) + (d > 800.0f) + (d > 2000.0f);
        if (streamGetBlocksData(0, 1, &q, false) != 0) {
            logStreamError(__LINE__);
            return false;
        }
        CLDevice::bindTexture(q.texture);
        const float S = std::ldexp(float(_blockSize), q.quality - 3);
        const float u0 = frac(west / S), v0 = frac((top - north) / S);
        for (int k = 0; k < 4; ++k) {
            d3d::LVertex& lv = _vertices[k];
            const float xo = (k & 1) ? cs : 0.0f, zo = (k & 2) ? -cs : 0.0f;
            lv.x = west + xo + wx, lv.y = heights[k], lv.z = north + zo + wz;
            lv.diffuse = _colour, lv.specular = 0xFF000000u;
            lv.u = u0 + xo / S, lv.v = v0 - zo / S;
            // The detail's coordinates as the block's own mesh has them.
            _dualVertices[k].u1 = 4.0f * (float(_vertexOffsets[a][0]) + xo) / float(_blockSize);
            _dualVertices[k].v1 = -4.0f * (float(_vertexOffsets[a][1]) + zo) / float(_blockSize);
        }
        const int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLESTRIP, d3d::D3DFVF_LVERTEX, _vertices, 4, 0);
        if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
        CLDevice::primitiveCount += 4;
        ++_stats.cellDraws;
        // These cells are the ground nearest the eye, where the images are most enlarged:
        // they carry the detail as the blocks do.
        if (overlay) drawNoiseOverlay(4, d3d::D3DPT_TRIANGLESTRIP, 0);
        return true;
    };
    return forEachVisibleCell(e.data, e.originX, e.originZ, draw);
}
