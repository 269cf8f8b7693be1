// The tile terrain's streaming and drawing: the database list and opening, the GBlock table of
// the frame, the blocks in view, their requests and their drawing from tiles or streamed data.
#include <algorithm>
#include <cmath>
#include <cstring>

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
#include "platform/ini.h"

namespace d3d = plat::d3d;

namespace {
using terrain::options;
using terrain::textureWrap;
using terrain::truncated;

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainWWStream";
// Metres of camera height over the ground below it, up to which the 3 x 3 blocks round the camera
// are added unconditionally.
constexpr float kNearCeiling = 4000.0f;
// Moves a request from an LBlock's south-west corner to its middle.
constexpr float kHalfLBlock = 2176.0f;
constexpr float kLitReach = 2.0f;  // block sizes
// The 3 x 3 GBlocks of the table are 384 blocks a side.
constexpr int kMaxRows = 2 * (384 + 384) + 8;

// Takes the caller's line, as __LINE__ in here would name this function for each failure.
void logLibrary(int line) { logError(theErrorLog(), kSource, line, "%s", streamGetLastError()); }

}  // namespace

// The base class has to succeed first, because the checks below work on the name list and the
// streaming flag as it leaves them.
bool CLTerrainWW::InitStreamEngine() {
    if (!CLTerrainCtm::InitStreamEngine()) return false;
    if (int(_names.size()) > kMaxTileDatabases) {
        logError(theErrorLog(), kSource, __LINE__, "InitStreamEngine: more than %d tile databases listed, \"%s\" and later ignored",
                 kMaxTileDatabases, _names[kMaxTileDatabases].c_str());
        // Cut after the message, which still reads the first name to be dropped.
        _names.resize(kMaxTileDatabases);
    }
    // Elevation blocks of tile databases are always streamed.
    _streamDem = _streaming;
    if (!_emulating) loadTileFallback();
    return true;
}

// Map and extents are cleared before anything can fail, so after an early return the extents are 0
// and no samples of an earlier map remain.
void CLTerrainWW::loadTileFallback() {
    _fallback.clear();
    _fallbackGX = _fallbackGZ = 0;
    const std::string ini = settingsFile();
    char path[261];
    // The default "NULL" doubles as the mark for a missing setting, which the comparison below
    // relies on.
    plat::ini::getString("Terrain", "DEMFallback", "NULL", path, sizeof path, ini.c_str());
    if (std::strcmp(path, "NULL") == 0) {
        logError(theErrorLog(), kSource, __LINE__, "can't find DEMFallback path");
        return;
    }
    std::string error;
    if (!_fallback.load(path, kLBlockSize, error)) {
        // No map: no block has a fallback sample.
        logError(theErrorLog(), kSource, __LINE__, "%s", error.c_str());
        return;
    }
    _lowestHeight = _fallback.lowestHeight();
    // Rounded up to whole GBlocks, counting the LBlocks that lie before the map's start in its
    // first GBlock. With W() = 100 this is (100 + 1 + 112 - 1 + 127) / 128 = 2 GBlocks along x.
    _fallbackGX = (_fallback.W() + 1 + kFallbackLX - 1 + kLBlocksPerSide - 1) / kLBlocksPerSide;
    _fallbackGZ = (_fallback.H() + 1 + kFallbackLZ - 1 + kLBlocksPerSide - 1) / kLBlocksPerSide;
}

// The library calls here return 0 on success. A failure after the index check leaves _ctmIndex at
// the new index, although the database did not open completely.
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
    // Channel 0 carries images and channel 1 elevation. Both must be open, otherwise
    // requestTileData sends no requests and the blocks are drawn from their tiles.
    _imageAndDem = streamIsChannelOpen(1) && streamIsChannelOpen(0);
    if (_imageAndDem && streamEnableFallback(0, false) != 0) {
        logLibrary(__LINE__);
        return false;
    }
    // Channel 3 is the tile channel, the one rebuildGBlockTable reads its TileIndex data from.
    if (streamGetChannelBaseResolution(3, _baseResolution) != 0) {
        logLibrary(__LINE__);
        return false;
    }
    return adoptBlockSize(kSource, __LINE__);
}

