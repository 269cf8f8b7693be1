/*
 * Gives the program one interface over the screen layer and the objects layer: most calls check
 * that the layer is up and pass the request on, and some terrain queries have a plain answer for
 * when it is not. Startup runs chooseDevice, initDirectDraw, switchScreenMode, which makes the
 * back buffer, and then init, which hands that buffer to the objects layer. Each scene slot keeps
 * its own viewport, angle, camera and option; selectScene loads a slot into the layer, and
 * _current names the loaded one. Detail, weather and the scene option meet in the shared
 * theRenderOptions, which is applied as a whole.
 */
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CEntity/EntityWorld.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/TGENAPI/CLDirect2D.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "visuals/GraphicObject.h"
#include "platform/ini.h"

// Not an owning pointer. The destructor clears it only when it names the object being destroyed.
CLTgenAPI* theCLTgenAPI = nullptr;

static_assert(CLTgenAPI::kSunsetMs == kFixedSunsetMs && CLTgenAPI::kSunriseMs == kFixedSunriseMs,
              "the entity's floor starts from the interface's day bounds");

namespace {
// The entity's floor asks the terrain and the models through these, answered while an
// interface exists.
const EntityWorldAnswers worldAnswers{
    [](float x, float y, float& height) {
        // A false answer leaves the caller's height untouched, so it can tell a missing interface
        // from ground at height 0.
        if (!theCLTgenAPI) return false;
        height = theCLTgenAPI->getTerrainHeight(x, y);
        return true;
    },
    [](const GraphicObject* model, Vec3& extents) {
        if (!theCLTgenAPI) return false;
        extents = theCLTgenAPI->getObjectDimensions(model);
        return true;
    },
    [](const GraphicObject* model, float* buffer, int& count) {
        if (!theCLTgenAPI) return false;
        count = theCLTgenAPI->getObjectVertices(model, buffer);
        return true;
    },
    [](int& sunsetMs, int& sunriseMs) { return theCLTgenAPI && theCLTgenAPI->getSunsetSunrise(sunsetMs, sunriseMs); },
};
// Registers the answers during static initialisation, before an interface needs to exist, which is
// why each of them tests theCLTgenAPI. The comma expression turns the call into a value that can
// initialise a variable.
[[maybe_unused]] const bool worldAnswersRegistered = (registerEntityWorldAnswers(worldAnswers), true);
}  // namespace

namespace {
constexpr const char* kSource = "Projects/Objects/TGENAPI/TgenAPI";
constexpr const char* kLayerSource = "Projects/Objects/OBJECTSLAYER/ObjectsLayer";

}  // namespace

CLTgenAPI::CLTgenAPI() : _screen(std::make_unique<CLDirect2D>()), _layer(std::make_unique<CLObjectsLayer>()) {}

CLTgenAPI::~CLTgenAPI() {
    // Cleared before close, so the entity's floor gets false instead of reaching layers that are
    // being shut down.
    if (theCLTgenAPI == this) theCLTgenAPI = nullptr;
    close();
}

// True by the flag alone or by an initialised layer. Passing this test therefore does not prove
// that the layer is initialised, and methods that need its terrain or models test isInitialised as
// well.
bool CLTgenAPI::objectsLayerUp() const { return _objectsLayerUp || (_layer && _layer->isInitialised()); }

// The logging form of objectsLayerUp. Queries made many times a frame use the quiet form, or they
// would fill the log.
bool CLTgenAPI::checkObjectsLayer() const {
    if (objectsLayerUp()) return true;
    logError(theErrorLog(), kLayerSource, __LINE__, "ObjectsLayer not initialized.");
    return false;
}

// Without a layer the ground is flat at height 0, and nothing is logged. The fallbacks in
// getTerrainInfo and intersectTerrain build on this.
float CLTgenAPI::getTerrainHeight(float x, float y) {
    if (!_layer || !_layer->isInitialised()) return 0.0f;
    return _layer->getTerrainHeight(x, y);
}

// Both outputs stay unchanged on failure. The times are fixed constants, tied to the entity's own
// by the assertion above.
bool CLTgenAPI::getSunsetSunrise(int& sunset, int& sunrise) {
    if (!checkObjectsLayer()) return false;
    sunset = kSunsetMs;
    sunrise = kSunriseMs;
    return true;
}

plat::d3d::Device* CLTgenAPI::objectsLayerDevice() {
    if (!checkObjectsLayer()) return nullptr;
    return CLDevice::device();
}

std::shared_ptr<plat::surf::Surface> CLTgenAPI::loadImageFile(const std::string& path, int& width, int& height,
                                                              bool& hasAlpha, bool alternativeFormat) {
    // Cleared first, so a caller's old value cannot pass for the result of this load.
    hasAlpha = false;
    return CLTextureLoader::loadTextureSurface(path, width, height, hasAlpha, alternativeFormat);
}

