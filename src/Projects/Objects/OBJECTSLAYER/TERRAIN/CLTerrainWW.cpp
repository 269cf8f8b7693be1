/*
 * Supplies ground made of GBlock and LBlock tiles on top of the CTM terrain, reading the tile data
 * through one accessor from either an emulated set or a streamed index. Construction loads the
 * tile scale and textures; initTerrain then tries the emulated set named in the settings before
 * the base class starts. Positions are relative to the GBlock at _originGX, _originGZ: locate
 * turns them into a Place, blockCorners turns that into four corner heights, and blockHeight
 * yields height and normal. Calls into the stream need absolute coordinates, so the origin is
 * added back there.
 */
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/StreamApi.h"
#include "TerrainStream/TileIndex.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/le.h"

namespace {
using terrain::options;
using terrain::truncated;

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainWW";
constexpr const char* kStreamSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainWWStream";

// Rounds down rather than toward zero: with size 2048, -100 gives -1. Plain truncation would give
// 0 and merge the two blocks on either side of the origin.
int floorDiv(float v, float size) { return truncated(std::floor(v / size)); }

}  // namespace

// Indexed by tile type, in the same order as _tileTextures. Several types share a bitmap but keep
// a slot of their own, so reordering the rows would change which type gets which texture and
// colour.
const CLTerrainWW::TileType CLTerrainWW::kTypes[kTileTypes] = {
    {"Ocean.bmp", 0xFF0000FFu}, {"Land.bmp", 0xFFAAB42Du},  {"Urban.bmp", 0xFFDCDCDCu}, {"Vilage.bmp", 0xFFDC14DCu},
    {"Ocean.bmp", 0xFF0000FFu}, {"Road.bmp", 0xFF32463Cu},  {"Road.bmp", 0xFF32463Cu},  {"Road.bmp", 0xFF32463Cu},
    {"Veg1.bmp", 0xFF00FA00u},  {"Veg1.bmp", 0xFF00E600u},  {"Veg1.bmp", 0xFF00D200u},  {"Veg2.bmp", 0xFF00BE00u},
    {"Veg2.bmp", 0xFF00AA00u},  {"Veg2.bmp", 0xFF009600u},  {"Veg1.bmp", 0xFF008200u},  {"Rail.bmp", 0xFF1E0A0Au},
    {"Rail.bmp", 0xFF1E0A0Au},  {"Rail.bmp", 0xFF1E0A0Au},
};

// --- Tile data ----------------------------------------------------------------------------------

const uint8_t* CLTerrainWW::TileSource::heights() const {
    // Emulated data takes precedence when both sources are set, here as in the other accessors.
    // Null means that this GBlock has no heights.
    if (emulated) return emulated->heights.data();
    if (streamed && streamed->base) return streamed->base + streamed->firstSection;
    return nullptr;
}

// An LBlock index out of range, a list too short for it or a missing source all give 0 groups, so
// a loop over the result needs no check of its own.
int CLTerrainWW::TileSource::groupCount(int lblock) const {
    if (lblock < 0 || lblock >= kLBlocksPerSide * kLBlocksPerSide) return 0;
    if (emulated) return lblock < int(emulated->lblocks.size()) ? int(emulated->lblocks[size_t(lblock)].groups.size()) : 0;
    if (streamed) return lblock < int(streamed->cells.size()) ? int(streamed->cells[size_t(lblock)].itemCount) : 0;
    return 0;
}

// False leaves type and count untouched. The count is in vertices, not in coordinates.
bool CLTerrainWW::TileSource::group(int lblock, int g, int& type, int& count) const {
    if (g < 0 || g >= groupCount(lblock)) return false;
    if (emulated) {
        const TileGroup& t = emulated->lblocks[size_t(lblock)].groups[size_t(g)];
        type = t.type, count = t.vertexCount();
        return true;
    }
    const TileIndex::Cell& c = streamed->cells[size_t(lblock)];
    // Items of all cells share one list; a cell holds its first item and the number of them. The
    // result is checked against the list because the cell's own count does not prove that the
    // items exist.
    const size_t item = size_t(c.firstItem) + size_t(g);
    if (item >= streamed->items.size()) return false;
    type = streamed->items[item].kind, count = streamed->items[item].count;
    return true;
}

