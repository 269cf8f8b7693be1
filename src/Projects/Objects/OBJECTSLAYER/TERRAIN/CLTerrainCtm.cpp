/*
 * Sets up the streamed terrain and turns the render options into the values its drawing works
 * with. Initialisation reads the settings file, starts streaming and loads the flat textures. The
 * detail settings apply the ground colour first, then derive fade distance, level limits and the
 * enlarged screen rectangle that the visibility test and row walk use.
 */
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"

#include <algorithm>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/ini.h"

namespace {
using terrain::options;

constexpr const char* kCtmSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainCtm";

}  // namespace

CLTerrainCtm::CLTerrainCtm(const std::string& objectsDir) : _objectsDir(objectsDir) {
    // Only logged: construction goes on with whatever viewport rectangle is set.
    if (!CLDevice::deviceLoaded) logError(theErrorLog(), kCtmSource, __LINE__, "Device not initialized.");
    std::copy(std::begin(CLDevice::viewportRect), std::end(CLDevice::viewportRect), _screenRect);
    for (plat::d3d::LVertex& v : _vertices) v.diffuse = 0xFFDCDCDC, v.specular = 0xFF000000;
}

CLTerrainCtm::~CLTerrainCtm() {
    CLTextureCache::releaseTexture(_flatTexture);
    CLTextureCache::releaseTexture(_noiseTexture);
    shutdownStreaming();
}

std::string CLTerrainCtm::settingsFile() const {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    return layer ? layer->settingsFile() : std::string(".\\Tgen.ini");
}

bool CLTerrainCtm::initTerrain() {
    const std::string ini = settingsFile();
    _flat = plat::ini::getInt("Terrain", "Flat", 0, ini.c_str()) == 1;
    // The result is not checked, since the flat terrain can still be drawn without streaming.
    InitStreamEngine();
    loadFlatTextures();
    return true;
}

void CLTerrainCtm::applyTerrainColor() {
    const RenderOptions& o = options();
    // Monochrome keeps green alone: 0xB4 is 180, so _colourG becomes about 0.71 and the other two
    // 0.
    _colour = o.monochrome ? 0xFF00B400u : o.groundColour;
    _colourR = float((_colour >> 16) & 0xFF) / 255.0f;
    _colourG = float((_colour >> 8) & 0xFF) / 255.0f;
    _colourB = float(_colour & 0xFF) / 255.0f;
    for (plat::d3d::LVertex& v : _vertices) v.diffuse = _colour, v.specular = 0xFF000000;
}

void CLTerrainCtm::applyDetailSettings() {
    applyTerrainColor();
    RenderOptions& o = options();
    // The caps are written back to the shared options, so other readers see them too.
    o.terrainRangeLevel = std::min(o.terrainRangeLevel, 6);
    o.terrainDetailLevel = std::min(o.terrainDetailLevel, 6);
    _fadeDistance = float(o.terrainRangeLevel) * 900.0f;
    _maxImageLevel = o.terrainRangeLevel > 2 ? 6 : 5;
    const int* vp = CLDevice::viewportRect;
    const float w = float(vp[2] - vp[0]) / 640.0f;
    // The margins scale with a 640-pixel-wide view. At 1280 pixels w is 2 and g 160: 80 more
    // pixels at each side, 160 above and 280 below.
    const int g = int(w * 80.0f);
    _screenRect[0] = vp[0] - g / 2;
    _screenRect[1] = vp[1] - g;
    _screenRect[2] = vp[2] + g / 2;
    _screenRect[3] = vp[3] + int(w * 140.0f);
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const int sizeClass = layer && layer->camera() ? layer->camera()->screenSizeClass() : 0;
    // Must follow the fade distance above, because classes 0 and 1 replace it with 500 whatever
    // the range level. No layer or no camera counts as class 0.
    switch (sizeClass) {
        case 0: _fadeDistance = 500.0f, _lodFactor = 0.5f, _maxMeshLevel = 2; break;
        case 1: _fadeDistance = 500.0f, _lodFactor = 0.5f, _maxMeshLevel = 3; break;
        case 2: _lodFactor = 0.9f, _maxMeshLevel = 5; break;
        default: _lodFactor = 0.9f, _maxMeshLevel = 6; break;
    }
}