bool CLTgenAPI::copySurfacePaletteAndKey(plat::surf::Surface* from, plat::surf::Surface* to) {
    return CLTextureLoader::copyPaletteAndColorKey(from, to);
}

// Both pointers are cleared first. False means at least one viewport is missing, but the other may
// still have been filled in.
bool CLTgenAPI::getOverlayViewports(plat::d3d::Viewport*& scene, plat::d3d::Viewport*& overlay) {
    scene = overlay = nullptr;
    if (!checkObjectsLayer()) return false;
    scene = CLDevice::viewport1();
    overlay = CLDevice::viewport2();
    return scene && overlay;
}

bool CLTgenAPI::setTextureStage0(TextureCacheEntry* texture) {
    if (!checkObjectsLayer()) return false;
    CLTextureCache::setCurrentTexture(texture);
    return true;
}

bool CLTgenAPI::reloadTexture(TextureCacheEntry* texture) {
    if (!texture || !checkObjectsLayer()) return false;
    return CLTextureCache::reloadTexture(texture);
}

void CLTgenAPI::releaseCachedTexture(TextureCacheEntry* texture) { CLTextureCache::releaseTexture(texture); }

bool CLTgenAPI::disableMipmaps(TextureCacheEntry* texture) {
    return texture && CLTextureCache::doNotMipmapTexture(texture);
}

// The cache is asked about the pointer before the entry is read, so an entry that has left the
// cache gives null instead of being dereferenced.
plat::surf::Surface* CLTgenAPI::textureSurface(TextureCacheEntry* texture) {
    return texture && CLTextureCache::contains(texture) ? texture->surface() : nullptr;
}

// Both references are moved into the cache call, so a caller that still needs the surface must
// pass a copy of its pointer.
TextureCacheEntry* CLTgenAPI::cacheTexture(std::shared_ptr<plat::surf::Surface> surface,
                                           std::shared_ptr<plat::d3d::Texture> textureInterface, int flag,
                                           const std::string& name) {
    return CLTextureCache::addTexture(std::move(surface), std::move(textureInterface), flag != 0, name, false);
}

// Every failure gives a zero vector, so a zero size can also mean that the layer is down or the
// object has no frame.
Vec3 CLTgenAPI::getObjectDimensions(const GraphicObject* object) {
    if (!checkObjectsLayer() || !object) return Vec3();
    const ModelFrame* frame = object->frame();
    float x = 0, y = 0, z = 0;
    if (!frame || !_layer || !_layer->isInitialised() || !_layer->getObjectDimensions(frame, x, y, z)) return Vec3();
    return Vec3(x, y, z);
}

// Meant to be called twice: with a null buffer it returns the vertex count, then it fills a buffer
// of eight floats per vertex. A group of 4 lit and 2 coloured vertices gives 6, so 48 floats, the
// lit ones first. The order follows the frame's groups.
int CLTgenAPI::getObjectVertices(const GraphicObject* object, float* buffer) {
    if (!checkObjectsLayer() || !object) return 0;
    const ModelFrame* frame = object->frame();
    // The clump table confirms that the frame still exists before its groups are read.
    if (!frame || !_layer || !_layer->clumps() || !_layer->clumps()->frameExists(frame)) return 0;
    int n = 0;
    for (const FrameGroup& g : frame->groups) {
        if (buffer) {
            for (const plat::d3d::Vertex& v : g.lit) {
                const float w[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
                std::memcpy(buffer + size_t(n) * 8, w, sizeof w);
                ++n;
            }
            for (const plat::d3d::LVertex& v : g.coloured) {
                // Coloured vertices have no normal; zeros fill its place so that each vertex keeps
                // the eight-float step.
                const float w[8] = {v.x, v.y, v.z, 0, 0, 0, v.u, v.v};
                std::memcpy(buffer + size_t(n) * 8, w, sizeof w);
                ++n;
            }
        } else {
            n += int(g.lit.size() + g.coloured.size());
        }
    }
    return n;
}

ModelFrame* CLTgenAPI::create3DFrame(const char* directory, const char* fileName, int, int* nodeCount,
                                     NodeTableEntry* nodes, float scale, int nodeCapacity) {
    // Set before the checks, so a failed load reports no nodes. The unnamed int parameter is
    // ignored.
    if (nodeCount) *nodeCount = 0;
    if (!checkObjectsLayer() || !_layer->isInitialised()) return nullptr;
    return _layer->create3DFrame(directory, fileName, nodeCount, nodes, nodeCapacity, scale);
}

bool CLTgenAPI::getObjectDimensions(const ModelFrame* frame, float& x, float& y, float& z) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return false;
    return _layer->getObjectDimensions(frame, x, y, z);
}

ModelFrame* CLTgenAPI::getFramePrimitive(ModelFrame* frame, float fraction) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return nullptr;
    return _layer->getFramePrimitive(frame, fraction);
}