// Flat and emulated terrain have no database to switch, so they answer -1 without reaching the
// base class.
int CLTerrainWW::setCTM(const char* name) {
    if (_flat || _emulating) return -1;
    const int index = CLTerrainCtm::setCTM(name);
    if (_loaded) {
        // These entries point at data streamed from the database that was open before. They are
        // dropped here and filled again by the next rebuildGBlockTable.
        for (int g : _tableUsed) _table[size_t(g)] = TileSource();
        _tableUsed.clear();
    }
    return index;
}

// Runs at the start of each frame's drawing, as it also sets the origin GBlock that later absolute
// positions are built on. Emulated tiles keep their table. Just the entries noted in _tableUsed
// are reset, which spares clearing all 2,592.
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
            // Asks for the GBlock's middle: column 36 gives 36.5 * 557,056 = 20,332,544. At that
            // size a float is exact to 2 m at best, so a point on the edge could round into the
            // neighbour.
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
        // A GBlock without data keeps its empty entry, which tests false as a TileSource.
        if (!r[i].block) continue;
        _table[size_t(ids[i])].streamed = static_cast<const TileIndex*>(r[i].block);
        _tableUsed.push_back(ids[i]);
    }
    return true;
}

// Emulated tiles count as ground to draw even though no database is loaded.
void CLTerrainWW::render() {
    renderGround(_loaded || _emulating, false, [this] { renderTiles(false); });
}

// Returns null when the list is full. The list is reused from frame to frame, so the entry is
// reset first, or it would keep the skip flag and elevation pointer of an earlier block. The
// pointer stays valid while further entries are added, because the vector does not grow.
CLTerrainWW::TileEntry* CLTerrainWW::addTileEntry(const Place& p, float distance) {
    if (_entryCount >= kMaxDrawEntries) return nullptr;
    TileEntry& e = _entries[size_t(_entryCount++)];
    e = TileEntry();
    e.place = p;
    e.distance = distance;
    e.lit = nearLight(float(p.originX), float(p.originZ), kLitReach * float(_blockSize));
    return &e;
}

// Adds the blocks round the camera without a visibility test. With cellByCell, those that have
// finer images are drawn right here and marked skip; their entries stay in the list so that
// renderTiles can still recognise the walk's copies of them.
void CLTerrainWW::addNearTileBlocks(bool cellByCell) {
    const RenderOptions& o = options();
    float camX, camZ, camY;
    cameraWorld(camX, camZ, camY);
    const float bs = float(_blockSize);
    // The floor matters west and south of the origin: camX = -100 must give column -1, where
    // cutting alone would give 0.
    const int col = truncated(std::floor(camX / bs)), row = truncated(std::floor(camZ / bs));
    const double ox = double(_originGX) * kGBlockSize, oz = double(_originGZ) * kGBlockSize;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            // The middle of the block, well inside it.
            const float x = (float(col + i) + 0.5f) * bs, z = (float(row + j) + 0.5f) * bs;
            const Place p = locate(x, z, false);
            if (p.gblock < 0) continue;
            TileEntry* e = addTileEntry(p, 0.0f);
            if (!e) return;
            e->meshLevel = o.terrainDetailLevel;
            e->imageIndex = o.terrainRangeLevel;
            if (!cellByCell) continue;
            // Finer images than a block's own exist here: a regular block is drawn at once, cell
            // by cell, before the frame's requests take the image channel over.
            const float ax = float(ox + x), az = float(oz + z);
            int quality = 9;
            // A lower quality number is a finer image. At 3 an image covers exactly one block, so
            // from 3 upwards cells would gain nothing.
            if (streamGetChannelMaxQuality(0, ax, az, quality) != 0 || quality >= 3) continue;
            const void* data = elevationBlock(ax, az);
            if (!ElevationSubBlock(data).regular()) continue;
            e->elevation = data;
            // When a request failed midway the entry is not skipped, and the whole block is drawn
            // later with the others.
            if (drawTileCells(*e)) e->skip = true;
        }
}