// Makes no range checks: lblock and g must have passed group(), and v must be below the count it
// returned.
void CLTerrainWW::TileSource::vertex(int lblock, int g, int v, int& x, int& z) const {
    if (emulated) {
        const TileGroup& t = emulated->lblocks[size_t(lblock)].groups[size_t(g)];
        x = t.vertices[size_t(2 * v)], z = t.vertices[size_t(2 * v + 1)];
        return;
    }
    const TileIndex::Item& it = streamed->items[size_t(streamed->cells[size_t(lblock)].firstItem) + size_t(g)];
    // A streamed vertex takes 4 bytes, x then z as little-endian 16-bit values, so vertex 3 starts
    // 12 bytes after the item's offset. The cast to int16_t keeps negative coordinates negative.
    const uint8_t* p = streamed->base + it.offset + 4 * size_t(v);
    x = int16_t(plat::le::get16(p)), z = int16_t(plat::le::get16(p + 2));
}

// --- Construction -------------------------------------------------------------------------------

CLTerrainWW::CLTerrainWW(const std::string& objectsDir) : CLTerrainCtm(objectsDir) {
    for (plat::d3d::LVertex& v : _tileVertices) v.diffuse = 0xFFDCDCDCu, v.specular = 0xFF000000u;
    const std::string ini = settingsFile();
    char text[64];
    plat::ini::getString("Terrain", "TileResolution", "17.0", text, sizeof text, ini.c_str());
    // Text that is no number converts to 0 and so fails the test below, leaving _tileScale at its
    // initial value. The default 17.0 gives 1 / 4352.
    const float resolution = float(plat::crt::atof(text));
    // A resolution that is no number or not above 0 would make the tile textures collapse.
    if (resolution > 0.0f && std::isfinite(resolution)) _tileScale = 1.0f / (resolution * 256.0f);
    else logError(theErrorLog(), kSource, __LINE__, "TileResolution \"%s\" is not a resolution: 17.0 used.", text);
    loadTileTextures();
}

CLTerrainWW::~CLTerrainWW() {
    for (TextureCacheEntry*& t : _tileTextures) {
        CLTextureCache::releaseTexture(t);
        t = nullptr;
    }
}

// Redirects the loader's texture directory, which is shared state, and restores it at the end; an
// early return in between would leave it redirected for other users. The path gets a trailing
// separator if it lacks one.
void CLTerrainWW::loadTileTextures() {
    const std::string ini = settingsFile();
    char path[260];
    plat::ini::getString("Terrain", "TileTexturesPath", "", path, sizeof path, ini.c_str());
    std::string dir = path;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    CLTextureLoader::setTextureDirectory(dir);
    for (int t = 0; t < kTileTypes; ++t) {
        std::string name = kTypes[t].texture;
        CLTextureLoader::loadTexture(name);
        // Success is judged by this lookup after loading, not by the load call. A missing texture
        // leaves a null slot and the remaining types still load.
        _tileTextures[size_t(t)] = CLTextureCache::find(name);
        if (!_tileTextures[size_t(t)])
            logError(theErrorLog(), kSource, __LINE__, "Failed to load tile texture %s.", name.c_str());
    }
    CLTextureLoader::restoreTextureDirectory();
}

// Emulation is settled before the base class initialises. The setting "NULL", also the default,
// means no emulated tiles, and a failed load drops the set and carries on without it.
bool CLTerrainWW::initTerrain() {
    const std::string ini = settingsFile();
    char key[260];
    plat::ini::getString("Terrain", "GBlock", "NULL", key, sizeof key, ini.c_str());
    _emulating = false;
    if (std::strcmp(key, "NULL") != 0) {
        _emu = std::make_unique<CLTerrainWWEmu>();
        setEmulationGeometry();
        if (_emu->loadEmulatedTiles(key)) {
            _emulating = true;
            // Starting values that remain if getOrigin writes nothing.
            int32_t gx = 36, gz = 18;
            theTileGridOrigin.getOrigin(gx, gz);
            _originGX = gx, _originGZ = gz;
            for (int g = 0; g < CLTerrainWWEmu::kTable; ++g) _table[size_t(g)].emulated = _emu->gblock(g);
        } else {
            _emu.reset();
        }
    }
    return CLTerrainCtm::initTerrain();
}