// Any C++ exception from the layer ends here as a log line and false, so a failed removal does not
// unwind through the caller.
bool CLTgenAPI::removeObject(int kind, void* object) {
    try {
        if (!checkObjectsLayer() || !_layer->isInitialised()) return false;
        return _layer->removeObject(kind, object);
    } catch (...) {
        logError(theErrorLog(), kSource, __LINE__, "FATAL ERROR at removeObject");
        return false;
    }
}

// Points are given as x, z, y, where y is the height. The scene is selected first because the
// layer projects with the camera and viewport loaded last, and it stays current afterwards.
bool CLTgenAPI::worldToScreen(int scene, float x, float z, float y, int& sx, int& sy, float& depth) {
    if (!validScene(scene) || !checkObjectsLayer() || !_layer->isInitialised()) return false;
    selectScene(scene);
    return _layer->worldToScreen(x, z, y, sx, sy, depth);
}

bool CLTgenAPI::projectPoint(int scene, float x, float z, float y, int& sx, int& sy, float& depth) {
    if (!validScene(scene) || !checkObjectsLayer() || !_layer->isInitialised()) return false;
    selectScene(scene);
    float fx = 0, fy = 0;
    const bool visible = _layer->project(x, z, y, fx, fy, depth);
    // Converting a float outside the int range is undefined, and a point near the camera plane can
    // project very far out. The limit lies just inside that range: 3.0e9 becomes 2000000000. Both
    // values are written even when the point is not visible.
    sx = int(std::clamp(fx, -2.0e9f, 2.0e9f));
    sy = int(std::clamp(fy, -2.0e9f, 2.0e9f));
    return visible;
}

// --- Life cycle and screen --------------------------------------------------------------------

bool CLTgenAPI::chooseDevice(int index) {
    // The log is opened before any device work, so that errors from choosing the device can
    // already reach it. Only a WriteLog value of 1 turns writing on.
    const bool writeLog = plat::ini::getInt("Render", "WriteLog", 0, ".\\Tgen.ini") == 1;
    theErrorLog().open("error.c", writeLog);
    return _screen->chooseDevice(index);
}

bool CLTgenAPI::initDirectDraw(plat::ui::Handle window, bool manageWindowStyle) {
    return _screen->init(window, manageWindowStyle);
}

// When the profile cannot be read, the screen keeps its earlier setting. Runs after init and again
// after each mode switch.
void CLTgenAPI::readDoNotFlip() {
    SystemProfile p;
    if (_layer->getSystemProfile(p)) _screen->setDoNotFlip(p.doNotFlip == 1);
}

bool CLTgenAPI::init(const char* settingsFile) {
    // The layer is built on the screen's DirectDraw object, so initDirectDraw must have succeeded
    // before.
    if (!_screen->isInitialized()) {
        logError(theErrorLog(), kSource, __LINE__, "DirectDraw layer not initialized.");
        return false;
    }
    const std::string file = settingsFile ? settingsFile : ".\\Tgen.ini";
    // Exceptions in render are caught unless the settings file gives a value other than 1.
    _preventCrash = plat::ini::getInt("Render", "PreventCrash", 1, file.c_str()) == 1;
    if (!_layer->init(_screen->directDraw(), _screen->backBufferRef(), file, _screen->isAddInCard())) return false;
    _layer->loadResources(file);
    _layer->finishDeviceSetup(_screen->primarySurface());
    readDoNotFlip();
    _layer->setClearTarget(false);
    _layer->setDepthRange(4.0f, 50000.0f);
    // The recommendation uses the profile, so it has to follow the layer's init. It is written
    // into _detail and passed on by reference, so the assignment in setDetailSettings copies
    // _detail onto itself and changes nothing.
    getRecommendedDetail(_detail);
    setDetailSettings(_detail);
    _layer->initTerrain();
    _layer->startTrails();
    _layer->refreshTerrainCover();
    // Set last: until then switchScreenMode changes only the screen and does not touch the layer's
    // device objects.
    _initialised = true;
    return true;
}

// The layer goes first, because it was initialised with the screen's DirectDraw object and back
// buffer.
void CLTgenAPI::close() {
    if (_layer) _layer->close();
    if (_screen) _screen->release();
    _initialised = false;
}

// Tells whether the screen layer is ready, not whether init has finished; _initialised records
// that.
bool CLTgenAPI::isInitialized() const { return _screen->isInitialized(); }

int CLTgenAPI::getDisplayModes(DisplayMode* modes) const { return _screen->getDisplayModes(modes); }

