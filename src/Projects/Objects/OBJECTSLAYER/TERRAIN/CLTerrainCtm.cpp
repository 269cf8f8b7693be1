#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/ini.h"

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainCtmStream";
constexpr const char* kCtmSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainCtm";

// Pivots of terrains that stream nothing are plain numbers, shared by every CTM terrain so that
// a new terrain's pivots never repeat an old one's.
int gFlatPivots = 0;

RenderOptions& options() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

}  // namespace

CLTerrainCtm::CLTerrainCtm(const std::string& objectsDir) : _objectsDir(objectsDir) {
    if (!CLDevice::deviceLoaded) logError(theErrorLog(), kCtmSource, __LINE__, "Device not initialized.");
    std::copy(std::begin(CLDevice::viewportRect), std::end(CLDevice::viewportRect), _screenRect);
    for (plat::d3d::LVertex& v : _vertices) v.diffuse = 0xFFDCDCDC, v.specular = 0xFF000000;
}

CLTerrainCtm::~CLTerrainCtm() {
    CLTextureCache::releaseTexture(_flatTexture);
    CLTextureCache::releaseTexture(_noiseTexture);
}

std::string CLTerrainCtm::settingsFile() const {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    return layer ? layer->settingsFile() : std::string(".\\Tgen.ini");
}

bool CLTerrainCtm::initTerrain() {
    const std::string ini = settingsFile();
    _flat = plat::ini::getInt("Terrain", "Flat", 0, ini.c_str()) == 1;
    InitStreamEngine();
    loadFlatTextures();
    return true;
}

bool CLTerrainCtm::InitStreamEngine() {
    _loaded = false;
    const std::string ini = settingsFile();
    char address[61];
    plat::ini::getString("Terrain", "IPaddress", "NULL", address, sizeof address, ini.c_str());
    _remote = std::strcmp(address, "NULL") != 0;
    if (CLTextureLoader::format555 < 0 && CLTextureLoader::format1555 < 0) {
        logError(theErrorLog(), kSource, __LINE__, "InitStreamEngine failed: No 555 bit texture format");
        return false;
    }
    SystemProfile profile;
    if (!CLDevice::deviceLoaded) profile = SystemProfile{};
    else profile = CLDevice::profile;
    _streamDem = plat::ini::getInt("Terrain", "StreamDEM", 1, ini.c_str()) == 1 && profile.systemMemoryMB > 32;
    // The block-streaming library is not connected to the terrain yet: this is its failure path,
    // which leaves the terrain flat.
    logError(theErrorLog(), kSource, __LINE__, "init streaming failed:\n%s", "streaming library not available");
    _flat = true;
    return true;
}

bool CLTerrainCtm::openCTM(int index) {
    if (index < 0 || index >= int(_names.size())) {
        logError(theErrorLog(), kSource, __LINE__, "openCTM failed, invalid CTM index %d", index);
        return false;
    }
    return false;
}

int CLTerrainCtm::setCTM(const char* name) {
    if (_flat || !name) return -1;
    if (_loaded && _ctmIndex >= 0 && _ctmIndex < int(_names.size()) && strcasecmp(_names[_ctmIndex].c_str(), name) == 0) {
        logError(theErrorLog(), kSource, __LINE__, "setCTM: CTM %s already loaded. Nothing to do.", name);
        return _ctmIndex;
    }
    for (size_t i = 0; i < _names.size(); ++i) {
        if (strcasecmp(_names[i].c_str(), name) != 0) continue;
        _loaded = openCTM(int(i));
        if (_loaded) return int(i);
        logError(theErrorLog(), kSource, __LINE__, "setCTM failed: CTM \"%s\" loading error.", name);
        return -1;
    }
    logError(theErrorLog(), kSource, __LINE__, "setCTM failed: CTM \"%s\" not listed in CTM file", name);
    _loaded = false;
    return -1;
}

bool CLTerrainCtm::releaseDeviceObjects() { return true; }
bool CLTerrainCtm::restoreDeviceObjects() { return true; }

void CLTerrainCtm::applyTerrainColor() {
    const RenderOptions& o = options();
    _colour = o.monochrome ? 0xFF00B400u : o.groundColour;
    _colourR = float((_colour >> 16) & 0xFF) / 255.0f;
    _colourG = float((_colour >> 8) & 0xFF) / 255.0f;
    _colourB = float(_colour & 0xFF) / 255.0f;
    for (plat::d3d::LVertex& v : _vertices) v.diffuse = _colour, v.specular = 0xFF000000;
}

void CLTerrainCtm::applyDetailSettings() {
    applyTerrainColor();
    RenderOptions& o = options();
    o.terrainRangeLevel = std::min(o.terrainRangeLevel, 6);
    o.terrainDetailLevel = std::min(o.terrainDetailLevel, 6);
    _fadeDistance = float(o.terrainRangeLevel) * 900.0f;
    _maxImageLevel = o.terrainRangeLevel > 2 ? 6 : 5;
    const int* vp = CLDevice::viewportRect;
    const float w = float(vp[2] - vp[0]) / 640.0f;
    const int g = int(w * 80.0f);
    _screenRect[0] = vp[0] - g / 2;
    _screenRect[1] = vp[1] - g;
    _screenRect[2] = vp[2] + g / 2;
    _screenRect[3] = vp[3] + int(w * 140.0f);
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const int sizeClass = layer && layer->camera() ? layer->camera()->screenSizeClass() : 0;
    switch (sizeClass) {
        case 0: _fadeDistance = 500.0f, _lodFactor = 0.5f, _maxMeshLevel = 2; break;
        case 1: _fadeDistance = 500.0f, _lodFactor = 0.5f, _maxMeshLevel = 3; break;
        case 2: _lodFactor = 0.9f, _maxMeshLevel = 5; break;
        default: _lodFactor = 0.9f, _maxMeshLevel = 6; break;
    }
}

int CLTerrainCtm::createPivot() {
    // A terrain that streams nothing keeps its pivots as plain numbers.
    if (_flat || !_loaded) return gFlatPivots++;
    return -1;
}

bool CLTerrainCtm::releasePivot(int) { return true; }
bool CLTerrainCtm::beginFrame() { return true; }
bool CLTerrainCtm::endFrame() { return true; }
bool CLTerrainCtm::updatePivot(int) { return false; }

bool CLTerrainCtm::getExtent(float* width, float* height) {
    if (width) *width = kFlatExtent;
    if (height) *height = kFlatExtent;
    return false;
}

bool CLTerrainCtm::getHeight(float, float, float* height, float* na, float* nb, float* nc) {
    if (height) *height = 0.0f;
    if (na) *na = 0.0f;
    if (nb) *nb = 0.0f;
    if (nc) *nc = 1.0f;
    return true;
}

bool CLTerrainCtm::intersectSegment(float, float, float, float x1, float z1, float y1, float* hx, float* hz,
                                    float* hy) {
    if (hx) *hx = x1;
    if (hz) *hz = z1;
    if (hy) *hy = y1;
    return true;
}

int CLTerrainCtm::getHorizonProfile(void*) { return 0; }

void CLTerrainCtm::render() {
    plat::d3d::Device* dev = CLDevice::device();
    if (!dev) return;
    const bool blend = options().terrainBlend != 0;
    if (!blend) dev->setRenderState(plat::d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    if (!_loaded) renderFlat();
    if (!blend) dev->setRenderState(plat::d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
}