// Works for one point of a walk row. The order runs from cheap to costly: the grid check, then the
// duplicate check, then the corner heights and the visibility test.
bool CLTerrainWW::addWalkBlock(float x, float z, int meshLevel, int imageIndex, int rowStart, int previousStart) {
    const Place p = locate(x, z, false);
    if (p.gblock < 0) return false;
    auto same = [&](int i) { return _entries[size_t(i)].place.col == p.col && _entries[size_t(i)].place.row == p.row; };
    if (terrain::heldByRows(_entryCount, rowStart, previousStart, same)) return true;
    // Without corner heights the zeros stay, and the square is tested at height 0.
    float corners[4] = {0, 0, 0, 0};
    blockCorners(p, corners);
    // The square is given by its north-west corner, hence the block size added to the southern z.
    if (!squareVisible(float(p.originX), float(p.originZ + _blockSize), float(_blockSize), corners)) return false;
    TileEntry* e = addTileEntry(p, 0.0f);
    // A full list still reports the block as in view; the entry limit in walkRows is what ends the
    // walk.
    if (!e) return true;
    e->meshLevel = meshLevel;
    e->imageIndex = imageIndex;
    return true;
}

// Walks rows of blocks away from an anchor point along one direction, and gives each row one mesh
// level, one image detail and one depth. It ends at the far limit, at the entry limit, or at a row
// that adds nothing, with exceptions for the first rows and for some views.
void CLTerrainWW::walkRows(bool mapMode) {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    CLDeviceCamera& cam = *layer->camera();
    const RenderOptions& o = options();
    float heading = 0, pitch = 0, roll = 0;
    cam.getAngles(heading, pitch, roll);
    // With the pitch inside 30 degrees either way, a row that adds nothing does not end the walk.
    const bool steep = pitch > -30.0f && pitch < 30.0f;
    float camX, camZ, camY;
    cameraWorld(camX, camZ, camY);
    const float bs = float(_blockSize);
    // Terrain coordinates need this offset before they go to the camera or the device.
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];

    // The tile ground stops no segment, so the corner's pick itself is the anchor's hit.
    float ax = camX, az = camZ, dir = heading;
    walkAnchor(cam, heading, roll, camX, camZ, camY, ax, az, dir);

    const WalkSteps steps = walkSteps(dir);
    const float sd = steps.sd, cd = steps.cd, rowStep = steps.rowStep, lateral = steps.lateral;
    const float far = cam.farDistance();
    const int meshTop = std::min(o.terrainDetailLevel, _maxMeshLevel);
    const bool ownImages = !mapMode && !_emulating && _imageAndDem;
    const double ox = double(_originGX) * kGBlockSize, oz = double(_originGZ) * kGBlockSize;
    int previousStart = -1, previousLevel = -1;
    for (int row = 0; row < kMaxRows; ++row) {
        const float px = ax + float(row) * rowStep * sd, pz = az + float(row) * rowStep * cd;
        // One block size is added to the depth of the row's middle point. The height comes from
        // quickHeight, which makes no request and so can be called for each row.
        const float depth = cam.getViewDepth(px + wx, pz + wz, quickHeight(px, pz)) + bs;
        // Rows 0 to 4 are exempt from the depth limit but not from the entry limit. With far =
        // 100,000 a later row deeper than 80,000 ends the walk.
        if ((0.8f * far < depth && row > 4) || _entryCount > terrain::kWalkLimit) break;
        const int level = terrain::rowMeshLevel(depth, meshTop);
        // The first row has no predecessor, so previousLevel = -1 keeps it from counting as a
        // change.
        const bool changed = previousLevel >= 0 && previousLevel != level;
        int imageIndex = 9;
        if (ownImages) {
            int quality = 0;
            if (streamGetChannelMaxQuality(0, float(ox + px), float(oz + pz), quality) != 0) quality = 0;
            // The smallest of three limits wins: the setting, the finest image in the database,
            // and a value falling with depth. Where depth is half of far * _lodFactor, the last is
            // 7 * 0.5 cut to 3, which requestTileData turns into quality 9 - 3 = 6.
            imageIndex = std::min({o.terrainRangeLevel, 9 - quality,
                                   std::max(0, truncated(7.0f * (1.0f - depth / (far * _lodFactor))))});
        }
        const int rowStart = _entryCount;
        terrain::walkRowBlocks(px, pz, sd, cd, lateral, [&](float x, float z) {
            return addWalkBlock(x, z, level, imageIndex, rowStart, previousStart);
        });
        // Depth and level change belong to the whole row, so they are filled in once its entries
        // are known.
        for (int i = rowStart; i < _entryCount; ++i) {
            _entries[size_t(i)].distance = depth;
            _entries[size_t(i)].levelChanged = changed;
        }
        const bool added = _entryCount > rowStart;
        previousStart = rowStart;
        previousLevel = level;
        ++_tileStats.rows;
        // A row off the world grid does not end the walk: from high up the anchor can lie there.
        const bool off = locate(px, pz, false).gblock < 0;
        // An empty row can end the walk from the fourth one on.
        if (!(steep || added || off || row + 1 < 4)) break;
    }
}

