// The streamed CTM terrain: the streaming library's start and its database list, opening a
// database, pivots and frames, triangle-exact heights, the segment test and the horizon profile.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/StreamApi.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/sys.h"

namespace {
using terrain::kDegrees;
using terrain::options;
using terrain::truncated;

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainCtmStream";

// Pivots of terrains that stream nothing are plain numbers, shared by every CTM terrain so that
// a new terrain's pivots never repeat an old one's.
int gFlatPivots = 0;

// The result is capped at the largest int before narrowing, so a huge memory figure cannot wrap
// negative and fail the low-memory tests in InitStreamEngine.
int systemMemoryMB() {
    // Before the profile is measured the machine is asked directly.
    if (CLDevice::profile.systemMemoryMB > 0) return CLDevice::profile.systemMemoryMB;
    return int(std::min<int64_t>(plat::sys::physicalMemoryMB(), 0x7FFFFFFF));
}

}  // namespace

void CLTerrainCtm::logStreamError(int line) { logError(theErrorLog(), kSource, line, "%s", streamGetLastError()); }

// The cut keeps the trailing separator, so a file name can be appended directly, as
// initHeightMapFallback does. A settings path with no separator gives an empty directory.
std::string CLTerrainCtm::settingsDirectory() const {
    const std::string file = settingsFile();
    const size_t cut = file.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
}

// A nonzero "Cache" setting wins unchecked; without a device or hardware acceleration the answer
// is 0.
int CLTerrainCtm::videoCacheSize() const {
    const std::string ini = settingsFile();
    const int configured = int(plat::ini::getInt("Terrain", "Cache", 0, ini.c_str()));
    if (configured != 0) return configured;
    if (!CLDevice::deviceLoaded) return 0;
    const SystemProfile& p = CLDevice::profile;
    if (!p.hardwareAccelerated) return 0;
    if (p.deviceHasAGP) return 3276800;
    // 27 percent of video memory, rounded down to a multiple of 32768: 8388608 bytes give 2264924,
    // then 69 * 32768 = 2260992. The 64-bit product keeps large memories from overflowing, and
    // both clamp bounds are themselves multiples of 32768.
    const int64_t share = int64_t(p.totalVideoMemory) * 27 / 100 / 32768 * 32768;
    return int(std::clamp<int64_t>(share, 851968, 3276800));
}