// The vertex table is rebuilt last, once the new block size is in place.
void CLTerrainWW::setEmulationGeometry() {
    _blockSize = kLBlockSize;
    _baseResolution = 8.0f;
    _lowestHeight = 0.0f;
    _highestHeight = 255.0f;
    rebuildVertexTable();
}

void CLTerrainWW::applyDetailSettings() {
    applyTerrainColor();
    for (plat::d3d::LVertex& v : _tileVertices) v.diffuse = _colour;
    RenderOptions& o = options();
    o.terrainRangeLevel = 6;
    o.terrainDetailLevel = std::min(o.terrainDetailLevel, 6);
    const int* vp = CLDevice::viewportRect;
    const float w = float(vp[2] - vp[0]) / 640.0f;
    // Comes to half the viewport width, rounded: a width of 640 gives lround(319.5) = 320. A
    // viewport of 0, 0, 640, 480 therefore grows to -160, -320, 800, 800, by a quarter of its
    // width at the sides and half of it above and below.
    const int g = int(std::lround(w * 320.0f - 0.5f));
    _screenRect[0] = vp[0] - g / 2;
    _screenRect[1] = vp[1] - g;
    _screenRect[2] = vp[2] + g / 2;
    _screenRect[3] = vp[3] + g;
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    // Without a layer or camera the smallest class applies, with the shortest fade distance and
    // lowest mesh level.
    const int sizeClass = layer && layer->camera() ? layer->camera()->screenSizeClass() : 0;
    switch (sizeClass) {
        case 0: _fadeDistance = 500.0f, _lodFactor = 0.8f, _maxMeshLevel = 2; break;
        case 1: _fadeDistance = 500.0f, _lodFactor = 0.8f, _maxMeshLevel = 3; break;
        case 2: _fadeDistance = 1100.0f, _lodFactor = 1.0f, _maxMeshLevel = 5; break;
        case 3: _fadeDistance = 1800.0f, _lodFactor = 1.0f, _maxMeshLevel = 6; break;
        default: _fadeDistance = 2300.0f, _lodFactor = 1.0f, _maxMeshLevel = 6; break;
    }
}

// --- Pivots -------------------------------------------------------------------------------------

int CLTerrainWW::createPivot() {
    // With no database open, numbers come from a local counter, so callers still get distinct ids.
    // -1 reports that the stream refused a pivot.
    if (!_loaded) return _ownPivots++;
    int id = -1;
    if (streamCreatePivot(id, 0) != 0) {
        logError(theErrorLog(), kStreamSource, __LINE__, "%s", streamGetLastError());
        return -1;
    }
    return id;
}

bool CLTerrainWW::releasePivot(int pivot) {
    if (_loaded) streamReleasePivot(pivot);
    return true;
}

// Reports the camera position to the stream, unless emulating, and then records its block. If the
// stream fails, _cameraBlock keeps its previous value.
bool CLTerrainWW::updatePivot(int pivot) {
    if (!_loaded && !_emulating) return false;
    float x, z, y;
    cameraWorld(x, z, y);
    if (!_emulating) {
        PivotRecord p;
        p.pivotID = pivot;
        // Binary 1011: bits 0, 1 and 3 are set, bit 2 is not.
        p.channelMask = 11;
        // Summed in double so that the large GBlock offset does not swallow the camera's small
        // part before the one rounding to float.
        p.x = float(double(_originGX) * kGBlockSize + x);
        p.z = float(double(_originGZ) * kGBlockSize + z);
        if (streamUpdatePivots(&p, 1) != 0) {
            logError(theErrorLog(), kStreamSource, __LINE__, "%s", streamGetLastError());
            return false;
        }
    }
    const float bs = float(_blockSize);
    // South-west corner of the camera's block, in world units: with a block size of 2048, x = -100
    // gives -2048.
    _cameraBlock[0] = floorDiv(x, bs) * _blockSize;
    _cameraBlock[1] = floorDiv(z, bs) * _blockSize;
    return true;
}

