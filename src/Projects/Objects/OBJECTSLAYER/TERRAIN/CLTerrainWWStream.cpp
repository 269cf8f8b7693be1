// The tile terrain's streaming and drawing: the database list and opening, the GBlock table of
// the frame, the blocks in view, their requests and their drawing from tiles or streamed data.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/StreamApi.h"
#include "TerrainStream/TileIndex.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {
using terrain::options;
using terrain::textureWrap;
using terrain::truncated;

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainWWStream";
constexpr float kNearCeiling = 4000.0f;
// The scan around the camera stays within 55 x 55 blocks, below the frame's 3,000 entries.
constexpr int kMaxRing = 27;
constexpr float kHalfLBlock = 2176.0f;

void logLibrary(int line) { logError(theErrorLog(), kSource, line, "%s", streamGetLastError()); }

}  // namespace

bool CLTerrainWW::InitStreamEngine() {
    if (!CLTerrainCtm::InitStreamEngine()) return false;
    if (int(_names.size()) > kMaxTileDatabases) {
        logError(theErrorLog(), kSource, __LINE__, "InitStreamEngine: more than %d tile databases listed, \"%s\" and later ignored",
                 kMaxTileDatabases, _names[kMaxTileDatabases].c_str());
        _names.resize(kMaxTileDatabases);
    }
    // Elevation blocks of tile databases are always streamed.
    _streamDem = _streaming;
    return true;
}

bool CLTerrainWW::openCTM(int index) {
    if (index < 0 || index >= int(_names.size())) {
        logError(theErrorLog(), kSource, __LINE__, "openCTM failed, invalid CTM index %d", index);
        return false;
    }
    _ctmIndex = index;
    if (streamOpenCTM(_names[size_t(index)].c_str()) != 0) {
        logLibrary(__LINE__);
        return false;
    }
    _imageAndDem = streamIsChannelOpen(1) && streamIsChannelOpen(0);
    if (_imageAndDem && streamEnableFallback(0, false) != 0) {
        logLibrary(__LINE__);
        return false;
    }
    if (streamGetChannelBaseResolution(3, _baseResolution) != 0) {
        logLibrary(__LINE__);
        return false;
    }
    const int blockSize = truncated(_baseResolution * 1024.0f);
    if (blockSize < 8 || blockSize > 32767) {
        logError(theErrorLog(), kSource, __LINE__, "openCTM failed, block size %d m not supported", blockSize);
        return false;
    }
    _blockSize = blockSize;
    rebuildVertexTable();
    return true;
}

int CLTerrainWW::setCTM(const char* name) {
    if (_flat || _emulating) return -1;
    const int index = CLTerrainCtm::setCTM(name);
    if (_loaded) {
        for (int g : _tableUsed) _table[size_t(g)] = TileSource();
        _tableUsed.clear();
    }
    return index;
}

bool CLTerrainWW::rebuildGBlockTable() {
    if (_emulating) return true;
    for (int g : _tableUsed) _table[size_t(g)] = TileSource();
    _tableUsed.clear();
    int32_t gx = 36, gz = 18;
    theTileGridOrigin.getOrigin(gx, gz);
    _originGX = gx, _originGZ = gz;
    BlockRequest r[9];
    int ids[9];
    int n = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = gx + dx, z = gz + dz;
            if (x < 0 || x >= CLTerrainWWEmu::kColumns || z < 0 || z >= CLTerrainWWEmu::kRows) continue;
            r[n].x = float((double(x) + 0.5) * kGBlockSize);
            r[n].z = float((double(z) + 0.5) * kGBlockSize);
            r[n].quality = 0;
            ids[n++] = x + CLTerrainWWEmu::kColumns * z;
        }
    if (streamGetBlocksData(3, n, r, false) != 0) {
        logLibrary(__LINE__);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!r[i].block) continue;
        _table[size_t(ids[i])].streamed = static_cast<const TileIndex*>(r[i].block);
        _tableUsed.push_back(ids[i]);
    }
    return true;
}

