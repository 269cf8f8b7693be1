#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"

#include <cmath>
#include <strings.h>

#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLColorSet.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/ini.h"
#include "platform/time.h"

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/ObjectsLayer";
constexpr float kPi = 3.14159265358979f;
CLObjectsLayer* gCurrent = nullptr;

uint32_t argb(float c, const uint8_t t[3]) {
    return 0xFF000000u | (uint32_t(uint8_t(c * t[0])) << 16) | (uint32_t(uint8_t(c * t[1])) << 8) |
           uint32_t(uint8_t(c * t[2]));
}

// There is no tile terrain yet: a tile name gets no terrain.
std::unique_ptr<CLTerrain> makeTerrain(bool tile, const std::string& objectsDir) {
    if (tile) return nullptr;
    return std::make_unique<CLTerrainCtm>(objectsDir);
}

CLObjectsLayer::TerrainFactory& factory() {
    static CLObjectsLayer::TerrainFactory f = makeTerrain;
    return f;
}

std::string readString(const char* section, const char* key, const char* def, const std::string& file) {
    char buf[260];
    plat::ini::getString(section, key, def, buf, sizeof buf, file.c_str());
    return buf;
}

}  // namespace

void CLObjectsLayer::setTerrainFactory(TerrainFactory f) {
    if (f) factory() = std::move(f);
    else factory() = makeTerrain;
}

CLObjectsLayer* CLObjectsLayer::current() { return gCurrent; }

CLObjectsLayer::CLObjectsLayer() = default;
CLObjectsLayer::~CLObjectsLayer() { close(); }

bool CLObjectsLayer::checkInitialised() const {
    if (_initialised) return true;
    logError(theErrorLog(), kSource, __LINE__, "ObjectsLayer not initialized.");
    return false;
}

bool CLObjectsLayer::init(std::shared_ptr<plat::surf::DirectDraw> dd, std::shared_ptr<plat::surf::Surface> backBuffer,
                          const std::string& settingsFile, bool addInCard) {
    if (_initialised) return false;
    _settingsFile = settingsFile;
    _objectsDir = readString("Render", "3DObjectsDir", "NULL", _settingsFile);
    _device = std::make_unique<CLDevice>(&theRenderOptions);
    _device->setSettingsFile(_settingsFile);
    const int emulation = int(plat::ini::getInt("Render", "EnableEmulation", 0, _settingsFile.c_str()));
    if (!_device->chooseDevice(dd, backBuffer, emulation, addInCard) || !_device->createDevice(backBuffer)) {
        logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
        _device.reset();
        return false;
    }
    if (_objectsDir.empty() || _objectsDir.back() != '\\') _objectsDir += '\\';
    _colorSet = std::make_unique<CLColorSet>("Tgen.TCS");
    _clumps = std::make_unique<CLClumps>(_objectsDir);
    _textureLoader = std::make_unique<CLTextureLoader>(_objectsDir);
    _terrain = factory()(false, _objectsDir);
    _terrainIsTile = false;
    _camera = std::make_unique<CLDeviceCamera>();
    _clumps->setCamera(_camera.get());
    _ctmIndex = int(plat::ini::getInt("Terrain", "CTMIndex", 0, _settingsFile.c_str()));
    _initialised = true;
    gCurrent = this;
    setFov(40.0f);
    _camera->setCameraPose(0, 0, 0, 0, 0, 0);
    _device->setTime(plat::time::tickMs());
    return true;
}

void CLObjectsLayer::loadResources(const std::string& settingsFile) {
    if (plat::ini::getInt("Render", "LoadAnimations", 1, settingsFile.c_str()) == 0) return;
    // The sprite animations are not part of this layer yet; the dome model is.
    if (_clumps && _clumps->isInitialised()) {
        int nodes = 0;
        _dome = _clumps->create3DFrame(nullptr, "UL_dome.P3D", &nodes, nullptr, 0, nullptr, nullptr, 0, 1.0f, false);
    }
}

bool CLObjectsLayer::finishDeviceSetup(plat::surf::Surface* primary) {
    if (!checkInitialised()) return false;
    const RenderOptions& o = theRenderOptions;
    _device->setFog(true, 3, o.fogColour, o.fogEndDivisor, 100.0f, 50000.0f);
    if (!_device->testFogAlpha())
        logError(theErrorLog(), kSource, __LINE__, "device can't use alpha-channel with fog! (fog disable)");
    _device->buildSystemProfile(primary, nullptr);
    CLTextureLoader::chooseTextureShrink();
    CLTextureCache::resetTextureBinding();
    return true;
}

bool CLObjectsLayer::initTerrain() {
    if (!checkInitialised() || !_terrain) return false;
    return _terrain->initTerrain();
}