// The layer lets go of its device objects before the surfaces are replaced, and afterwards gets
// the new back buffer, since setDisplayMode may have dropped the old one. Before init there is
// nothing to release, and only the screen changes.
bool CLTgenAPI::switchScreenMode(int width, int height, int bpp, bool fullScreen) {
    if (!_screen->isSwitchNeeded(width, height, bpp, fullScreen)) {
        logError(theErrorLog(), kSource, __LINE__, "switchScreenMode: Nothing to do. resolution stay %dx%dx%d(%s)",
                 width, height, bpp, fullScreen ? "FullScreen" : "Windowed");
        return true;
    }
    if (_initialised) _layer->releaseDeviceObjects();
    if (!_screen->setDisplayMode(width, height, bpp, fullScreen)) return false;
    if (_initialised) {
        _layer->restoreDeviceObjects(_screen->backBufferRef());
        readDoNotFlip();
    }
    return true;
}

bool CLTgenAPI::isFullScreen() const { return _screen->isFullScreen(); }
bool CLTgenAPI::isDevice3DFX() const { return _screen->isAddInCard(); }
plat::surf::Surface* CLTgenAPI::getPrimarySurface() const { return _screen->primarySurface(); }
plat::surf::Surface* CLTgenAPI::getBackBuffer() const { return _screen->backBuffer(); }
std::shared_ptr<plat::surf::DirectDraw> CLTgenAPI::getDirectDraw() const { return _screen->directDraw(); }
bool CLTgenAPI::flip(int rows) { return _screen->flip(rows); }

bool CLTgenAPI::setGDIMode(bool on) {
    _screen->setGDIMode(on);
    return true;
}

// --- Settings ---------------------------------------------------------------------------------

bool CLTgenAPI::getSystemProfile(SystemProfile& out) {
    if (!checkObjectsLayer()) return false;
    return _layer->getSystemProfile(out);
}

// Turns the measured speeds into detail levels by counting the thresholds passed. It only fills
// the caller's structure; setDetailSettings puts the levels into effect.
RenderDetailSettings& CLTgenAPI::getRecommendedDetail(RenderDetailSettings& out) {
    SystemProfile p;
    // Without a loaded device or a readable profile the default values are used, so the caller
    // still gets a full set of levels.
    if (!_layer->isInitialised() || !CLDevice::deviceLoaded || !_layer->getSystemProfile(p)) p = SystemProfile{};
    const int cpu = p.cpuSpeed, raster = p.rasterSpeed, rank = p.generalRank;
    const bool katmai = p.katmaiCPU != 0;
    // Each comparison adds 0 or 1, so the result runs from 1 to 4: a rank of 220 passes 100 and
    // 200 and gives 3.
    out.terrainRangeLevel = 1 + (rank > 100) + (rank > 200) + (rank > 250);
    // Runs from 0 to 4 by processor speed, for example 3 at 400, while a profile with katmaiCPU
    // set gets 6 without looking at the speed.
    out.terrainDetailLevel = katmai ? 6 : (cpu > 240) + (cpu > 295) + (cpu > 395) + (cpu > 495);
    out.terrainBlend = (raster > 480 && cpu > 295 && p.alphaModulation) ? 1 : 0;
    out.objectDetailLevel = katmai ? 3 : (cpu > 240) + (cpu > 295);
    out.coverDetailLevel = katmai ? 3 : (cpu > 295) + (cpu > 395);
    out.effectsDetailLevel = katmai ? 3 : (rank > 240) + (rank > 500);
    // This level also depends on the raster speed when katmaiCPU is set: above 1200 it is 3 with
    // the flag and 1 without, otherwise 0.
    out.cloudDetailLevel = katmai ? (raster > 1200 ? 3 : 0) : (raster > 1200);
    out.shadows = cpu > 240;
    out.specular = 1;
    out.objectLights = cpu > 240;
    out.farMipmaps = 0;
    out.terrainLights = cpu > 240;
    out.bilinearFilter = raster > 100;
    out.trilinearFilter = 0;
    return out;
}

// Copies field by field because RenderOptions also holds the weather and the scene's monochrome
// setting, which must survive a change of detail.
bool CLTgenAPI::setDetailSettings(const RenderDetailSettings& s) {
    _detail = s;
    RenderOptions& o = theRenderOptions;
    o.terrainRangeLevel = s.terrainRangeLevel;
    o.terrainDetailLevel = s.terrainDetailLevel;
    o.objectDetailLevel = s.objectDetailLevel;
    o.coverDetailLevel = s.coverDetailLevel;
    o.effectsDetailLevel = s.effectsDetailLevel;
    o.cloudDetailLevel = s.cloudDetailLevel;
    o.terrainBlend = s.terrainBlend;
    o.shadows = s.shadows;
    o.specular = s.specular;
    o.objectLights = s.objectLights;
    o.farMipmaps = s.farMipmaps;
    o.terrainLights = s.terrainLights;
    o.bilinearFilter = s.bilinearFilter;
    o.trilinearFilter = s.trilinearFilter;
    return _layer->applyRenderOptions(o);
}