// Draws one frame in a fixed order: GBlock table, near blocks, row walk, data requests,
// duplicates, edge marks, then the blocks themselves. Each stage reads what the one before left in
// _entries, so they can't be swapped freely.
void CLTerrainWW::renderTiles(bool mapMode) {
    // Cleared before the early returns, so a frame that draws nothing also reports no entries and
    // no counts.
    _tileStats = TileStats();
    _entryCount = _nearCount = 0;
    CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    if (!layer || !layer->camera() || !dev || _blockSize <= 0) return;
    if (!rebuildGBlockTable()) return;
    CLDeviceCamera& cam = *layer->camera();
    const RenderOptions& o = options();
    float camX, camZ, camY;
    cameraWorld(camX, camZ, camY);
    cam.setIdentityWorld();
    CLTextureCache::resetTextureBinding();
    if (mapMode) _lightCount = 0;
    else gatherLights();

    // The 3 x 3 blocks round the camera, without the visibility test, unless it is high up.
    if (!mapMode && camY - quickHeight(camX, camZ) <= kNearCeiling) {
        // 9 means that nothing finer is known; it keeps the cell drawing off when there are no
        // images or the query fails.
        int quality = 9;
        if (!_emulating && _imageAndDem &&
            streamGetChannelMaxQuality(0, float(double(_originGX) * kGBlockSize + camX),
                                       float(double(_originGZ) * kGBlockSize + camZ), quality) != 0)
            quality = 9;
        addNearTileBlocks(o.terrainRangeLevel == 6 && quality < 3);
        // Entries below this index are the near blocks; the duplicate check depends on them
        // standing first.
        _nearCount = _entryCount;
        _tileStats.nearBlocks = _nearCount;
    }
    walkRows(mapMode);
    _tileStats.entries = _entryCount;

    if (!mapMode) requestTileData();
    else
        for (int i = 0; i < _entryCount; ++i) _entries[size_t(i)].fromTiles = true;

    // Blocks the walk added again after the near blocks are drawn once.
    for (int i = _nearCount; i < std::min(_entryCount, 50); ++i) {
        TileEntry& e = _entries[size_t(i)];
        for (int n = 0; n < _nearCount && !e.skip; ++n)
            if (_entries[size_t(n)].place.col == e.place.col && _entries[size_t(n)].place.row == e.place.row) {
                e.skip = true;
                ++_tileStats.skipped;
            }
    }
    // Has to follow the requests and the duplicate check, since the marks depend on skip,
    // fromTiles and elevation being final.
    _tileEdgesMarked = !mapMode && markTileEdges();
    for (int i = 0; i < _entryCount; ++i) {
        const TileEntry& e = _entries[size_t(i)];
        if (e.skip) continue;
        _tileStats.litBlocks += e.lit;
        if (e.fromTiles) {
            drawTileBlock(e, mapMode);
            continue;
        }
        drawStreamedBlock(e, e.meshLevel);
        // The copy uses the next mesh level, so a block at level 6, the finest, gets none.
        if (e.levelChanged && e.elevation && e.meshLevel < 6 && needsTileCrackCopy(e)) {
            // The finer copy closes the cracks to the previous row from behind the first one.
            dev->setRenderState(d3d::D3DRENDERSTATE_ZBIAS, uint32_t(-terrain::kCrackCopyDepthBias));
            drawStreamedBlock(e, e.meshLevel + 1);
            dev->setRenderState(d3d::D3DRENDERSTATE_ZBIAS, 0);
            ++_tileStats.secondDraws;
        }
    }
    // Resets the cells this frame touched. markTileEdges relies on finding the grid empty and does
    // not clear it itself unless its size changes.
    if (_tileEdgesMarked)
        for (int i = 0; i < _entryCount; ++i) {
            const int c = tileEdgeCell(_entries[size_t(i)].place);
            if (c >= 0) _tileEdges[size_t(c)] = kNoTileBlock;
        }
    _tileEdgesMarked = false;
    CLDevice::setZStates(true, true);
}