// True means the terrain is usable, not that it streams: when streamInit fails, the object turns
// flat and still reports success. False is left for a missing texture format, a refused settings
// directory or an unreadable database list. No database is open afterwards; setCTM does that.
bool CLTerrainCtm::InitStreamEngine() {
    _loaded = false;
    // A second start begins from a fresh library, with the database list read again.
    shutdownStreaming();
    const std::string ini = settingsFile();
    char address[61];
    plat::ini::getString("Terrain", "IPaddress", "NULL", address, sizeof address, ini.c_str());
    // The default is the text "NULL", not a null pointer. Any other text selects a block server,
    // which later switches off elevation streaming and, in openCTM, the library's fallback for
    // channel 0.
    _remote = std::strcmp(address, "NULL") != 0;
    // A negative format index means the device lacks that format; plain 555 is preferred and 1555
    // is second choice.
    const int format = CLTextureLoader::format555 >= 0 ? CLTextureLoader::format555 : CLTextureLoader::format1555;
    if (format < 0) {
        logError(theErrorLog(), kSource, __LINE__, "InitStreamEngine failed: No 555 bit texture format");
        return false;
    }
    _textureDesc = CLTextureLoader::formats[format].surfaceTemplate;
    _textureDesc.formatGiven = true;
    if (streamSetIniPath(settingsDirectory().c_str()) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    // The two limits overlap: with 48 MB elevations are still streamed but the cache is reduced,
    // while with 32 MB or less they are not streamed whatever the setting says.
    const int memory = systemMemoryMB();
    const bool reduceCache = plat::ini::getInt("Terrain", "ReduceCache", 0, ini.c_str()) == 1 || memory < 65;
    _streamDem = plat::ini::getInt("Terrain", "StreamDEM", 1, ini.c_str()) == 1 && memory > 32;
    const bool mipmap = plat::ini::getInt("Terrain", "Mipmap", 1, ini.c_str()) == 1 && CLDevice::deviceLoaded &&
                        CLDevice::profile.mipmaps != 0;
    // Without a display device the library keeps its image blocks as pixels.
    plat::surf::DirectDraw* dd = CLDevice::deviceLoaded ? CLDevice::directDrawObject() : nullptr;
    if (streamInit(dd, dd ? &_textureDesc : nullptr, 0, 0, videoCacheSize(), mipmap, _streamDem, reduceCache, _remote,
                   address) != 0) {
        logError(theErrorLog(), kSource, __LINE__, "init streaming failed:\n%s", streamGetLastError());
        _flat = true;
        return true;
    }
    // Set as soon as the library runs, so that shutdownStreaming still closes it if reading the
    // list below fails. createPivot also tests this flag, so the map pivot has to be made later.
    _streaming = true;
    // The library streams no elevations from a block server.
    if (_remote) _streamDem = false;
    _names.clear();
    bool overflowLogged = false;
    // An empty name ends the list. Names past the limit are still read up to that end, but
    // dropped, with one log entry for the first of them.
    for (;;) {
        std::string name;
        if (streamGetNextCTMName(name) != 0) {
            logStreamError(__LINE__);
            return false;
        }
        if (name.empty()) break;
        if (int(_names.size()) < kMaxDatabases) {
            _names.push_back(name);
        } else if (!overflowLogged) {
            logError(theErrorLog(), kSource, __LINE__, "InitStreamEngine: more than %d CTMs listed, \"%s\" and later ignored",
                     kMaxDatabases, name.c_str());
            overflowLogged = true;
        }
    }
    createMapPivot();
    return true;
}

// Calling this twice is harmless, because the flag is cleared even when the library reports an
// error; the shutdown is then not retried.
void CLTerrainCtm::shutdownStreaming() {
    if (!_streaming) return;
    _loaded = false;
    if (streamShutdown() != 0) logStreamError(__LINE__);
    _streaming = false;
}

void CLTerrainCtm::createMapPivot() { _mapPivot = createPivot(); }

// A block spans 1024 times the base resolution: 8.0 gives 8192, and 32.0 gives 32768, which is
// refused. Refusal leaves the former size and vertex table in place. The source and line arguments
// make the log entry point at the caller.
bool CLTerrainCtm::adoptBlockSize(const char* source, int line) {
    const int blockSize = truncated(_baseResolution * 1024.0f);
    // Offsets inside a block are 16-bit: a block beyond 32 km could not be drawn or measured.
    if (blockSize < 8 || blockSize > 32767) {
        logError(theErrorLog(), source, line, "openCTM failed, block size %d m not supported", blockSize);
        return false;
    }
    _blockSize = blockSize;
    rebuildVertexTable();
    return true;
}

// Must run after each change of _blockSize. The narrowing to 16 bits relies on the limit checked
// in adoptBlockSize.
void CLTerrainCtm::rebuildVertexTable() {
    for (int v = 0; v < 81; ++v) {
        _vertexOffsets[v][0] = int16_t(gridX(v, _blockSize));
        _vertexOffsets[v][1] = int16_t(gridZ(v, _blockSize));
    }
}

// Leaves _loaded alone; setCTM stores the result there. The order matters: the base resolution
// gives the block size, which the fallback height map needs for loading.
bool CLTerrainCtm::openCTM(int index) {
    if (index < 0 || index >= int(_names.size())) {
        logError(theErrorLog(), kSource, __LINE__, "openCTM failed, invalid CTM index %d", index);
        return false;
    }
    // Stored before anything can fail, so the index alone does not prove that a database is open.
    // That is why setCTM tests _loaded with it.
    _ctmIndex = index;
    // The chain stops at the first failing call, so the logged library error belongs to that call.
    if (streamOpenCTM(_names[size_t(index)].c_str()) != 0 || streamEnableFallback(0, !_remote) != 0 ||
        streamGetChannelBaseResolution(0, _baseResolution) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    if (!adoptBlockSize(kSource, __LINE__)) return false;
    if (!initHeightMapFallback(index)) {
        logError(theErrorLog(), kSource, __LINE__, "initHeightMapFallback failed.");
        return false;
    }
    _lowestHeight = _fallback.lowestHeight();
    _highestHeight = _fallback.highestHeight();
    // getHeight finds its cell in the fallback map and then combines it with a streamed block, so
    // both sources must cover the same extent.
    if (_streamDem) {
        int w = 0, h = 0;
        if (streamGetChannelDimensions(1, w, h) != 0) {
            logStreamError(__LINE__);
            return false;
        }
        const int fw = int(_fallback.width()), fh = int(_fallback.height());
        if (fw != w || fh != h) {
            logError(theErrorLog(), kSource, __LINE__, "CTM size error: Fallback = %dx%d, DEM = %dx%d", fw, fh, w, h);
            return false;
        }
    }
    return true;
}

bool CLTerrainCtm::initHeightMapFallback(int index) {
    std::string error;
    // The section number is the position in the library's list: the third name reads section CTM2.
    const std::string section = "CTM" + std::to_string(index);
    if (_fallback.loadFromSettings(settingsDirectory() + "CTM_DB.ini", section, _blockSize, error)) return true;
    logError(theErrorLog(), kSource, __LINE__, "%s", error.c_str());
    return false;
}

// Returns the list index or -1. Names are compared without regard to case, and the first match
// decides. An unlisted name or a failed opening also unloads the previous terrain, whereas a null
// name or flat mode returns before any state changes.
int CLTerrainCtm::setCTM(const char* name) {
    if (_flat || !name) return -1;
    if (_loaded && _ctmIndex >= 0 && _ctmIndex < int(_names.size()) &&
        plat::crt::stricmp(_names[size_t(_ctmIndex)].c_str(), name) == 0) {
        logError(theErrorLog(), kSource, __LINE__, "setCTM: CTM %s already loaded. Nothing to do.", name);
        return _ctmIndex;
    }
    for (size_t i = 0; i < _names.size(); ++i) {
        if (plat::crt::stricmp(_names[i].c_str(), name) != 0) continue;
        _loaded = openCTM(int(i));
        if (_loaded) return int(i);
        logError(theErrorLog(), kSource, __LINE__, "setCTM failed: CTM \"%s\" loading error.", name);
        return -1;
    }
    logError(theErrorLog(), kSource, __LINE__, "setCTM failed: CTM \"%s\" not listed in CTM file", name);
    _loaded = false;
    return -1;
}

// The texture is unbound first so that the device no longer uses a streamed one while the library
// releases them.
bool CLTerrainCtm::releaseDeviceObjects() {
    if (!_loaded) return true;
    CLDevice::bindTexture(nullptr);
    if (streamReleaseTextures() != 0) {
        logStreamError(__LINE__);
        return false;
    }
    return true;
}

bool CLTerrainCtm::restoreDeviceObjects() {
    if (!_loaded) return true;
    // The cache size is worked out again from the present settings and device profile instead of
    // being remembered.
    if (streamSetTextureMemory(videoCacheSize()) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    return true;
}

// Returns -1 if the library refuses. Flat pivots come from a counter and hold no resource, so
// releasePivot has nothing to do for them.
int CLTerrainCtm::createPivot() {
    if (_flat || !_streaming) return gFlatPivots++;
    int id = -1;
    if (streamCreatePivot(id, 0) != 0) {
        logStreamError(__LINE__);
        return -1;
    }
    return id;
}

bool CLTerrainCtm::releasePivot(int pivot) {
    if (_flat || !_streaming) return true;
    if (streamReleasePivot(pivot) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    return true;
}

// Without a loaded terrain this succeeds and does nothing. endFrame makes the same test, so the
// loaded state must not change between the two calls or the library's frames lose their pairing.
bool CLTerrainCtm::beginFrame() {
    if (!_loaded) return true;
    if (streamBeginFrame() != 0) {
        logStreamError(__LINE__);
        return false;
    }
    return true;
}

bool CLTerrainCtm::endFrame() {
    if (!_loaded) return true;
    if (streamEndFrame() != 0) {
        logStreamError(__LINE__);
        return false;
    }
    return true;
}

// Note the order x, z, height: the layer's second axis is the terrain's z. With the camera at
// (5000, 3000, 200) and a world offset of (1000, -500), the result is x 4000, z 3500, y 200.
// Without a layer or camera all three are 0.
void CLTerrainCtm::cameraWorld(float& x, float& z, float& y) const {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    x = z = y = 0.0f;
    if (!layer || !layer->camera()) return;
    float cx, cy, cz;
    layer->camera()->getPosition(cx, cy, cz);
    x = cx - layer->worldOffset[0];
    z = cy - layer->worldOffset[1];
    y = cz;
}

bool CLTerrainCtm::updatePivot(int pivot) {
    if (!_loaded) return false;
    PivotRecord p;
    float y;
    cameraWorld(p.x, p.z, y);
    p.pivotID = pivot;
    p.channelMask = 3;
    if (streamUpdatePivots(&p, 1) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    // Rounds down to the block's corner: with 8192 m blocks, x = 20000 gives 2 * 8192 = 16384. The
    // _loaded test above ensures a nonzero divisor.
    _cameraBlock[0] = truncated(p.x) / _blockSize * _blockSize;
    _cameraBlock[1] = truncated(p.z) / _blockSize * _blockSize;
    return true;
}

bool CLTerrainCtm::getPendingLoad(float* figure) {
    int load = 0;
    if (streamGetPendingLoad(load) != 0) {
        logStreamError(__LINE__);
        return false;
    }
    if (figure) *figure = float(load);
    return true;
}

// False does not mean the outputs are unset: they then hold the flat extent.
bool CLTerrainCtm::getExtent(float* width, float* height) {
    if (_loaded) {
        if (width) *width = _fallback.width();
        if (height) *height = _fallback.height();
        return true;
    }
    if (width) *width = kFlatExtent;
    if (height) *height = kFlatExtent;
    return false;
}

// Null stands for elevations not streamed, a failed request or a damaged block. getHeight passes
// it on together with the fallback corners.
const void* CLTerrainCtm::elevationBlock(float x, float z) {
    if (!_streamDem) return nullptr;
    BlockRequest r;
    r.x = x, r.z = z, r.quality = 0;
    if (streamGetBlocksData(1, 1, &r, false) != 0) {
        logStreamError(__LINE__);
        return nullptr;
    }
    return usableData(r.block);
}

const void* CLTerrainCtm::usableData(const void* data) {
    if (!ElevationSubBlock(data).damaged()) return data;
    // Height queries can meet the same bad block again and again, so damage is logged once per
    // terrain object.
    if (!_damageLogged) {
        logError(theErrorLog(), kSource, __LINE__, "Damaged elevation block used as no data.");
        _damageLogged = true;
    }
    return nullptr;
}

// Always returns true. Where no cell is found, the height is 0 and the normal (0, 0, 1) points
// straight up, height being the third component.
bool CLTerrainCtm::getHeight(float x, float z, float* height, float* na, float* nb, float* nc) {
    float h = 0.0f, n[3] = {0.0f, 0.0f, 1.0f};
    const CLDemFallback::Cell cell = _loaded ? _fallback.cell(truncated(x), truncated(z)) : CLDemFallback::Cell{};
    if (cell.row >= 0) {
        const void* data = elevationBlock(x, z);
        float corners[4];
        _fallback.corners(cell, corners);
        // Positions are passed relative to the cell's origin: x = 8200.5 in a cell starting at
        // 8192 becomes 8.5.
        blockHeight(data, options().terrainDetailLevel, _blockSize, corners, x - float(cell.originX),
                    z - float(cell.originZ), h, n);
    }
    if (height) *height = h;
    if (na) *na = n[0];
    if (nb) *nb = n[1];
    if (nc) *nc = n[2];
    return true;
}

// Walks the segment in equal steps. True means clear, with the end point as output; false means
// blocked, with the ground point found.
bool CLTerrainCtm::intersectSegment(float x0, float z0, float y0, float x1, float z1, float y1, float* hx, float* hz,
                                    float* hy) {
    auto answer = [&](float x, float z, float y, bool clear) {
        if (hx) *hx = x;
        if (hz) *hz = z;
        if (hy) *hy = y;
        return clear;
    };
    _lastSegmentSteps = 0;
    if (!_loaded || !_fallback.loaded()) return answer(x1, z1, y1, true);
    const float w = _fallback.width(), d = _fallback.height();
    auto inside = [&](float x, float z) { return x >= 0 && x <= w && z >= 0 && z < d; };
    // Height changes linearly along the segment, so if both ends lie above the highest ground,
    // everything between does too. Segments with an end outside the map also count as clear, with
    // a step count of 0.
    if (!inside(x0, z0) || !inside(x1, z1) || (y0 > _highestHeight && y1 > _highestHeight))
        return answer(x1, z1, y1, true);
    const double dx = double(x1) - x0, dz = double(z1) - z0, dy = double(y1) - y0;
    // The limit is a squared length, 50000 * 50000. A segment of 50000 is sampled every 250 units,
    // one of 60000 every 60; ground narrower than the spacing can slip between samples.
    const int steps = dx * dx + dz * dz + dy * dy <= 2.5e9 ? 200 : 1000;
    const float sx = float(dx / steps), sz = float(dz / steps), sy = float(dy / steps);
    float x = x0, z = z0, y = y0;
    for (int i = 0; i < steps; ++i) {
        _lastSegmentSteps = i + 1;
        // The fallback map decides each step cheaply; the costlier getHeight runs once, at the
        // hit, so the reported height is the ground's and not the segment's.
        if (!_fallback.above(x, z, y)) {
            float g = 0.0f;
            getHeight(x, z, &g, nullptr, nullptr, nullptr);
            return answer(x, z, g, false);
        }
        x += sx, z += sz, y += sy;
    }
    return answer(x1, z1, y1, true);
}

int CLTerrainCtm::getHorizonProfile(void* strip) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    if (!_loaded || !_fallback.loaded() || !strip || !layer || !layer->camera()) return 0;
    return horizonStrip(strip, 1.6f, false);
}

// The caller must have checked the layer, camera and loaded terrain, as getHorizonProfile does.
// The strip needs room for 2 * n vertices, at most 200.
int CLTerrainCtm::horizonStrip(void* strip, float spread, bool groundHeights) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const CLDeviceCamera& cam = *layer->camera();
    const float far = cam.farDistance();
    // The width of the line at the far distance. With spread 1.6, focal factor 1 and far 40000 it
    // is 64000; blocks of 8192 then give 7 points and a return value of 14.
    const float c = spread / cam.focalFactor() * far;
    const int n = truncated(c / float(_blockSize));
    if (n > 100 || n < 0) return 0;
    float cx, cz, cy;
    cameraWorld(cx, cz, cy);
    // The line is centred three quarters of the way to the far distance, along the camera's
    // horizontal direction.
    const float px = cx + 0.75f * far * cam.forward()[0], pz = cz + 0.75f * far * cam.forward()[1];
    const float h = cam.getHeading() * kDegrees;
    const float ch = std::cos(h), sh = std::sin(h);
    float x = px - c / 2 * ch, z = pz + c / 2 * sh;
    auto* vertices = static_cast<plat::d3d::TLVertex*>(strip);
    for (int i = 0; i < n; ++i) {
        // Stepping comes before sampling, so the first point lies one block in from the line's
        // start.
        x += float(_blockSize) * ch;
        z -= float(_blockSize) * sh;
        float g = 0.0f;
        if (groundHeights) getHeight(x, z, &g, nullptr, nullptr, nullptr);
        else g = _fallback.heightAt(x, z);
        // projectPoint gets layer coordinates, so the offset that cameraWorld subtracted is added
        // back. The point is set 100 units below the sampled ground.
        const ProjectedPoint p = cam.projectPoint(x + layer->worldOffset[0], z + layer->worldOffset[1], g - 100.0f);
        // Only the screen position of the even vertices is written; the odd ones and all other
        // fields keep what the caller put there.
        vertices[2 * i].sx = p.x;
        vertices[2 * i].sy = p.y;
    }
    return 2 * n;
}