bool CLObjectsLayer::setClearTarget(bool on) {
    if (!checkInitialised()) return false;
    CLDevice::clearTarget = on;
    return true;
}

void CLObjectsLayer::close() {
    _initialised = false;
    if (gCurrent == this) gCurrent = nullptr;
    _colorSet.reset();
    _terrain.reset();
    _dome = nullptr;
    _clumps.reset();
    _camera.reset();
    _textureLoader.reset();
    _device.reset();
}

bool CLObjectsLayer::releaseDeviceObjects() {
    if (_clumps) _clumps->releaseAllMaterials();
    CLTextureCache::releaseAllResident();
    CLTextureCache::resetTextureBinding();
    if (_terrain) _terrain->releaseDeviceObjects();
    _initialised = false;
    CLDevice::releaseAll();
    return true;
}

bool CLObjectsLayer::restoreDeviceObjects(std::shared_ptr<plat::surf::Surface> backBuffer) {
    if (!_device || !_device->recreateDevice(std::move(backBuffer))) {
        logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
        return false;
    }
    _initialised = true;
    if (_camera) _camera->updateViewportValues();
    CLTextureLoader::chooseTextureShrink();
    CLTextureCache::resetTextureBinding();
    if (_clumps) _clumps->restoreAllMaterials();
    if (_terrain) _terrain->restoreDeviceObjects();
    return applyRenderOptions(theRenderOptions);
}

bool CLObjectsLayer::getSystemProfile(SystemProfile& out) {
    if (!checkInitialised()) return false;
    return _device->getSystemProfile(out);
}

int CLObjectsLayer::createPivot() {
    if (!checkInitialised()) return -1;
    return _terrain ? _terrain->createPivot() : -1;
}

bool CLObjectsLayer::getTerrainExtent(float& width, float& depth) {
    if (!checkInitialised()) return false;
    return _terrain && _terrain->getExtent(&width, &depth);
}

float CLObjectsLayer::getTerrainHeight(float x, float z) {
    if (!checkInitialised() || !_terrain) return 0.0f;
    float h = 0.0f;
    if (!_terrain->getHeight(x, z, &h, nullptr, nullptr, nullptr)) return 0.0f;
    return h;
}

bool CLObjectsLayer::getTerrainInfo(float x, float z, float* height, float* na, float* nb, float* nc) {
    if (!checkInitialised()) return false;
    return _terrain && _terrain->getHeight(x, z, height, na, nb, nc);
}

bool CLObjectsLayer::intersectTerrain(float x0, float z0, float y0, float x1, float z1, float y1, float* hx, float* hz,
                                      float* hy) {
    if (!checkInitialised()) return false;
    return _terrain && _terrain->intersectSegment(x0, z0, y0, x1, z1, y1, hx, hz, hy);
}

bool CLObjectsLayer::beginFrame() {
    if (!checkInitialised()) return false;
    return _terrain && _terrain->beginFrame();
}

bool CLObjectsLayer::endFrame() {
    if (!checkInitialised()) return false;
    return _terrain && _terrain->endFrame();
}

bool CLObjectsLayer::openTerrain(const char* name) {
    if (!checkInitialised() || !name) return false;
    const int before = _terrain ? _terrain->getCTMIndex() : -1;
    const bool tile = strncasecmp(name, "TILE_", 5) == 0;
    if (tile != _tileTerrain || !_terrain) {
        std::string dir = readString("Render", "3DObjectsDir", "NULL", _settingsFile);
        if (dir.empty() || dir.back() != '\\') dir += '\\';
        std::unique_ptr<CLTerrain> next = factory()(tile, dir);
        if (!next) {
            // The terrain in use stays.
            logError(theErrorLog(), kSource, __LINE__, "openTerrain: no terrain of the kind of \"%s\".", name);
            return false;
        }
        _terrain.reset();
        _objectsDir = dir;
        _terrain = std::move(next);
        _terrainIsTile = tile;
        _terrain->initTerrain();
        _terrain->applyDetailSettings();
    }
    const int index = _terrain->setCTM(name);
    if (index == -1) return false;
    if (index == before) return true;
    _ctmIndex = index;
    return true;
}

bool CLObjectsLayer::setCamera(int pivot, float x, float z, float y, float pitch, float heading, float roll, float dx,
                               float dz, float dy) {
    if (!checkInitialised()) return false;
    float g = 0.0f;
    if (!_terrain || !_terrain->getHeight(x, z, &g, nullptr, nullptr, nullptr)) g = 0.0f;
    heightAboveGround = y - g;
    cameraDisplacement[0] = dx, cameraDisplacement[1] = dz, cameraDisplacement[2] = dy;
    worldOffset[0] = -x, worldOffset[1] = -z, worldOffset[2] = 0;
    _cameraHeight = y;
    _camera->setCameraPose(0, 0, y, pitch, heading, roll);
    if (_terrain) _terrain->updatePivot(pivot);
    return true;
}