// Brings each value into range before storing it and logs what it changed, so an odd request still
// succeeds. The values are kept in theRenderOptions even while the layer is down.
bool CLTgenAPI::setWeather(float windDirection, float windSpeed, float cloudsHeight, unsigned coverage, float rain) {
    RenderOptions& o = theRenderOptions;
    o.windDirection = windDirection;
    if (windSpeed > 10.0f) {
        o.windSpeed = 10.0f;
        logInfo(theErrorLog(), kSource, __LINE__, "Wind speed (%.1fm/sec) clipped to 10m/sec.", double(windSpeed));
    } else if (windSpeed < 0.0f) {
        o.windSpeed = 0.0f;
        logInfo(theErrorLog(), kSource, __LINE__, "Wind speed (%.1fm/sec) clipped to 0m/sec.", double(windSpeed));
    } else {
        o.windSpeed = windSpeed;
    }
    if (rain > 1.0f) {
        o.rainLevel = 1.0;
        logInfo(theErrorLog(), kSource, __LINE__, "Rain Level (%.1f) clipped to 1.", double(rain));
    } else if (rain < 0.0f) {
        o.rainLevel = 0.0;
        logInfo(theErrorLog(), kSource, __LINE__, "Rain Level (%.1f) clipped to 0.", double(rain));
    } else {
        o.rainLevel = rain;
    }
    // Only a lower bound applies; there is no upper limit on the height.
    if (cloudsHeight < 5000.0f) {
        o.cloudsHeight = 5000.0f;
        logInfo(theErrorLog(), kSource, __LINE__, "CloudsHeight (%.1f) clipped to 5000.", double(cloudsHeight));
    } else {
        o.cloudsHeight = cloudsHeight;
    }
    // 0 to 2 are kept at full light, 3 dims to 0.9, and both 4 and 5 are stored as 5 with 0.65.
    // Anything higher becomes 0 at full light, including a negative int passed by the caller,
    // which arrives as a very large unsigned value.
    if (coverage <= 2) {
        o.cloudCoverage = uint8_t(coverage);
        o.cloudLightFactor = 1.0f;
    } else if (coverage == 3) {
        o.cloudCoverage = 3;
        o.cloudLightFactor = 0.9f;
    } else if (coverage <= 5) {
        o.cloudCoverage = 5;
        o.cloudLightFactor = 0.65f;
    } else {
        o.cloudCoverage = 0;
        o.cloudLightFactor = 1.0f;
        logInfo(theErrorLog(), kSource, __LINE__, "Clouds Coverage (%.1d) Changed to 0.", int(coverage));
    }
    if (_layer->isInitialised()) {
        _layer->updateLightAndColours(false);
        _layer->applyWeather(o);
    }
    return true;
}

bool CLTgenAPI::setTime(uint32_t timeMs) { return _layer->setTime(timeMs); }

// --- Scenes -----------------------------------------------------------------------------------

bool CLTgenAPI::validScene(int scene) const { return scene >= 0 && scene < kMaxScenes && _scenes[scene].inUse; }

// Takes the lowest free slot and returns its index as the scene number, or -1 when the slots are
// used up or no pivot can be made.
int CLTgenAPI::createScene() {
    int slot = -1;
    for (int i = 0; i < kMaxScenes && slot < 0; ++i)
        if (!_scenes[i].inUse) slot = i;
    if (slot < 0) {
        logError(theErrorLog(), kSource, __LINE__, "createScene failed: Too many open scenes");
        return -1;
    }
    const int pivot = _layer->createPivot();
    if (pivot == -1) {
        logError(theErrorLog(), kSource, __LINE__, "createScene failed: Cannot createPivot.");
        return -1;
    }
    // The slot is marked in use only once it has a pivot, so a failed creation leaves it free for
    // the next try.
    _scenes[slot].pivot = pivot;
    _scenes[slot].inUse = 1;
    return slot;
}

// Like the other scene setters, it stores the value in the slot and tells the layer only when that
// scene is loaded. For another scene the value waits until selectScene.
bool CLTgenAPI::setSceneViewport(int scene, int left, int top, int right, int bottom) {
    if (!validScene(scene)) return false;
    SceneSlot& s = _scenes[scene];
    s.viewport[0] = left, s.viewport[1] = top, s.viewport[2] = right, s.viewport[3] = bottom;
    if (scene == _current) return _layer->setViewport(s.viewport);
    return true;
}

bool CLTgenAPI::setSceneFov(int scene, float degrees) {
    if (!validScene(scene)) return false;
    // Written as a negated test so that a value that is not a number also becomes 8. An angle of 5
    // becomes 8, and there is no upper limit.
    if (!(degrees >= 8.0f)) {
        logInfo(theErrorLog(), kSource, __LINE__, "fovAngle limited to 8 degrees");
        degrees = 8.0f;
    }
    _scenes[scene].fov = degrees;
    if (scene == _current) return _layer->setFov(degrees);
    return true;
}