void CLTerrainWW::render() {
    d3d::Device* dev = CLDevice::device();
    if (!dev) return;
    const bool blend = options().terrainBlend != 0;
    if (!blend) dev->setRenderState(d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    if (!_loaded && !_emulating) {
        renderFlat();
    } else {
        dev->setRenderState(d3d::D3DRENDERSTATE_ALPHAREF, 0);
        renderTiles(false);
        textureWrap(true);
        dev->setRenderState(d3d::D3DRENDERSTATE_ALPHAREF, 8);
    }
    if (!blend) dev->setRenderState(d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
}

void CLTerrainWW::addTileEntry(const Place& p, float distance) {
    if (_entryCount >= kMaxDrawEntries) return;
    TileEntry& e = _entries[size_t(_entryCount++)];
    e = TileEntry();
    e.place = p;
    e.distance = distance;
}

void CLTerrainWW::renderTiles(bool mapMode) {
    _tileStats = TileStats();
    _entryCount = 0;
    CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    if (!layer || !layer->camera() || !dev || _blockSize <= 0) return;
    if (!rebuildGBlockTable()) return;
    CLDeviceCamera& cam = *layer->camera();
    float camX, camZ, camY;
    cameraWorld(camX, camZ, camY);
    const float bs = float(_blockSize);
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    cam.setIdentityWorld();
    CLTextureCache::resetTextureBinding();

    float ground = 0.0f;
    getHeight(camX, camZ, &ground, nullptr, nullptr, nullptr);
    const bool nearBlocks = !mapMode && camY - ground <= kNearCeiling;
    const int camCol = truncated(std::floor(camX / bs)), camRow = truncated(std::floor(camZ / bs));
    const float range = mapMode ? 0.75f * _map.rangeXMeters + bs : cam.farDistance() * _lodFactor;
    const int rings = std::clamp(truncated(std::ceil(range / bs)), 1, kMaxRing);
    auto at = [&](int c, int r) { return locate((float(c) + 0.5f) * bs, (float(r) + 0.5f) * bs, false); };
    if (nearBlocks)
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) addTileEntry(at(camCol + i, camRow + j), 0.0f);
    for (int k = 0; k <= rings; ++k)
        for (int j = -k; j <= k; ++j)
            for (int i = -k; i <= k; ++i) {
                if (std::max(std::abs(i), std::abs(j)) != k) continue;
                if (nearBlocks && k <= 1) continue;
                const Place p = at(camCol + i, camRow + j);
                float corners[4] = {0, 0, 0, 0};
                lblockCorners(p, corners);
                if (!squareVisible(float(p.originX), float(p.originZ) + bs, bs, corners)) continue;
                const float depth = cam.getViewDepth(float(p.originX) + bs / 2 + wx, float(p.originZ) + bs / 2 + wz,
                                                     corners[0]);
                addTileEntry(p, std::max(depth, 0.0f));
            }
    _tileStats.entries = _entryCount;

    if (!mapMode) requestTileData();
    else
        for (int i = 0; i < _entryCount; ++i) _entries[size_t(i)].fromTiles = true;

    for (int i = 0; i < _entryCount; ++i) {
        const TileEntry& e = _entries[size_t(i)];
        if (e.skip) continue;
        if (e.fromTiles) drawTileBlock(e, mapMode);
        else drawStreamedBlock(e);
    }
    CLDevice::setZStates(true, true);
}

void CLTerrainWW::requestTileData() {
    if (_emulating || !_imageAndDem) {
        for (int i = 0; i < _entryCount; ++i) {
            _entries[size_t(i)].imageRequest = kEmptyImageSlot;
            _entries[size_t(i)].fromTiles = true;
        }
        return;
    }
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const float far = layer->camera()->farDistance();
    const double ox = double(_originGX) * kGBlockSize, oz = double(_originGZ) * kGBlockSize;
    // One elevation request per entry (the entries stop at 3,000); images up to 2,000 a frame,
    // the rest wait for a later frame and are drawn from their tiles meanwhile.
    int images = 0;
    const int count = std::min(_entryCount, kMaxTileRequests);
    for (int i = 0; i < count; ++i) {
        TileEntry& e = _entries[size_t(i)];
        const float ax = float(ox + e.place.originX + kHalfLBlock), az = float(oz + e.place.originZ + kHalfLBlock);
        BlockRequest& t = _tileElevationRequests[size_t(i)];
        t = BlockRequest();
        t.x = ax, t.z = az, t.quality = 0;
        if (images >= kMaxTileImageRequests - 1) {
            e.imageRequest = kEmptyImageSlot;
            ++_tileStats.deferredImages;
            continue;
        }
        int quality = 0;
        if (streamGetChannelMaxQuality(0, ax, az, quality) != 0) quality = 0;
        const int qi = std::min({options().terrainRangeLevel, 9 - quality,
                                 std::max(0, truncated(7.0f * (1.0f - e.distance / (far * _lodFactor))))});
        BlockRequest& q = _tileImageRequests[size_t(images)];
        q = BlockRequest();
        q.x = ax, q.z = az, q.quality = std::clamp(9 - qi, 3, 9);
        e.imageRequest = images++;
    }
    _tileStats.tileRequests = count;
    _tileStats.imageRequests = images;
    if (streamGetBlocksData(1, count, _tileElevationRequests.data(), false) != 0 ||
        streamGetBlocksData(0, images, _tileImageRequests.data(), false) != 0) {
        logLibrary(__LINE__);
        _entryCount = 0;
        return;
    }
    for (int i = 0; i < _entryCount; ++i) {
        TileEntry& e = _entries[size_t(i)];
        e.elevation = i < count ? usableData(_tileElevationRequests[size_t(i)].block) : nullptr;
        const bool textured = e.imageRequest != kEmptyImageSlot && _tileImageRequests[size_t(e.imageRequest)].texture;
        e.fromTiles = !e.elevation && !textured;
    }
}

void CLTerrainWW::drawTileBlock(const TileEntry& e, bool mapMode) {
    const TileSource& src = tiles(e.place.gblock);
    const int groups = src.groupCount(e.place.lblock);
    if (groups == 0) return;
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    const RenderOptions& o = options();
    textureWrap(true);
    CLDevice::setZStates(!mapMode, false);
    if (mapMode) CLTextureCache::setCurrentTexture(nullptr);
    const float height = lblockHeight(e.place);
    ++_tileStats.tileBlocks;
    for (int g = 0; g < groups; ++g) {
        int type = 0, n = 0;
        if (!src.group(e.place.lblock, g, type, n)) break;
        // Groups past the bounds are not drawn: their vertices would not fit the scratch.
        if (type < 0 || type >= kTileTypes || n < 3 || n > kMaxTileVertices) {
            ++_tileStats.skippedGroups;
            continue;
        }
        const bool vegetation = type >= 8 && type <= 14;
        const bool line = (type >= 5 && type <= 7) || type >= 15;
        if (mapMode && ((vegetation && !o.specular) || (line && !o.zBuffer))) continue;
        TextureCacheEntry* texture = mapMode ? nullptr : _tileTextures[size_t(type)];
        if (!mapMode) CLTextureCache::setCurrentTexture(texture);
        const uint32_t diffuse = !mapMode && texture ? _colour : kTypes[type].colour;
        for (int v = 0; v < n; ++v) {
            int x = 0, z = 0;
            src.vertex(e.place.lblock, g, v, x, z);
            d3d::LVertex& lv = _tileVertices[size_t(v)];
            lv.x = float(e.place.originX + x) + wx;
            lv.y = height;
            lv.z = float(e.place.originZ + z) + wz;
            lv.diffuse = diffuse;
            lv.specular = 0xFF000000u;
            lv.u = mapMode ? 0.0f : float(x) * _tileScale;
            lv.v = mapMode ? 0.0f : float(z) * _tileScale;
        }
        const bool wire = mapMode && line;
        if (wire) {
            const int32_t r = dev->setRenderState(d3d::D3DRENDERSTATE_FILLMODE, d3d::D3DFILL_WIREFRAME);
            if (r != plat::surf::D3D_OK) {
                logDirect3DError(r, kSource, __LINE__);
                return;
            }
        }
        const uint32_t count = uint32_t(n - n % 3);
        const int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _tileVertices.data(), count, 0);
        if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
        CLDevice::primitiveCount += int(count);
        ++_tileStats.groups;
        if (wire) {
            const int32_t back = dev->setRenderState(d3d::D3DRENDERSTATE_FILLMODE,
                                                     o.wireframe ? d3d::D3DFILL_WIREFRAME : d3d::D3DFILL_SOLID);
            if (back != plat::surf::D3D_OK) {
                logDirect3DError(back, kSource, __LINE__);
                return;
            }
        }
    }
    CLDevice::setZStates(true, true);
}