bool CLObjectsLayer::setViewport(const int rect[4]) {
    if (!checkInitialised()) return false;
    if (!_device->setViewport(rect[0], rect[1], rect[2], rect[3])) return false;
    _camera->updateViewportValues();
    if (_terrain) _terrain->applyDetailSettings();
    return true;
}

bool CLObjectsLayer::setFov(float degrees) {
    if (!checkInitialised()) return false;
    _device->setFov(degrees);
    _camera->setFieldOfView(std::tan(degrees * kPi / 360.0f));
    _camera->updateViewportValues();
    return true;
}

bool CLObjectsLayer::setDepthRange(float near, float far) {
    if (!checkInitialised()) return false;
    if (near == CLDevice::nearPlane && far == CLDevice::farPlane) return true;
    _device->setNearFar(far, near);
    _camera->setNearDistance(near);
    _camera->setFarDistance(far);
    return true;
}

bool CLObjectsLayer::beginScene() {
    if (!checkInitialised()) return false;
    _device->clearViewport();
    CLTextureCache::resetTextureBinding();
    return true;
}

bool CLObjectsLayer::render() {
    if (!checkInitialised()) return false;
    if (!_device->checkSurfaces()) return true;
    RenderOptions& o = theRenderOptions;
    _colorSet->getColorSetColors(int(lastTimeOfDay / 60000u), int(_camera->getHeading()), colours);
    _device->setFogColour(argb(o.cloudLightFactor, colours[5]));
    const float far = std::min(25000.0f + 3.5f * _cameraHeight, 100000.0f);
    const float h = (heightAboveGround > 0.2f && heightAboveGround < 40.0f) ? heightAboveGround : 40.0f;
    setDepthRange(h, far);
    _device->setFog(o.fog != 0, 3, o.fogColour, o.fogEndDivisor, 0.35f * far, far);
    if (_terrain) _terrain->render();
    _device->setTextureFiltering(1);
    _device->clearViewport();
    setDepthRange(0.4f, h + 0.1f);
    _device->setFog(false, 0, o.fogColour, o.fogEndDivisor, 0.35f * far, far);
    _device->setTextureFiltering(0);
    setDepthRange(1.0f, far);
    CLTextureCache::drawTextureCacheOverlay();
    _device->flushScene();
    return true;
}

bool CLObjectsLayer::flushScene() {
    if (!checkInitialised()) return false;
    _device->flushScene();
    return true;
}

bool CLObjectsLayer::setTime(uint32_t time) {
    if (!checkInitialised()) return false;
    if (time != CLDevice::lastFrameTime) {
        ++CLDevice::framesDrawn;
        CLDevice::primitivesDrawn += CLDevice::primitiveCount / 3;
        CLDevice::primitiveCount = 0;
    }
    _device->setTime(time);
    const uint32_t t = time % 86400000u;
    if (uint32_t(t - lastTimeOfDay) > 60000u || recompute) {
        lastTimeOfDay = t;
        recompute = false;
        computeTimeOfDay(t);
    }
    return true;
}

bool CLObjectsLayer::computeTimeOfDay(uint32_t t) {
    if (!checkInitialised()) return false;
    RenderOptions& o = theRenderOptions;
    const float m = float(t) / 60000.0f;
    const float d = (m - 300.0f) / 840.0f;
    auto rad = [](float deg) { return deg * kPi / 180.0f; };
    if (d >= 0.0f && d <= 1.0f) {
        if (o.night) _clumps->updateUnlitedObjectsColors(false);
        const float a = d * 180.0f + 90.0f;
        _colorSet->setSunAzimuth(int(a));
        lightVector[0] = -std::sin(rad(a));
        lightVector[1] = -std::cos(rad(a));
        lightVector[2] = 0.04f - 2.0f * std::sin(rad(a - 90.0f));
        o.night = 0;
        o.fullDaylight = (d >= 0.2f && d <= 0.8f) ? 1 : 0;
        const float f = std::fabs(2.0f * (d - 0.5f));
        o.daylightLevel = std::min(1.55f - f, 1.0f);
    } else {
        if (!o.night) {
            _clumps->updateUnlitedObjectsColors(true);
            o.daylightLevel = 0.25f;
        }
        const float x = t < 18000000u ? m + 300.0f : m - 1140.0f;
        const float a = x / 600.0f * 180.0f + 90.0f;
        _colorSet->setSunAzimuth(int(a));
        lightVector[0] = -std::sin(rad(a));
        lightVector[1] = -std::cos(rad(a));
        lightVector[2] = -std::sin(rad(a - 90.0f));
        o.night = 1;
        o.fullDaylight = 0;
    }
    _colorSet->getColorSetColors(int(lastTimeOfDay / 60000u), int(_camera->getHeading()), colours);
    updateLightAndColours(true);
    return true;
}