bool CLTgenAPI::setSceneCamera(int scene, float x, float z, float y, float pitch, float heading, float roll) {
    if (!validScene(scene)) return false;
    SceneSlot& s = _scenes[scene];
    // The displacement is the last real movement. Moving x from 100 to 130 stores 30, and a later
    // call that only turns the camera keeps that 30 instead of clearing it.
    if (x != s.position[0] || z != s.position[1] || y != s.position[2]) {
        s.displacement[0] = x - s.position[0];
        s.displacement[1] = z - s.position[1];
        s.displacement[2] = y - s.position[2];
    }
    s.position[0] = x, s.position[1] = z, s.position[2] = y;
    // Stored with the sign the layer takes, so 10 becomes -10 once here, and selectScene passes
    // the slot's value on as it is.
    s.pitch = -pitch;
    s.heading = heading;
    s.roll = roll;
    if (scene == _current)
        _layer->setCamera(s.pivot, x, z, y, s.pitch, heading, roll, s.displacement[0], s.displacement[1], s.displacement[2]);
    return true;
}

bool CLTgenAPI::setSceneOption(int scene, uint8_t option) {
    if (!validScene(scene)) return false;
    _scenes[scene].option = option;
    if (scene == _current) {
        // The option becomes the shared monochrome setting, which holds only the loaded scene's
        // value; other scenes keep theirs in the slot.
        theRenderOptions.monochrome = option;
        _layer->applyRenderOptions(theRenderOptions);
    }
    return true;
}

// Loads a slot into the layer, sending only what differs from the scene loaded before. The current
// scene needs nothing, because its setters have already passed their changes on.
bool CLTgenAPI::selectScene(int scene) {
    if (!validScene(scene)) return false;
    if (scene == _current) return true;
    const SceneSlot& s = _scenes[scene];
    theRenderOptions.monochrome = s.option;
    // A negative _current means that nothing is known to be loaded, so viewport, angle and camera
    // are all sent.
    const SceneSlot* c = _current >= 0 ? &_scenes[_current] : nullptr;
    bool viewport = !c, fov = !c, camera = !c;
    if (c) {
        for (int i = 0; i < 4; ++i) viewport |= c->viewport[i] != s.viewport[i];
        fov = c->fov != s.fov;
        for (int i = 0; i < 3; ++i) camera |= c->position[i] != s.position[i];
        camera |= c->pitch != s.pitch || c->heading != s.heading || c->roll != s.roll;
    }
    if (viewport) _layer->setViewport(s.viewport);
    if (fov) _layer->setFov(s.fov);
    if (camera)
        _layer->setCamera(s.pivot, s.position[0], s.position[1], s.position[2], s.pitch, s.heading, s.roll,
                          s.displacement[0], s.displacement[1], s.displacement[2]);
    _current = scene;
    // Sent on each change of scene, because the monochrome option set above reaches the layer only
    // this way.
    _layer->applyRenderOptions(theRenderOptions);
    return true;
}

bool CLTgenAPI::prepareScene(int scene) {
    if (!selectScene(scene)) return false;
    return checkObjectsLayer();
}

bool CLTgenAPI::buildDisplayList(int scene, int count, DisplayObject* objects, int childCount,
                                 DisplayObject* children) {
    if (!selectScene(scene) || !checkObjectsLayer() || !_layer->isInitialised()) return false;
    return _layer->buildDisplayList(count, objects, childCount, children);
}

// The scene is selected first because the screen position has a meaning only under that scene's
// viewport and camera.
bool CLTgenAPI::pickTerrain(int scene, int screenX, int screenY, float* x, float* z, float* y) {
    if (!selectScene(scene) || !checkObjectsLayer() || !_layer->isInitialised()) return false;
    return _layer->pickTerrain(screenX, screenY, x, z, y);
}

bool CLTgenAPI::intersectTerrainFromCamera(int scene, float x, float z, float y, float* hx, float* hz, float* hy) {
    if (!selectScene(scene) || !checkObjectsLayer() || !_layer->isInitialised()) return false;
    return _layer->intersectTerrainFromCamera(x, z, y, hx, hz, hy);
}

// beginScene follows the selection, so it runs with this scene's state loaded. It lies outside the
// try block, so an exception from it reaches the caller whatever _preventCrash says.
bool CLTgenAPI::render(int scene) {
    if (!selectScene(scene)) return false;
    _layer->beginScene();
    if (!_preventCrash) return _layer->render();
    try {
        return _layer->render();
    } catch (...) {
        logError(theErrorLog(), kSource, __LINE__, "CLTgenAPI::render CRASHED !!!");
        return false;
    }
}