// Blocks count from the origin GBlock, so columns can be negative. With 4,352 m blocks the reach
// is 128 + 1 = 129 and the side 386, which puts block (0, 0) at 129 * 386 + 129 = 49,923. One step
// north is one row further.
int CLTerrainWW::tileEdgeCell(const Place& p) const {
    // One GBlock and a block of margin on each side of the origin GBlock.
    const int reach = (kGBlockSize + _blockSize - 1) / _blockSize + 1;
    const int c = p.col + reach, r = p.row + reach;
    if (c < 0 || r < 0 || c >= _tileEdgeSide || r >= _tileEdgeSide) return -1;
    return r * _tileEdgeSide + c;
}

// Notes for each block drawn from streamed data how detailed its edges are, so that its neighbours
// can be fitted to it. The reach must be computed as in tileEdgeCell, or blocks land in the wrong
// cells.
bool CLTerrainWW::markTileEdges() {
    if (_blockSize <= 0) return false;
    const int reach = (kGBlockSize + _blockSize - 1) / _blockSize + 1;
    const int side = 2 * reach + (kGBlockSize + _blockSize - 1) / _blockSize;
    // A byte a block; blocks too small for such a grid keep their cracks.
    if (int64_t(side) * side > (int64_t(1) << 22)) return false;
    if (_tileEdgeSide != side) {
        _tileEdgeSide = side;
        _tileEdges.assign(size_t(side) * size_t(side), kNoTileBlock);
    }
    for (int i = 0; i < _entryCount; ++i) {
        const TileEntry& e = _entries[size_t(i)];
        const int c = tileEdgeCell(e.place);
        // Blocks drawn from their tiles lie flat at their LBlock's height: nothing to fit to.
        if (c < 0 || e.skip || e.fromTiles) continue;
        float corners[4];
        // A block drawn from its four corners has the corners a fitted grid takes.
        const ElevationSubBlock sub(e.elevation);
        // An irregular mesh keeps its own vertices and can't be fitted, so it goes without the
        // mark, as does a block without corner heights.
        const bool grid = !(e.meshLevel > 0 && !sub.regular() && sub.irregular()) && blockCorners(e.place, corners);
        // The detail and the fitted mark share the byte; drawStreamedBlock takes the mark off
        // again before it compares details.
        _tileEdges[size_t(c)] = uint8_t(edgeDetail(e.elevation, e.meshLevel) | (grid ? kFittedTileGrid : 0));
    }
    return true;
}

bool CLTerrainWW::needsTileCrackCopy(const TileEntry& e) const {
    const int at = _tileEdgesMarked ? tileEdgeCell(e.place) : -1;
    const int w = _tileEdgeSide;
    // Without marks, outside the grid or in its first or last row, the neighbours can't be looked
    // up, so the copy is drawn as a precaution.
    if (at < w || at + w >= w * w) return true;
    for (const int c : {at, at - w, at + w, at - 1, at + 1})
        if (_tileEdges[size_t(c)] == kNoTileBlock || !(_tileEdges[size_t(c)] & kFittedTileGrid)) return true;
    return false;
}