void CLTerrainWW::drawStreamedBlock(const TileEntry& e) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    const float bs = float(_blockSize);
    d3d::Texture* texture = nullptr;
    int level = 9;
    if (e.imageRequest != kEmptyImageSlot) {
        const BlockRequest& q = _tileImageRequests[size_t(e.imageRequest)];
        texture = q.texture;
        level = std::clamp(q.quality, 3, 30);
    }
    CLDevice::bindTexture(texture);
    CLDevice::setZStates(true, true);
    // Texture coordinates within the image block holding this block; v runs from the north.
    const double S = std::ldexp(double(_blockSize), level - 3);
    const double ax = double(_originGX) * kGBlockSize + e.place.originX;
    const double az = double(_originGZ) * kGBlockSize + e.place.originZ;
    const float u0 = float(ax / S - std::floor(ax / S));
    const float s0 = float(az / S - std::floor(az / S));
    auto vertex = [&](d3d::LVertex& v, float xOff, float southOff, float height) {
        v.x = float(e.place.originX) + xOff + wx;
        v.y = height;
        v.z = float(e.place.originZ) + bs - southOff + wz;
        v.diffuse = _colour;
        v.specular = 0xFF000000u;
        v.u = u0 + xOff / float(S);
        v.v = std::max(0.0f, 1.0f - (s0 + (bs - southOff) / float(S)));
    };
    const ElevationSubBlock sub(e.elevation);
    if (sub.regular()) {
        // The 9 x 9 grid as quads split along their north-east to south-west diagonal.
        uint16_t idx[6 * 64];
        int k = 0;
        for (int v = 0; v < 81; ++v)
            vertex(_tileVertices[size_t(v)], float(_vertexOffsets[v][0]), float(-_vertexOffsets[v][1]),
                   float(sub.gridHeight(v)));
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const uint16_t a = uint16_t(9 * i + j), b = uint16_t(a + 1), c = uint16_t(a + 9), d = uint16_t(a + 10);
                const uint16_t tri[6] = {a, b, c, b, d, c};
                std::copy(tri, tri + 6, idx + k);
                k += 6;
            }
        const int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _tileVertices.data(), 81,
                                                    idx, uint32_t(k), 0);
        if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
        CLDevice::primitiveCount += k;
        return;
    }
    float c[4] = {0, 0, 0, 0};
    lblockCorners(e.place, c);
    // North-west, south-west, north-east, south-east.
    vertex(_tileVertices[0], 0, 0, c[0]);
    vertex(_tileVertices[1], 0, bs, c[2]);
    vertex(_tileVertices[2], bs, 0, c[1]);
    vertex(_tileVertices[3], bs, bs, c[3]);
    static const uint16_t kQuad[6] = {2, 1, 0, 2, 3, 1};
    const int32_t r =
        dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _tileVertices.data(), 4, kQuad, 6, 0);
    if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
    CLDevice::primitiveCount += 6;
}