// Draws the reference objects with the scene's option turned off for the pass and put back after a
// normal finish.
bool CLTgenAPI::renderReferenceObjects(int scene) {
    if (!validScene(scene)) return false;
    const uint8_t option = _scenes[scene].option;
    setSceneOption(scene, 0);
    // With -1 the selectScene below sends the full state, even when this scene was already the
    // current one.
    _current = -1;
    if (!selectScene(scene)) return false;
    // 39600000 ms is eleven hours, and the counter makes each call pass a time one millisecond
    // later than the call before.
    _layer->setTime(39600000u + _referenceCounter++);
    _layer->setDepthRange(4.0f, 8000.0f);
    _layer->beginScene();
    try {
        _layer->renderReferenceObjects();
    } catch (...) {
        _current = -1;
        logError(theErrorLog(), kSource, __LINE__, "CLTgenAPI::renderReferenceObjects CRASHED !!!");
        return false;
    }
    setSceneOption(scene, option);
    // Makes the next selectScene send everything again instead of comparing with what this pass
    // left loaded.
    _current = -1;
    return true;
}

bool CLTgenAPI::flushScene() { return _layer->flushScene(); }

// --- Frame ------------------------------------------------------------------------------------

bool CLTgenAPI::beginFrame() {
    if (!checkObjectsLayer()) return false;
    return _layer->beginFrame();
}

bool CLTgenAPI::endFrame() {
    if (!checkObjectsLayer()) return false;
    return _layer->endFrame();
}

bool CLTgenAPI::clearEvents() {
    if (!checkObjectsLayer()) return false;
    return _layer->clearEvents();
}

// True whatever the draw gave, as callers expect.
bool CLTgenAPI::addOverlay(const int* rect, int red, int green, int blue, int alpha) {
    if (!checkObjectsLayer()) return false;
    return _layer->addOverlay(rect, red, green, blue, alpha);
}

bool CLTgenAPI::removeOverlay(float gLoad, bool draw) {
    if (!checkObjectsLayer()) return false;
    return _layer->removeOverlay(gLoad, draw);
}

SpriteAnimation* CLTgenAPI::loadAnimation(const char* directory, const char* fileName, int id, float size,
                                          int frameCount, int) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return nullptr;
    return _layer->loadAnimation(directory, fileName, id, size, frameCount);
}

bool CLTgenAPI::addEvent(const RenderEventRequest& event) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return false;
    return _layer->addEvent(event);
}

// The interface takes whole numbers, while the layer works in floats.
Trail* CLTgenAPI::createTrail(int type, int x, int y, int z) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return nullptr;
    return _layer->createTrail(type, float(x), float(y), float(z));
}

bool CLTgenAPI::addTrailPoint(Trail* trail, int x, int y, int z) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return false;
    return _layer->addTrailPoint(trail, float(x), float(y), float(z));
}

bool CLTgenAPI::releaseTrail(Trail* trail) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return false;
    return _layer->releaseTrail(trail);
}

// The layer writes floats, so y and z go through temporaries and lose their fraction toward zero:
// 12.9 gives 12 and -12.9 gives -12. Either pointer may be null, and both values stay unchanged on
// failure.
bool CLTgenAPI::getTrailOldestPointPos(Trail* trail, float* x, int* y, int* z, int n) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return false;
    float fy = 0, fz = 0;
    if (!_layer->getTrailOldestPointPos(trail, x, &fy, &fz, n)) return false;
    if (y) *y = int(fy);
    if (z) *z = int(fz);
    return true;
}

// --- Terrain ----------------------------------------------------------------------------------

bool CLTgenAPI::openTerrain(const std::string& name) {
    // The name is kept even when the layer is not initialised and no terrain gets opened.
    _terrainName = name;
    if (!_layer->isInitialised()) return checkObjectsLayer();
    const bool wasTile = _layer->tileTerrain();
    bool result = _layer->openTerrain(name.c_str());
    // A new kind of terrain knows none of the old pivots. A tile terrain that could not be made
    // leaves the kind, and so the pivots, as they were.
    if (_layer->tileTerrain() != wasTile) {
        // Free slots get a pivot too; createScene replaces it when it takes the slot. If one
        // cannot be made, the slot keeps its old number and the call reports failure, but the loop
        // still serves the remaining slots.
        for (SceneSlot& s : _scenes) {
            const int p = _layer->createPivot();
            if (p == -1) result = false;
            else s.pivot = p;
        }
    }
    return result;
}

bool CLTgenAPI::getTerrainExtent(float& width, float& height) {
    if (!objectsLayerUp()) return false;
    if (_layer->isInitialised() && _layer->getTerrainExtent(width, height)) return true;
    // A layer that is up but cannot give an extent is answered with a square of the default size,
    // and that counts as success.
    width = height = kDefaultTerrainExtent;
    return true;
}