bool CLTerrainWW::getExtent(float* width, float* height) {
    if (_emulating) {
        if (width) *width = float(kGBlockSize);
        if (height) *height = float(kGBlockSize);
        return true;
    }
    return CLTerrainCtm::getExtent(width, height);
}

// --- The grid -----------------------------------------------------------------------------------

CLTerrainWW::Place CLTerrainWW::locate(float x, float z, bool log) const {
    // Column, row and block origin are filled in even when the position is off the grid. The
    // GBlock, LBlock and fallback indices are set step by step, so callers have to test the one
    // they use.
    Place p;
    const float bs = float(std::max(_blockSize, 1));
    p.col = floorDiv(x, bs), p.row = floorDiv(z, bs);
    p.originX = p.col * _blockSize, p.originZ = p.row * _blockSize;
    const float gs = float(kGBlockSize);
    const int cx = floorDiv(x, gs), cz = floorDiv(z, gs);
    const int gx = _originGX + cx, gz = _originGZ + cz;
    const int g = gx + CLTerrainWWEmu::kColumns * gz;
    // Column and row are tested separately, since the combined index can look valid: column -1 of
    // row 1 equals the last column of row 0.
    if (gx < 0 || gx >= CLTerrainWWEmu::kColumns || gz < 0 || gz >= CLTerrainWWEmu::kRows) {
        // Said once per index in a row: a height asked every frame off the grid says it once.
        if (log && g != _lastBadIndex[0]) logError(theErrorLog(), kSource, __LINE__, "invalid GBlock index! (%d)", g);
        if (log) _lastBadIndex[0] = g;
        return p;
    }
    p.gblock = g;
    const int o = truncated((x - float(cx) * gs) / float(kLBlockSize));
    const int m = truncated((z - float(cz) * gs) / float(kLBlockSize));
    const int l = o + kLBlocksPerSide * m;
    // Reached through float rounding: for a tiny negative x, cx is -1 and x + gs rounds to gs
    // itself, one LBlock past the end. The GBlock is then withdrawn as well, so the place counts
    // as off the grid.
    if (o < 0 || o >= kLBlocksPerSide || m < 0 || m >= kLBlocksPerSide) {
        if (log && l != _lastBadIndex[1]) logError(theErrorLog(), kSource, __LINE__, "invalid LBlock index! (%d)", l);
        if (log) _lastBadIndex[1] = l;
        p.gblock = -1;
        return p;
    }
    p.lblock = l;
    // The fallback map's grid starts kFallbackLX / kFallbackLZ LBlocks into its first GBlock; the
    // index names the block's north-west sample, rows counted from the north.
    const int fx = gx - kFallbackGX, fz = gz - kFallbackGZ;
    if (_fallback.loaded() && fx >= 0 && fx < _fallbackGX && fz >= 0 && fz < _fallbackGZ) {
        // Column and row in the fallback map, counted from its south-west. With W = 20 and H = 10,
        // c = 3 and r = 0 give (10 - 1 - 0) * 21 + 3 = 192, a row holding W + 1 samples.
        const int c = fx * kLBlocksPerSide + o - kFallbackLX, r = fz * kLBlocksPerSide + m - kFallbackLZ;
        if (c >= 0 && c < _fallback.W() && r >= 0 && r < _fallback.H())
            p.fallback = (_fallback.H() - 1 - r) * (_fallback.W() + 1) + c;
    }
    return p;
}

// Corner order is north-west, north-east, south-west, south-east. The fallback map is preferred;
// the tile heights serve places it does not cover. Index 192 with 21 samples per row splits back
// into row 9, column 3, and row + 1 lies to the south.
bool CLTerrainWW::blockCorners(const Place& p, float corners[4]) const {
    if (p.fallback < 0) return lblockCorners(p, corners);
    const int w = _fallback.W() + 1, row = p.fallback / w, col = p.fallback % w;
    corners[0] = float(_fallback.sample(row, col));
    corners[1] = float(_fallback.sample(row, col + 1));
    corners[2] = float(_fallback.sample(row + 1, col));
    corners[3] = float(_fallback.sample(row + 1, col + 1));
    return true;
}