bool CLObjectsLayer::updateLightAndColours(bool applyTerrainDetail) {
    if (!checkInitialised()) return false;
    RenderOptions& o = theRenderOptions;
    const float c = o.cloudLightFactor;
    _device->setFogColour(argb(c, colours[5]));
    o.groundColour = argb(c, colours[2]);
    o.cloudColour = argb(c, colours[4]);
    o.skyColour = argb(c, colours[3]);
    setLightVector(lightVector[0], lightVector[1], lightVector[2], colours[1], colours[0]);
    if (_terrain && applyTerrainDetail) _terrain->applyDetailSettings();
    _clumps->setRunwayColors();
    return true;
}

bool CLObjectsLayer::setLightVector(float x, float z, float y, const uint8_t light[3], const uint8_t[3]) {
    if (!checkInitialised()) return false;
    if (x == 0.0f && z == 0.0f && y == 0.0f) {
        logError(theErrorLog(), kSource, __LINE__, "Invalid light vector");
        return false;
    }
    const float n = std::sqrt(x * x + z * z + y * y);
    return _device->setLight(x / n, z / n, y / n, light[0], light[1], light[2]);
}

bool CLObjectsLayer::applyRenderOptions(const RenderOptions& options) {
    if (!checkInitialised()) return false;
    const RenderOptions copy = options;  // the record may be the layer's own
    _device->applyRenderOptions(copy);
    if (_terrain) _terrain->applyDetailSettings();
    recompute = true;
    return true;
}

bool CLObjectsLayer::getSunsetSunrise(int& sunset, int& sunrise) {
    if (!checkInitialised()) return false;
    sunset = 68400000;
    sunrise = 18000000;
    return true;
}

// --- 3D frames and projection ------------------------------------------------------------------

ModelFrame* CLObjectsLayer::create3DFrame(const char* directory, const char* fileName, int* nodeCount,
                                          NodeTableEntry* nodes, int nodeCapacity, float scale) {
    if (!checkInitialised()) return nullptr;
    return _clumps->create3DFrame(directory, fileName, nodeCount, nodes, nodeCapacity, nullptr, nullptr, 0, scale, true);
}

ModelFrame* CLObjectsLayer::create3DFrameWithParts(const char* directory, const char* fileName, int* nodeCount,
                                                   NodeTableEntry* nodes, int nodeCapacity, int* textureCount,
                                                   TextureListItem* textures, int textureCapacity, float scale) {
    if (!checkInitialised()) return nullptr;
    return _clumps->create3DFrame(directory, fileName, nodeCount, nodes, nodeCapacity, textureCount, textures,
                                  textureCapacity, scale, false);
}

ModelFrame* CLObjectsLayer::getFramePrimitive(ModelFrame* frame, float fraction) {
    if (!checkInitialised()) return nullptr;
    return _clumps->createBurnedCopy(frame, fraction);
}

bool CLObjectsLayer::getObjectDimensions(const ModelFrame* frame, float& x, float& y, float& z) {
    if (!checkInitialised()) return false;
    return _clumps->getObjectDimensions(frame, x, y, z);
}

bool CLObjectsLayer::removeObject(int kind, void* object) {
    if (!checkInitialised()) return false;
    try {
        if (kind == 1) {
            // The render events that would draw the frame are not part of this layer yet.
            _clumps->removeFrame(static_cast<ModelFrame*>(object));
            if (object == _dome) _dome = nullptr;
            return true;
        }
        return false;
    } catch (...) {
        logError(theErrorLog(), kSource, __LINE__, "FATAL ERROR at removeObject");
        return false;
    }
}

bool CLObjectsLayer::project(float x, float z, float y, float& sx, float& sy, float& depth) {
    if (!checkInitialised()) return false;
    const ProjectedPoint p = _camera->projectPointStrict(x + worldOffset[0], z + worldOffset[1], y);
    sx = p.x, sy = p.y, depth = p.depth;
    return p.visible;
}

bool CLObjectsLayer::worldToScreen(float x, float z, float y, int& sx, int& sy, float& depth) {
    if (!checkInitialised()) return false;
    return _camera->projectPointClamped(x + worldOffset[0], z + worldOffset[1], y, sx, sy, depth);
}