// Asked on every terrain-following query, so a layer that is down answers quietly.
bool CLTgenAPI::getTerrainInfo(float x, float y, int, float& height, float& nx, float& ny, float& nz) {
    if (!objectsLayerUp()) return false;
    float h = 0.0f, a = 0.0f, b = 1.0f, c = 0.0f;
    if (_layer->isInitialised() && _layer->getTerrainInfo(x, y, &h, &a, &b, &c)) {
        // The terrain gives the normal in the interface order: east, north, up.
        height = h, nx = a, ny = b, nz = c;
        return true;
    }
    // Reached when the layer is up only by its flag, or when the terrain gives no answer here. The
    // ground then counts as level, with the normal pointing straight up.
    height = getTerrainHeight(x, y);
    nx = 0.0f, ny = 0.0f, nz = 1.0f;
    return true;
}

// Asked every frame for every aircraft near the ground: a layer that is down answers quietly.
bool CLTgenAPI::getTerrainType(float x, float y, int terrainClass) {
    if (!_layer || !_layer->isInitialised()) return false;
    return _layer->getTerrainType(x, y, terrainClass);
}

bool CLTgenAPI::getTerrainFile2(char* out) {
    if (!checkObjectsLayer() || !_layer->isInitialised()) return false;
    // The caller's buffer needs room for 260 characters, the size passed on here.
    return _layer->getTerrainFile2(out, 260);
}

// Without an initialised layer the line is walked in even steps. True means it reached its end, or
// left the terrain, without touching ground, and the end point is written; false means it met the
// ground, and the first sample at or below it is written.
bool CLTgenAPI::intersectTerrain(float x0, float z0, float y0, float x1, float z1, float y1, float* hx, float* hz,
                                 float* hy) {
    if (_layer && _layer->isInitialised()) return _layer->intersectTerrain(x0, z0, y0, x1, z1, y1, hx, hz, hy);
    auto write = [&](float x, float z, float y) {
        if (hx) *hx = x;
        if (hz) *hz = z;
        if (hy) *hy = y;
    };
    float width = kDefaultTerrainExtent, depth = kDefaultTerrainExtent;
    // The extent query fails when the layer is not up at all; the default square then bounds the
    // walk.
    if (!getTerrainExtent(width, depth)) width = depth = kDefaultTerrainExtent;
    const float dx = x1 - x0, dz = z1 - z0, dy = y1 - y0;
    // Longer lines get more samples so the gaps stay moderate: a length of 10000 is tested every
    // 50 units, and one of 100000 every 100.
    const int samples = std::sqrt(dx * dx + dz * dz + dy * dy) < 50000.0f ? 200 : 1000;
    for (int i = 0; i <= samples; ++i) {
        const float f = float(i) / float(samples);
        const float x = x0 + dx * f, z = z0 + dz * f, y = y0 + dy * f;
        // Outside the terrain square there is nothing to hit, so the walk ends and the line counts
        // as clear. The negated test also stops on coordinates that are not numbers.
        if (!(x >= 0.0f && x <= width && z >= 0.0f && z <= depth)) break;
        // Touching the ground counts as a hit, and so does a start point already below it. Here
        // the ground is at height 0, so a line from height 1000 down to -1000 in 200 steps is
        // reported at its middle sample, at height 0.
        if (!(y > getTerrainHeight(x, z))) {
            write(x, z, y);
            return false;
        }
    }
    write(x1, z1, y1);
    return true;
}

bool CLTgenAPI::updateMapParameters(float cx, float cz, const int rect[4], const int offset[2], float range, float rot) {
    if (!checkObjectsLayer()) return false;
    // With no terrain open there is nothing to update, and the call still succeeds. The other map
    // calls return false then, since they have nothing to draw or convert.
    if (_layer->terrain()) _layer->terrain()->updateMapParameters(cx, cz, rect, offset, range, rot);
    return true;
}

bool CLTgenAPI::renderMap(unsigned colour, int channel) {
    if (!checkObjectsLayer() || !_layer->terrain()) return false;
    return _layer->terrain()->renderMap(colour, channel);
}

bool CLTgenAPI::mapToWorld(int sx, int sy, float* x, float* z) {
    if (!checkObjectsLayer() || !_layer->terrain()) return false;
    return _layer->terrain()->mapToWorld(sx, sy, x, z);
}

bool CLTgenAPI::worldToMap(float x, float z, short* sx, short* sy) {
    if (!checkObjectsLayer() || !_layer->terrain()) return false;
    return _layer->terrain()->worldToMap(x, z, sx, sy);
}

// The chosen device is read only once one is loaded; before that the name is empty.
std::string CLTgenAPI::deviceName() const { return CLDevice::deviceLoaded ? CLDevice::chosen().name : std::string(); }

// A layer without a device answers false, as the pointer is tested before it is used.
bool CLTgenAPI::profileMeasured() const { return _layer->device() && _layer->device()->profileMeasured(); }