// Fills two request lists in step with the entries, sends each as one batch, and then decides for
// each entry whether it is drawn from streamed data or from its tiles.
void CLTerrainWW::requestTileData() {
    if (_emulating || !_imageAndDem) {
        for (int i = 0; i < _entryCount; ++i) {
            _entries[size_t(i)].imageRequest = kEmptyImageSlot;
            _entries[size_t(i)].fromTiles = true;
        }
        return;
    }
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
        // The last slot, 1999, stands for "no image" and must stay unused, so images take slots 0
        // to 1998. The elevation request of a deferred entry is already in place.
        if (images >= kMaxTileImageRequests - 1) {
            e.imageRequest = kEmptyImageSlot;
            ++_tileStats.deferredImages;
            continue;
        }
        BlockRequest& q = _tileImageRequests[size_t(images)];
        q = BlockRequest();
        // Index 6 becomes quality 3 and index 0 quality 9. Index 9 would give 0 and is held at 3,
        // where an image covers one block.
        q.x = ax, q.z = az, q.quality = std::clamp(9 - e.imageIndex, 3, 9);
        e.imageRequest = images++;
    }
    _tileStats.tileRequests = count;
    _tileStats.imageRequests = images;
    if (streamGetBlocksData(1, count, _tileElevationRequests.data(), false) != 0 ||
        streamGetBlocksData(0, images, _tileImageRequests.data(), false) != 0) {
        logLibrary(__LINE__);
        // The results can't be relied on after a failed batch, so the frame's remaining blocks are
        // dropped.
        _entryCount = 0;
        return;
    }
    for (int i = 0; i < _entryCount; ++i) {
        TileEntry& e = _entries[size_t(i)];
        e.elevation = i < count ? usableData(_tileElevationRequests[size_t(i)].block) : nullptr;
        const bool textured = e.imageRequest != kEmptyImageSlot && _tileImageRequests[size_t(e.imageRequest)].texture;
        // Either elevation or a texture is enough for drawStreamedBlock; an entry with neither
        // falls back to its tiles.
        e.fromTiles = !e.elevation && !textured;
    }
}