// Height from the corners alone, without elevation data and without logging bad positions. Unknown
// ground gives 0, which cannot be told from real ground at 0; getHeight reports the difference.
float CLTerrainWW::quickHeight(float x, float z) const {
    const Place p = locate(x, z, false);
    float c[4];
    if (!blockCorners(p, c)) return 0.0f;
    float h = 0.0f, n[3];
    // The z offset is measured from the block's north edge and so is negative inside it: 300 m
    // north of the south edge of a 2048 m block gives -1748.
    blockHeight(nullptr, 0, _blockSize, c, x - float(p.originX), z - float(p.originZ) - float(_blockSize), h, n);
    return h;
}

// An index out of range yields a shared empty source instead of a failure, so callers can go
// straight on to heights() and get null.
const CLTerrainWW::TileSource& CLTerrainWW::tiles(int gblock) const {
    static const TileSource kNone;
    return gblock >= 0 && gblock < CLTerrainWWEmu::kTable ? _table[size_t(gblock)] : kNone;
}

float CLTerrainWW::lblockHeight(const Place& p) const {
    const uint8_t* h = tiles(p.gblock).heights();
    if (!h || p.lblock < 0) return 0.0f;
    const int m = p.lblock / kLBlocksPerSide, o = p.lblock % kLBlocksPerSide;
    return float(h[kLBlocksPerSide * m + o]);
}

bool CLTerrainWW::lblockCorners(const Place& p, float corners[4]) const {
    const uint8_t* h = tiles(p.gblock).heights();
    if (!h || p.lblock < 0) return false;
    const int m = p.lblock / kLBlocksPerSide, o = p.lblock % kLBlocksPerSide;
    // Grid rows count northward with the LBlock rows; the grid holds 129 x 129 bytes, the
    // largest offset read (128 x 127 + 127 + 129) stays inside it.
    const int sw = kLBlocksPerSide * m + o;
    corners[0] = float(h[sw + 128]);
    corners[1] = float(h[sw + 129]);
    corners[2] = float(h[sw]);
    corners[3] = float(h[sw + 1]);
    return true;
}

// --- Queries ------------------------------------------------------------------------------------

bool CLTerrainWW::getHeight(float x, float z, float* height, float* na, float* nb, float* nc) {
    float h = 0.0f, n[3] = {0.0f, 0.0f, 1.0f};
    // With neither a database nor emulation the query succeeds, giving height 0 and an upright
    // normal.
    bool found = !_loaded && !_emulating;
    if (!found) {
        const Place p = locate(float(truncated(x)), float(truncated(z)), true);
        float corners[4];
        const void* data = nullptr;
        // Elevation data exists just for the streamed case and is looked up by absolute position,
        // while the corners use the relative one.
        if (!_emulating && _imageAndDem) data = elevationBlock(float(double(_originGX) * kGBlockSize + x),
                                                                float(double(_originGZ) * kGBlockSize + z));
        const bool haveCorners = blockCorners(p, corners);
        // Either source is enough. Elevation data without corners is evaluated over corners of
        // height 0; with neither, the method returns false, yet the outputs still receive 0 and
        // the upright normal.
        if (haveCorners || data) {
            if (!haveCorners) std::fill(corners, corners + 4, 0.0f);
            const float bs = float(_blockSize);
            blockHeight(data, options().terrainDetailLevel, _blockSize, corners, x - float(p.originX),
                        z - float(p.originZ) - bs, h, n);
            // Tile ground keeps the second normal component as the plane gives it.
            n[1] = -n[1];
            found = true;
        }
    }
    if (height) *height = h;
    if (na) *na = n[0];
    if (nb) *nb = n[1];
    if (nc) *nc = n[2];
    return found;
}

// Hands back the segment's end point as the hit and returns true; the start point is ignored.
// Coordinates come in the order x, z, y.
bool CLTerrainWW::intersectSegment(float, float, float, float x1, float z1, float y1, float* hx, float* hz, float* hy) {
    // The tile ground never stops a segment.
    if (hx) *hx = x1;
    if (hz) *hz = z1;
    if (hy) *hy = y1;
    return true;
}

// Returns 0 without touching the strip while emulating, with no database, or when the strip, the
// layer or its camera is missing.
int CLTerrainWW::getHorizonProfile(void* strip) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    if (_emulating || !_loaded || !strip || !layer || !layer->camera()) return 0;
    return horizonStrip(strip, 1.4f, true);
}