// Draws the LBlock's groups as flat polygons, all at one height and in stored order, so the second
// z state is off meanwhile and turned on again at the end.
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
        // On the map the specular option switches types 8 to 14, and the zBuffer option types 5 to
        // 7 and 15 to 17.
        if (mapMode && ((vegetation && !o.specular) || (line && !o.zBuffer))) continue;
        TextureCacheEntry* texture = mapMode ? nullptr : _tileTextures[size_t(type)];
        if (!mapMode) CLTextureCache::setCurrentTexture(texture);
        // A textured group takes the general ground colour; without a texture the type's own
        // colour is what tells it apart.
        const uint32_t diffuse = !mapMode && texture ? _colour : kTypes[type].colour;
        const bool lit = e.lit && !mapMode;
        for (int v = 0; v < n; ++v) {
            int x = 0, z = 0;
            src.vertex(e.place.lblock, g, v, x, z);
            d3d::LVertex& lv = _tileVertices[size_t(v)];
            lv.x = float(e.place.originX + x) + wx;
            lv.y = height;
            lv.z = float(e.place.originZ + z) + wz;
            // Lights are compared in terrain coordinates, so the world offset is left out here.
            lv.diffuse = lit ? litColour(float(e.place.originX + x), float(e.place.originZ + z), height, diffuse) : diffuse;
            lv.specular = 0xFF000000u;
            // With the initial scale of 1 / 4352 the texture repeats once an LBlock: x = 2,176
            // gives u = 0.5.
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
        // Vertices beyond the last whole triangle are left out: 8 vertices draw 6.
        const uint32_t count = uint32_t(n - n % 3);
        const int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _tileVertices.data(), count, 0);
        if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
        CLDevice::primitiveCount += int(count);
        ++_tileStats.groups;
        if (wire) {
            // Restored before the next group, which may need filled polygons; with the wireframe
            // option set, that mode is the normal one.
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

// Builds the block in one of three shapes: a regular grid fitted to its neighbours, an irregular
// mesh, or a quad from four corner heights. They share the vertex scratch and one draw call. Mesh
// level 0 takes the quad even when elevation data are there.
void CLTerrainWW::drawStreamedBlock(const TileEntry& e, int meshLevel) {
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
    // Texture coordinates within the image block holding this block; v runs from the north.
    const double S = std::ldexp(double(_blockSize), level - 3);
    const double ax = double(_originGX) * kGBlockSize + e.place.originX;
    const double az = double(_originGZ) * kGBlockSize + e.place.originZ;
    const float u0 = float(ax / S - std::floor(ax / S));
    const float s0 = float(az / S - std::floor(az / S));
    int n = 0;
    // Offsets count from the north-west corner, east and south. Each call appends one vertex, so
    // the order of calls sets the numbers the index lists use.
    auto vertex = [&](float xOff, float southOff, float height) {
        d3d::LVertex& v = _tileVertices[size_t(n++)];
        const float x = float(e.place.originX) + xOff, z = float(e.place.originZ) + bs - southOff;
        v.x = x + wx;
        v.y = height;
        v.z = z + wz;
        v.diffuse = e.lit ? litColour(x, z, height, _colour) : _colour;
        v.specular = 0xFF000000u;
        v.u = u0 + xOff / float(S);
        // For an image of exactly one block this gives 0 at the north edge and 1 at the south
        // edge; the lower bound catches rounding below 0.
        v.v = std::max(0.0f, 1.0f - (s0 + (bs - southOff) / float(S)));
    };
    auto grid = [&](int v, float height) { vertex(float(_vertexOffsets[v][0]), float(-_vertexOffsets[v][1]), height); };
    // Expects north-west, south-west, north-east, south-east, and splits the quad from north-east
    // to south-west like the grid cells.
    static const uint16_t kQuad[6] = {2, 1, 0, 2, 3, 1};
    static const uint16_t kFan[6] = {4, 0, 1, 3, 2, 0};
    const uint16_t* indices = kQuad;
    uint32_t count = 6;
    d3d::PrimitiveType type = d3d::D3DPT_TRIANGLELIST;
    const ElevationSubBlock sub(e.elevation);
    if (meshLevel > 0 && sub.regular()) {
        // Quads of g x g cells split along their north-east to south-west diagonal.
        const int g = 8 >> (std::min(meshLevel, 6) / 2), cells = 8 / g;
        int source[81];
        // Each vertex starts as its own source; fitGridEdges may then point edge vertices at
        // others.
        for (int k = 0; k < (cells + 1) * (cells + 1); ++k) source[k] = k;
        // Neighbours drawn coarser have straight edges between fewer vertices: this block's
        // edge fits onto them, or the sky shows through the cracks.
        const int at = _tileEdgesMarked ? tileEdgeCell(e.place) : -1;
        if (at >= 0) {
            const int w = _tileEdgeSide;
            const int around[4] = {at + w, at - w, at - 1, at + 1};  // north, south, west, east
            int detail[4];
            for (int side = 0; side < 4; ++side) {
                const bool inside = around[side] >= 0 && around[side] < w * w;
                // -1 tells fitGridEdges that there is no marked neighbour on that side.
                detail[side] = inside && _tileEdges[size_t(around[side])] != kNoTileBlock
                                   ? _tileEdges[size_t(around[side])] & ~kFittedTileGrid
                                   : -1;
            }
            fitGridEdges(cells, detail, source);
        }
        // The corners are those of the blocks drawn from their corners, where there are any.
        float corners[4];
        const bool ownCorners = at >= 0 && blockCorners(e.place, corners);
        const int last = (cells + 1) * (cells + 1) - 1;
        for (int k = 0; k <= last; ++k) {
            // Converts to the 9 x 9 numbering. With 4 cells, g is 2 and vertex 7 is row 1, column
            // 2, so v = 9 * 2 + 4 = 22. Place and height both come from the source vertex, so a
            // redirected vertex moves onto it.
            const int from = source[k], v = 9 * (from / (cells + 1) * g) + from % (cells + 1) * g;
            float h = float(sub.gridHeight(v));
            if (ownCorners && (from == 0 || from == cells || from == last - cells || from == last))
                h = corners[from == 0 ? 0 : from == cells ? 1 : from == last ? 3 : 2];
            grid(v, h);
        }
        count = gridTriangles(cells, _tileIndices);
        indices = _tileIndices;
    } else if (meshLevel > 0 && sub.irregular()) {
        const int lv = std::clamp(meshLevel, 1, 6);
        // The preparation refuses more than 81 vertices; the bound keeps other data in the scratch.
        const int vn = std::min(sub.vertexCount(lv), 81);
        for (int i = 0; i < vn; ++i) grid(sub.vertexNumber(i), float(sub.vertexHeight(i)));
        // Five vertices are drawn as a fan around number 4, and four as the plain quad set above;
        // other counts use the block's own triangle list.
        if (vn == 5) {
            indices = kFan, type = d3d::D3DPT_TRIANGLEFAN;
        } else if (vn != 4) {
            count = 0;
            const int triangles = std::min(sub.triangleCount(lv), 256);
            for (int t = 0; t < triangles; ++t) {
                const uint8_t* tri = sub.triangle(lv, t);
                // An index past the vertices just written would pick up leftovers of an earlier
                // block in the scratch.
                if (tri[0] >= vn || tri[1] >= vn || tri[2] >= vn) continue;
                for (int k = 0; k < 3; ++k) _tileIndices[count++] = tri[k];
            }
            indices = _tileIndices;
        }
        if (vn < 3 || count == 0) return;
    } else {
        // The four corners, from the fallback map or the GBlock's heights: north-west,
        // south-west, north-east, south-east. Without either the block is not drawn.
        float c[4];
        if (!blockCorners(e.place, c)) return;
        vertex(0, 0, c[0]);
        // The south-west corner is c[2] but the second vertex, because the quad's order runs down
        // each side.
        vertex(0, bs, c[2]);
        vertex(bs, 0, c[1]);
        vertex(bs, bs, c[3]);
    }
    CLDevice::bindTexture(texture);
    CLDevice::setZStates(true, true);
    const int32_t r = dev->drawIndexedPrimitive(type, d3d::D3DFVF_LVERTEX, _tileVertices.data(), uint32_t(n), indices,
                                                count, 0);
    if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
    CLDevice::primitiveCount += int(count);
    ++_tileStats.streamedDraws;
}

// Draws the block as up to 8 x 8 cells, 544 m each for a 4,352 m block, and requests an image for
// each visible one on the spot. The vertex scratch is refilled for each cell.
bool CLTerrainWW::drawTileCells(const TileEntry& e) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    if (!ElevationSubBlock(e.elevation).regular()) return false;
    const float wx = layer->worldOffset[0], wz = layer->worldOffset[1];
    const float cs = float(_blockSize) / 8.0f;
    const double ox = double(_originGX) * kGBlockSize, oz = double(_originGZ) * kGBlockSize;
    CLDevice::setZStates(true, true);
    auto draw = [&](int, float west, float north, const float* heights, float d) {
        BlockRequest q;
        // The cell is given by its north-west corner, while images are addressed from the south,
        // hence the cell size taken off.
        q.x = float(ox + west), q.z = float(oz + north - cs);
        // Each threshold passed adds one step: d = 4,000 gives quality 2, and beyond 8,000 it is
        // 3, the block's own detail.
        q.quality = (d > 1600.0f) + (d > 3200.0f) + (d > 8000.0f);
        if (streamGetBlocksData(0, 1, &q, false) != 0) {
            logLibrary(__LINE__);
            return false;
        }
        CLDevice::bindTexture(q.texture);
        // The cell within the finer image block; v counts from its north edge.
        const double S = std::ldexp(double(_blockSize), std::clamp(q.quality, 0, 30) - 3);
        const double cx = ox + west, cz = oz + north - cs;
        const float u0 = float(cx / S - std::floor(cx / S)), s0 = float(cz / S - std::floor(cz / S));
        for (int k = 0; k < 4; ++k) {
            d3d::LVertex& lv = _tileVertices[size_t(k)];
            // Bit 0 of k goes east and bit 1 south, the order a strip of two triangles needs.
            const float xo = (k & 1) ? cs : 0.0f, so = (k & 2) ? cs : 0.0f;
            lv.x = west + xo + wx, lv.y = heights[k], lv.z = north - so + wz;
            lv.diffuse = e.lit ? litColour(west + xo, north - so, heights[k], _colour) : _colour;
            lv.specular = 0xFF000000u;
            lv.u = u0 + xo / float(S);
            lv.v = std::max(0.0f, 1.0f - (s0 + (cs - so) / float(S)));
        }
        const int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLESTRIP, d3d::D3DFVF_LVERTEX, _tileVertices.data(), 4, 0);
        // A failed draw is logged and the cells go on; a failed image request is what makes this
        // callback return false.
        if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
        CLDevice::primitiveCount += 4;
        ++_tileStats.cellDraws;
        return true;
    };
    // The result decides in addNearTileBlocks whether the block counts as done or is drawn again
    // whole.
    return forEachVisibleCell(e.elevation, e.place.originX, e.place.originZ + _blockSize, draw);
}
