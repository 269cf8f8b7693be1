/*
 * Builds the parts of a 3D scene renderer, wires them to each other and passes outside calls on to
 * them. init makes the device first and then the parts, which borrow raw pointers to one another,
 * so close takes them down in a matching order. For a frame, setTime refreshes light and colours,
 * setCamera stores the world offset and the height above ground, buildDisplayList sorts the
 * objects with that height, and render draws sky, terrain and objects in depth slices from far to
 * near. The parts share theRenderOptions and the static state of CLDevice, so a change made there
 * by one call is seen by the others.
 */
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLAfterBurner.h"
#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CLCCover.h"
#include "Projects/Objects/OBJECTSLAYER/CLNavaids.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLColorSet.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLGun.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/CLOverlay.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTCoverMgr.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTrails.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainTypes.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/ObjectsLayer";
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kDayMs = 86400000u;
constexpr uint32_t kMinuteMs = 60000u;
// Terrain types and the terrain cover need this much memory.
constexpr int kTerrainTypesMemoryMB = 48;
CLObjectsLayer* gCurrent = nullptr;

// Scales three channels by c and sets alpha to full: c = 0.5 with {200, 100, 50} gives 0xFF643219.
// Each product has to stay within 0 to 255, because converting a larger float to a byte is
// undefined.
uint32_t argb(float c, const uint8_t t[3]) {
    return 0xFF000000u | (uint32_t(uint8_t(c * t[0])) << 16) | (uint32_t(uint8_t(c * t[1])) << 8) |
           uint32_t(uint8_t(c * t[2]));
}

std::unique_ptr<CLTerrain> makeTerrain(bool tile, const std::string& objectsDir) {
    if (tile) return std::make_unique<CLTerrainWW>(objectsDir);
    return std::make_unique<CLTerrainCtm>(objectsDir);
}

// A function-local static, so the factory exists on first use whatever the order in which other
// statics are built. It is shared by every layer in the process.
CLObjectsLayer::TerrainFactory& factory() {
    static CLObjectsLayer::TerrainFactory f = makeTerrain;
    return f;
}

std::string readString(const char* section, const char* key, const char* def, const std::string& file) {
    char buf[260];
    plat::ini::getString(section, key, def, buf, sizeof buf, file.c_str());
    return buf;
}

// Adds the separator only where it is missing; an empty directory becomes a lone backslash.
std::string withBackslash(std::string dir) {
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

}  // namespace

// Takes effect the next time a terrain is made, in init or on a change of kind in openTerrain; a
// terrain already in use stays. An empty function brings back the built-in choice.
void CLObjectsLayer::setTerrainFactory(TerrainFactory f) {
    if (f) factory() = std::move(f);
    else factory() = makeTerrain;
}

CLObjectsLayer* CLObjectsLayer::current() { return gCurrent; }

CLObjectsLayer::CLObjectsLayer() = default;
CLObjectsLayer::~CLObjectsLayer() { close(); }

// The gate at the head of most public methods. It is closed before init and after close, and also
// between releaseDeviceObjects and restoreDeviceObjects, while the parts still exist but their
// device objects are gone.
bool CLObjectsLayer::checkInitialised() const {
    if (_initialised) return true;
    logError(theErrorLog(), kSource, __LINE__, "ObjectsLayer not initialized.");
    return false;
}

// Costs next to nothing when no trace list is set, since formatting comes after the test. Text
// beyond 159 characters is cut.
void CLObjectsLayer::trace(const char* format, ...) {
    if (!_trace) return;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    _trace->push_back(line);
}

// The database sits beside the settings file: "C:\data\render.ini" gives "C:\data\CTM_DB.ini". A
// settings name without a directory gives the bare file name.
std::string CLObjectsLayer::ctmDatabaseFile() const {
    const size_t slash = _settingsFile.find_last_of("\\/");
    return slash == std::string::npos ? std::string("CTM_DB.ini") : _settingsFile.substr(0, slash + 1) + "CTM_DB.ini";
}

int CLObjectsLayer::systemMemoryMB() const {
    // Before the profile is measured the machine is asked directly.
    if (CLDevice::profile.systemMemoryMB > 0) return CLDevice::profile.systemMemoryMB;
    // Clamped while still 64 bits wide, as a larger value would not survive the narrowing to int.
    return int(std::min<int64_t>(plat::sys::physicalMemoryMB(), 0x7FFFFFFF));
}

// keepOnNull decides what a missing TerTypeFile entry does. openTerrain passes true, so the types
// loaded before stay in use; init passes false, as there is nothing to keep. With true, the old
// types are cleared only once a new file name is known, and a load that then fails leaves no types
// at all.
void CLObjectsLayer::loadTerrainTypesFor(int ctmIndex, bool keepOnNull) {
    char section[32];
    std::snprintf(section, sizeof section, "CTM%d", ctmIndex);
    const std::string db = ctmDatabaseFile();
    const std::string file = readString(section, "TerTypeFile", "NULL", db);
    if (file == "NULL") {
        logError(theErrorLog(), kSource, __LINE__, "Can't get TerTypeFile path from section \"%s\" at \"%s\"", section,
                 db.c_str());
        if (!keepOnNull) _terrainTypes = false;
        return;
    }
    if (keepOnNull) clearTerrainTypes();
    _terrainTypes = loadTerrainTypes(file.c_str());
    if (!_terrainTypes) logError(theErrorLog(), kSource, __LINE__, "Error loading %s", file.c_str());
}

bool CLObjectsLayer::init(std::shared_ptr<plat::surf::DirectDraw> dd, std::shared_ptr<plat::surf::Surface> backBuffer,
                          const std::string& settingsFile, bool addInCard) {
    // A second init is refused before any member is touched, so the running layer is not
    // disturbed.
    if (_initialised) return false;
    _settingsFile = settingsFile;
    _objectsDir = readString("Render", "3DObjectsDir", "NULL", _settingsFile);
    _device = std::make_unique<CLDevice>(&theRenderOptions);
    _device->setSettingsFile(_settingsFile);
    const int emulation = int(plat::ini::getInt("Render", "EnableEmulation", 0, _settingsFile.c_str()));
    // On failure the device is dropped and _initialised stays false, so init can be called again.
    // No other part has been made by then.
    if (!_device->chooseDevice(dd, backBuffer, emulation, addInCard) || !_device->createDevice(backBuffer)) {
        logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
        _device.reset();
        return false;
    }
    _objectsDir = withBackslash(_objectsDir);
    _colorSet = std::make_unique<CLColorSet>("Tgen.TCS");
    _clumps = std::make_unique<CLClumps>(_objectsDir);
    _textureLoader = std::make_unique<CLTextureLoader>(_objectsDir);
    _sprites = std::make_unique<CLSprite>(_objectsDir);
    _overlay = std::make_unique<CLOverlay>();
    _trails = std::make_unique<CLTrails>(_settingsFile);
    _events = std::make_unique<CLEventList>(_clumps.get());
    // The camera is made before the parts that keep it.
    _camera = std::make_unique<CLDeviceCamera>();
    // From here on the parts are handed raw pointers to each other. Whatever is passed must
    // already exist and must outlive its user, which fixes both this order and the one in close.
    _clumps->setCamera(_camera.get());
    _lights = std::make_unique<CLLights>(_sprites.get(), _camera.get(), worldOffset);
    _gun = std::make_unique<CLGun>(_sprites.get());
    _gun->setCamera(_camera.get(), worldOffset);
    _afterBurner = std::make_unique<CLAfterBurner>(_sprites.get());
    _atmosphere = std::make_unique<CLAtmosphere>(_sprites.get(), _camera.get());
    // The events borrow the wind vector from inside the atmosphere, so the atmosphere has to be
    // made first and released after them.
    _events->setParts(_sprites.get(), _camera.get(), worldOffset, _gun.get(), _atmosphere->windVector());
    _trails->setParts(_sprites.get(), _camera.get(), worldOffset, _events.get());
    // A layer starts with the terrain that is not made of tiles; openTerrain swaps it when a name
    // asks for the other kind.
    _terrain = factory()(false, _objectsDir);
    _tileTerrain = false;
    _displayList = std::make_unique<CLDisplayList>(this);
    _ctmIndex = int(plat::ini::getInt("Terrain", "CTMIndex", 0, _settingsFile.c_str()));
    // Set before the calls below because setFov goes through checkInitialised and would otherwise
    // be refused.
    _initialised = true;
    gCurrent = this;
    setFov(40.0f);
    _camera->setCameraPose(0, 0, 0, 0, 0, 0);
    _device->setTime(plat::time::tickMs());
    _terrainTypes = false;
    if (systemMemoryMB() >= kTerrainTypesMemoryMB) loadTerrainTypesFor(_ctmIndex, false);
    return true;
}

// Each animation is optional: one that is not found leaves its user as it was, while the rest are
// still handed out. The lens flare serves twice, for the atmosphere's sun and for the flash of
// events. Without sprites, or when the loader reports failure, nothing is set.
void CLObjectsLayer::loadResources(const std::string& settingsFile) {
    if (!_sprites) return;
    BuiltInAnimations a;
    if (!_sprites->loadBuiltInAnimations(settingsFile, a)) return;
    if (a.lensFlare) {
        _atmosphere->setLensFlareAnimation(a.lensFlare);
        _events->setFlashAnimation(a.lensFlare);
    }
    if (a.moon) _atmosphere->setMoonAnimation(a.moon);
    _atmosphere->loadCloudTextures("clouds", "Cloud.tga", 252);
    if (a.afterBurn) _afterBurner->setAfterBurnAnimation(a.afterBurn);
    if (a.engine) _afterBurner->setEngineAnimation(a.engine);
    if (a.gunFire) _gun->setFireAnimation(a.gunFire);
    if (a.gunBullet) _gun->setBulletAnimation(a.gunBullet);
    if (a.gunHaze) _gun->setHazeAnimation(a.gunHaze);
    _lights->setAnimations(a.lightHalo, a.lightBeam);
    if (_clumps && _clumps->isInitialised()) {
        int nodes = 0;
        // The dome is kept as a plain pointer to a frame made by the clumps. close and
        // removeObject set it to null when the frame goes.
        _dome = _clumps->create3DFrame(nullptr, "UL_dome.P3D", &nodes, nullptr, 0, nullptr, nullptr, 0, 1.0f, false);
        if (_dome) _events->setDome(_dome);
    }
}

bool CLObjectsLayer::finishDeviceSetup(plat::surf::Surface* primary) {
    if (!checkInitialised()) return false;
    const RenderOptions& o = theRenderOptions;
    // Fog is switched on before the alpha test, which is about fog and alpha working together. A
    // failed test is logged and the setup goes on.
    _device->setFog(true, 3, o.fogColour, o.fogEndDivisor, 100.0f, 50000.0f);
    if (!_device->testFogAlpha())
        logError(theErrorLog(), kSource, __LINE__, "device can't use alpha-channel with fog! (fog disable)");
    // The smoke segment's first frame serves as the test texture.
    plat::d3d::Texture* test = nullptr;
    const AnimAssociation* smoke = _sprites ? _sprites->association(1) : nullptr;
    if (smoke && smoke->animation && smoke->animation->frames[0]) {
        // The frame is made the current texture first, and its resident texture is read only
        // afterwards. Without a smoke animation the profile is built with a null test texture.
        CLTextureCache::setCurrentTexture(smoke->animation->frames[0]);
        test = smoke->animation->frames[0]->residentTexture.get();
    }
    _device->buildSystemProfile(primary, test);
    CLTextureLoader::chooseTextureShrink();
    CLTextureCache::resetTextureBinding();
    return true;
}

bool CLObjectsLayer::initTerrain() {
    if (!checkInitialised() || !_terrain) return false;
    return _terrain->initTerrain();
}

bool CLObjectsLayer::startTrails() {
    if (!checkInitialised()) return false;
    _trails->setUpTrailTypes();
    return true;
}

bool CLObjectsLayer::setClearTarget(bool on) {
    if (!checkInitialised()) return false;
    CLDevice::clearTarget = on;
    return true;
}

// Users go before what they point to: lights, gun, afterburner, trails, events and atmosphere
// before the sprites and camera, trails before events, and the device last. Keep this when adding
// a part. The method can run twice, since the destructor calls it again after an explicit close.
void CLObjectsLayer::close() {
    _initialised = false;
    // Another layer may have become the current one since, and its registration must stay.
    if (gCurrent == this) gCurrent = nullptr;
    if (_terrainTypes) clearTerrainTypes();
    _terrainTypes = false;
    _colorSet.reset();
    _lights.reset();
    _coverMgr.reset();
    _cityCover.reset();
    _navaids.reset();
    _airports.reset();
    _gun.reset();
    _afterBurner.reset();
    _trails.reset();
    _overlay.reset();
    _events.reset();
    _atmosphere.reset();
    _terrain.reset();
    _displayList.reset();
    _dome = nullptr;
    _clumps.reset();
    _sprites.reset();
    _camera.reset();
    _textureLoader.reset();
    _device.reset();
    // -2 differs from every real index and also from the -1 of a terrain with none open, so the
    // next refreshTerrainCover is sure to load.
    _coverCtmIndex = -2;
}

// Drops what lives on the device while the parts and their data stay. Materials, textures and
// terrain objects are released before the device itself, and the cleared flag makes the other
// calls refuse until restoreDeviceObjects.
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
    // Has to precede applyRenderOptions at the end, which checks the flag. The device is back by
    // now, so materials and terrain objects can be made again.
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

// --- Terrain ----------------------------------------------------------------------------------

int CLObjectsLayer::createPivot() {
    if (!checkInitialised()) return -1;
    return _terrain ? _terrain->createPivot() : -1;
}

bool CLObjectsLayer::getTerrainExtent(float& width, float& depth) {
    if (!checkInitialised()) return false;
    return _terrain && _terrain->getExtent(&width, &depth);
}

// Returns 0 for a point without terrain as well as for ground at height 0; getTerrainInfo tells
// the two apart.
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

// Events age and the display list is emptied even without a terrain, so a false result speaks only
// of the terrain's part.
bool CLObjectsLayer::beginFrame() {
    if (!checkInitialised()) return false;
    _events->ageEvents();
    _displayList->clear();
    return _terrain && _terrain->beginFrame();
}

bool CLObjectsLayer::endFrame() {
    if (!checkInitialised()) return false;
    // Trail events are emitted before the trails are updated, so they come from the state that the
    // frame has just shown.
    _trails->emitTrailEvents();
    _trails->update();
    return _terrain && _terrain->endFrame();
}

bool CLObjectsLayer::openTerrain(const char* name) {
    if (!checkInitialised() || !name) return false;
    // Read before a possible swap below, because a new terrain would no longer know the index that
    // was open.
    const int before = _terrain ? _terrain->getCTMIndex() : -1;
    // The name alone picks the kind: a prefix of TILE_, in either case of letters, means a tile
    // terrain.
    const bool tile = plat::crt::strnicmp(name, "TILE_", 5) == 0;
    const char* ini = _settingsFile.c_str();
    if (tile != _tileTerrain || !_terrain) {
        const std::string dir = withBackslash(readString("Render", "3DObjectsDir", "NULL", _settingsFile));
        // The replacement is made while the old terrain is still there, so a factory that returns
        // null costs nothing.
        std::unique_ptr<CLTerrain> next = factory()(tile, dir);
        if (!next) {
            // The terrain in use stays.
            logError(theErrorLog(), kSource, __LINE__, "openTerrain: no terrain of the kind of \"%s\".", name);
            return false;
        }
        _terrain.reset();
        _objectsDir = dir;
        _terrain = std::move(next);
        _tileTerrain = tile;
        initTerrain();
        _terrain->applyDetailSettings();
        if (tile) {
            const int kind = int(plat::ini::getInt("Stream", "CCoverType", 0, ini));
            // Kinds other than 1 to 3 make no city cover, and render then skips that step.
            if (kind >= 1 && kind <= 3) _cityCover = std::make_unique<CLCCover>(kind);
            // The data a tile terrain emulates beside its tiles.
            if (plat::ini::getInt("Stream", "Navaids", 0, ini) != 0) _navaids = std::make_unique<CLNavaids>(_settingsFile);
            if (plat::ini::getInt("Stream", "Airports", 0, ini) != 0) _airports = std::make_unique<CLAirports>();
        } else {
            _cityCover.reset();
            _navaids.reset();
            _airports.reset();
        }
    }
    // From here on both paths meet: a terrain just swapped in and one kept from before open the
    // name in the same way. An index of -1 leaves the terrain types and cover untouched.
    const int index = _terrain->setCTM(name);
    if (index == -1) {
        // Emulated tiles open no database, yet the terrain they give is there to fly over.
        const auto* tiles = dynamic_cast<const CLTerrainWW*>(_terrain.get());
        return tiles && tiles->isEmulating();
    }
    // The same index as before needs no new types or cover, so reopening the current terrain is
    // cheap.
    if (index == before) return true;
    _ctmIndex = index;
    if (systemMemoryMB() >= kTerrainTypesMemoryMB) loadTerrainTypesFor(index, true);
    // The old cover belongs to the previous index and goes even where memory is too low to make a
    // new one.
    _coverMgr.reset();
    if (systemMemoryMB() < kTerrainTypesMemoryMB) return true;
    _coverMgr = std::make_unique<CLTCoverMgr>(_clumps.get(), index);
    refreshTerrainCover();
    return true;
}

// Loads the cover once for each change of index. The index is noted before loading, so a failed
// load is not tried again on the next call; it drops the manager instead, and render goes on
// without terrain cover.
void CLObjectsLayer::refreshTerrainCover() {
    if (!_coverMgr || !_terrain) return;
    const int index = _terrain->getCTMIndex();
    if (index == _coverCtmIndex) return;
    _coverCtmIndex = index;
    if (!_coverMgr->loadGroups() || !_coverMgr->loadFields()) _coverMgr.reset();
}

bool CLObjectsLayer::getTerrainFile2(char* out, size_t size) {
    if (!checkInitialised() || !_terrain || !out || size == 0) return false;
    const int index = _terrain->getCTMIndex();
    if (index == -1) return false;
    char section[32];
    std::snprintf(section, sizeof section, "CTM%d", index);
    // Writes at most 260 bytes, whatever the caller's size. A missing entry still returns true and
    // leaves the text NULL in out, so callers have to compare it.
    plat::ini::getString(section, "File2", "NULL", out, std::min<size_t>(size, 260), ctmDatabaseFile().c_str());
    return true;
}

bool CLObjectsLayer::getTerrainType(float x, float z, int type) {
    if (!checkInitialised()) return false;
    // Without loaded types the whole terrain counts as type 1: asking for 1 gives true, asking for
    // 4 gives false.
    if (!_terrainTypes) return type == 1;
    int answer = type;
    return queryTerrainType(type, &answer, double(x), double(z)) && answer == 1;
}

bool CLObjectsLayer::intersectTerrainFromCamera(float x, float z, float y, float* hx, float* hz, float* hy) {
    if (!checkInitialised() || !_terrain) return false;
    float cx = 0, cz = 0, cy = 0;
    _camera->getPosition(cx, cz, cy);
    // The camera lives in shifted space and the terrain in world space, so the offset is taken off
    // again. With the viewer at x = 500 the offset is -500 and the camera is at 0, which gives 0 -
    // (-500) = 500. The target point is expected in world space already.
    return _terrain->intersectSegment(cx - worldOffset[0], cz - worldOffset[1], cy, x, z, y, hx, hz, hy);
}

bool CLObjectsLayer::pickTerrain(int screenX, int screenY, float* hx, float* hz, float* hy) {
    if (!checkInitialised() || !_terrain) return false;
    // The view ray is followed down to the lowest height of the terrain. Any ground seen through
    // the pixel then lies between the camera and that point, where the segment test can find it.
    const float lowest = _terrain->getLowestHeight();
    float x = 0, z = 0, y = 0;
    // Screen positions are cut to signed 16 bits, so 65535 counts as -1. False means the ray gives
    // no point on the lowest level, as when it looks above the horizon.
    if (!_camera->screenToGround(lowest, float(int16_t(screenX)), float(int16_t(screenY)), x, z, y)) return false;
    intersectTerrainFromCamera(x - worldOffset[0], z - worldOffset[1], y, hx, hz, hy);
    return true;
}

// --- Per frame --------------------------------------------------------------------------------

bool CLObjectsLayer::setCamera(int pivot, float x, float z, float y, float pitch, float heading, float roll, float dx,
                               float dz, float dy) {
    if (!checkInitialised()) return false;
    // The sprites want the roll in radians, while the angles handed to the camera stay in degrees.
    _sprites->setRoll(roll * kPi / 180.0f);
    float g = 0.0f;
    if (!_terrain || !_terrain->getHeight(x, z, &g, nullptr, nullptr, nullptr)) g = 0.0f;
    // The height over the ground, not over sea level, sets where the depth slices split, so this
    // has to run before buildDisplayList and render. Without terrain under the point the ground
    // counts as 0.
    heightAboveGround = y - g;
    cameraDisplacement[0] = dx, cameraDisplacement[1] = dz, cameraDisplacement[2] = dy;
    // The world is moved and the camera stays at the horizontal origin. Coordinates near the
    // viewer stay small this way, where floats are finest. Height is not shifted, hence the 0 here
    // and the y in the pose.
    worldOffset[0] = -x, worldOffset[1] = -z, worldOffset[2] = 0;
    _camera->setCameraPose(0, 0, y, pitch, heading, roll);
    if (_terrain) _terrain->updatePivot(pivot);
    return true;
}

bool CLObjectsLayer::setViewport(const int rect[4]) {
    if (!checkInitialised()) return false;
    if (!_device->setViewport(rect[0], rect[1], rect[2], rect[3])) return false;
    // Read back only after the device has accepted the rectangle; a refused one leaves the camera
    // as it was.
    _camera->updateViewportValues();
    if (_terrain) _terrain->applyDetailSettings();
    _atmosphere->applySkyColours();
    return true;
}

bool CLObjectsLayer::setFov(float degrees) {
    if (!checkInitialised()) return false;
    _device->setFov(degrees);
    // The camera takes the tangent of half the angle, hence 360 and not 180: 40 degrees gives
    // tan(20°), about 0.364.
    _camera->setFieldOfView(std::tan(degrees * kPi / 360.0f));
    _camera->updateViewportValues();
    return true;
}

bool CLObjectsLayer::setDepthRange(float near, float far) {
    if (!checkInitialised()) return false;
    // render changes the planes several times a frame, and an unchanged pair is skipped. Device
    // and camera are set together so that drawing and projection agree. Note that setNearFar takes
    // the far plane first.
    if (near == CLDevice::nearPlane && far == CLDevice::farPlane) return true;
    _device->setNearFar(far, near);
    _camera->setNearDistance(near);
    _camera->setFarDistance(far);
    return true;
}

// The depth at which the scene is split into a far and a nearer part. It is the height above
// ground when that lies strictly between 0.2 and 40, otherwise 40: a height of 10 gives 10, while
// 0.1 and 3000 both give 40. buildDisplayList and render each ask for it, so the camera should not
// move between the two.
float CLObjectsLayer::sliceDepth() const {
    return heightAboveGround > 0.2f && heightAboveGround < 40.0f ? heightAboveGround : 40.0f;
}

// Sight grows with height up to a limit: 25000 at height 0, 60000 at 10000, and 100000 from about
// 21429 upwards.
float CLObjectsLayer::farDistance() const {
    float x = 0, y = 0, height = 0;
    if (_camera) _camera->getPosition(x, y, height);
    return std::min(25000.0f + 3.5f * height, 100000.0f);
}

bool CLObjectsLayer::buildDisplayList(int rootCount, DisplayObject* roots, int childCount, DisplayObject* children) {
    if (!checkInitialised()) return false;
    _displayList->buildDisplayList(rootCount, roots, childCount, children, sliceDepth());
    return true;
}

bool CLObjectsLayer::beginScene() {
    if (!checkInitialised()) return false;
    _device->clearViewport();
    CLTextureCache::resetTextureBinding();
    return true;
}

// Draws from far to near in slices, each with depth planes of its own. One range from 0.4 to
// 100000 would have a ratio of 250000 and leave little depth precision far out; split at 40 the
// ratios are 2500 and about 100. The depth buffer is cleared between the two, so anything drawn
// later covers the far slice, which is right only because it is nearer. Steps must not move across
// that clear without thought.
bool CLObjectsLayer::render() {
    if (!checkInitialised()) return false;
    // 1. A lost surface skips the frame; the device has restored it.
    if (!_device->checkSurfaces()) {
        trace("surface lost");
        return true;
    }
    trace("surfaces");
    RenderOptions& o = theRenderOptions;
    // 2-3. Colours for the view's heading, the fog colour and the sky.
    _colorSet->getColorSetColors(int(lastTimeOfDay / kMinuteMs), int(_camera->getHeading()), colours);
    // Done every frame, not just when the time moves on, because the colours also depend on the
    // camera's heading.
    _device->setFogColour(argb(o.cloudLightFactor, colours[5]));
    _atmosphere->applySkyColours();
    // 4-6. Far distance, slice depth and the far slice's depth range and fog.
    const float far = farDistance();
    // Taken once for the whole frame, so the cloud dome is drawn in exactly one of its two places
    // below.
    const bool aboveClouds = _camera->isCameraAboveLimit();
    const float h = sliceDepth();
    const bool effects = o.effectsDetailLevel > 0;
    setDepthRange(h, far);
    // Fog starts at 35 percent of the far distance and is full at its end: 8750 to 25000 for a
    // camera at height 0.
    _device->setFog(o.fog != 0, 3, o.fogColour, o.fogEndDivisor, 0.35f * far, far);
    trace("far planes %g %g fog %d from %g", double(h), double(far), o.fog, double(0.35f * far));
    // 7-8. Sky and ground.
    const int horizon = _terrain ? _terrain->getHorizonProfile(_atmosphere->horizonBuffer()) : 0;
    // The terrain has just written its horizon into the atmosphere's own buffer, and the count
    // tells how much of it to use; 0 means no terrain.
    _atmosphere->renderSky(o.night != 0, horizon);
    trace("sky");
    if (_terrain) _terrain->render();
    trace("terrain");
    // 9-11. Cloud dome below the clouds, terrain cover, city cover.
    if (!aboveClouds && effects) {
        // Seen from below, the clouds lie behind the objects and are drawn before them. Seen from
        // above, they lie over the ground and come after the far slice.
        _atmosphere->drawCloudDome(false);
        trace("cloud dome");
    }
    if (o.coverDetailLevel > 0 && _coverMgr) {
        _coverMgr->update();
        _coverMgr->draw();
        trace("terrain cover");
    }
    if (_cityCover) {
        _cityCover->update();
        _cityCover->draw();
        trace("city cover");
    }
    // 12-16. The far slice of the display list.
    _device->setTextureFiltering(1);
    // The lights stay on through all the slices and are switched off near the end under the same
    // option, so the option must not change within a frame.
    if (o.objectLights) _displayList->lightListOn();
    // first 0 and last -1 stand for an empty range.
    int first = 0, last = -1;
    _displayList->findDepthRange(h, 100000.0f, first, last);
    if (first <= last) _displayList->drawDisplayRange(first, last);
    _displayList->drawLightGlows();
    trace("far slice [%g, 100000) entries %d..%d", double(h), first, last);
    // Trails are drawn here and again in the middle slice, each time under the planes and fog of
    // that pass.
    _trails->drawTrails();
    if (effects) {
        if (aboveClouds) {
            _atmosphere->drawCloudDome(true);
            trace("cloud dome above");
        }
        _atmosphere->drawPuffs();
        trace("puffs");
    }
    // 17-21. Depth clear, the middle slice without fog.
    _device->clearDepth();
    trace("depth clear");
    // The far plane lies 0.1 beyond the split, so that geometry right at the edge of the slice is
    // not cut off.
    setDepthRange(0.4f, h + 0.1f);
    _device->setFog(false, 0, o.fogColour, o.fogEndDivisor, 0.35f * far, far);
    trace("near planes %g %g fog off", 0.4, double(h + 0.1f));
    _displayList->findDepthRange(3.5f, h, first, last);
    if (last >= 0 && first < _displayList->count()) {
        _displayList->drawDisplayRange(first, last);
        _displayList->drawLightGlows();
    }
    trace("middle slice [3.5, %g) entries %d..%d", double(h), first, last);
    _trails->drawTrails();
    if (effects) {
        _atmosphere->drawAfterTerrain(aboveClouds);
        trace("after terrain");
    }
    // 22-28. The near slice, glare, lights off, the normal depth range, the statistics overlay.
    _displayList->findDepthRange(-10000.0f, 3.5f, first, last);
    // The lower bound of -10000 also takes in entries whose depth is negative. This slice shares
    // the planes and the depth buffer of the middle one.
    if (last >= 0 && first < _displayList->count()) _displayList->drawDisplayRange(first, last);
    trace("near slice [-10000, 3.5) entries %d..%d", first, last);
    _device->setTextureFiltering(0);
    if (effects) {
        _atmosphere->drawSunGlare();
        trace("sun glare");
    }
    if (o.objectLights) _displayList->lightListOff();
    // Leaves one range over the whole scene, so that projections between frames do not work with
    // the planes of the last slice.
    setDepthRange(1.0f, far);
    CLTextureCache::drawTextureCacheOverlay();
    _device->flushScene();
    trace("flush");
    return true;
}

bool CLObjectsLayer::renderReferenceObjects() {
    if (!checkInitialised()) return false;
    if (!_device->checkSurfaces()) return true;
    RenderOptions& o = theRenderOptions;
    // Fog and shadows are turned off in the shared options for this one pass, so the old values
    // are kept here and put back below.
    const uint8_t fog = o.fog, shadows = o.shadows;
    o.fog = 0;
    o.shadows = 0;
    CLTextureCache::releaseAllResident();
    // The changed options reach the device only through this call, and so do the restored ones
    // through the second. Each also sets recompute, so the next setTime works the light out anew.
    applyRenderOptions(o);
    // Draws the whole list in one go without slices; an empty list gives the range 0 to -1.
    _displayList->drawDisplayRange(0, _displayList->count() - 1);
    o.shadows = shadows;
    o.fog = fog;
    applyRenderOptions(o);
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
    // Setting the same time again does not count as a new frame. The counters are closed before
    // the new time is handed to the device.
    if (time != CLDevice::lastFrameTime) {
        ++CLDevice::framesDrawn;
        CLDevice::primitivesDrawn += CLDevice::primitiveCount / 3;
        CLDevice::primitiveCount = 0;
    }
    _device->setTime(time);
    const uint32_t t = time % kDayMs;
    // The subtraction is unsigned, so going back in time or past midnight wraps to a huge number
    // and recomputes at once: 500 after 86399000 is far above a minute. Forward steps of up to a
    // minute are skipped unless recompute is set.
    if (uint32_t(t - lastTimeOfDay) > kMinuteMs || recompute) {
        // Stored before the call, because computeTimeOfDay reads lastTimeOfDay for the colours.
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
    // The day runs from minute 300 to 1140, 5:00 to 19:00, and d goes from 0 to 1 across it. Noon,
    // minute 720, gives d = 0.5.
    const float d = (m - 300.0f) / 840.0f;
    auto rad = [](float deg) { return deg * kPi / 180.0f; };
    if (d >= 0.0f && d <= 1.0f) {
        // o.night still holds the previous state here, so the unlit objects are recoloured only on
        // the change from night to day. It must be cleared after this test.
        if (o.night) _clumps->updateUnlitedObjectsColors(false);
        const float a = d * 180.0f + 90.0f;
        _colorSet->setSunAzimuth(int(a));
        lightVector[0] = -std::sin(rad(a));
        lightVector[1] = -std::cos(rad(a));
        // The vector points from the sun to the ground, so its height is mostly negative: noon
        // gives a = 180 and 0.04 - 2 = -1.96. At both ends of the day it is 0.04, almost level.
        lightVector[2] = 0.04f - 2.0f * std::sin(rad(a - 90.0f));
        o.night = 0;
        // Full daylight covers minutes 468 to 972, or 7:48 to 16:12.
        o.fullDaylight = (d >= 0.2f && d <= 0.8f) ? 1 : 0;
        // The distance from noon, 0 at noon and 1 at either end. The level is 1 up to f = 0.55 and
        // falls to 0.55 at f = 1. Stars are hidden below f = 0.75, then fade in to 255, which
        // means before 6:45 and after 17:15.
        const float f = std::fabs(2.0f * (d - 0.5f));
        o.daylightLevel = std::min(1.55f - f, 1.0f);
        _atmosphere->setStarAlpha(f >= 0.75f ? int((f - 0.75f) * 4.0f * 255.0f) : 0);
    } else {
        // Runs once on entering the night, as the flag is set further down. The level and the star
        // alpha then hold until day.
        if (!o.night) {
            _clumps->updateUnlitedObjectsColors(true);
            o.daylightLevel = 0.25f;
            _atmosphere->setStarAlpha(255);
        }
        // Counts the minutes since 19:00 across midnight, 0 to 600: 22:00 is 1320 - 1140 = 180,
        // and 4:00 is 240 + 300 = 540. The light is steepest at midnight, x = 300.
        const float x = t < 18000000u ? m + 300.0f : m - 1140.0f;
        const float a = x / 600.0f * 180.0f + 90.0f;
        _colorSet->setSunAzimuth(int(a));
        lightVector[0] = -std::sin(rad(a));
        lightVector[1] = -std::cos(rad(a));
        lightVector[2] = -std::sin(rad(a - 90.0f));
        o.night = 1;
        o.fullDaylight = 0;
    }
    _colorSet->getColorSetColors(int(lastTimeOfDay / kMinuteMs), int(_camera->getHeading()), colours);
    updateLightAndColours(true);
    return true;
}

bool CLObjectsLayer::updateLightAndColours(bool applyTerrainDetail) {
    if (!checkInitialised()) return false;
    RenderOptions& o = theRenderOptions;
    const float c = o.cloudLightFactor;
    // Rows of the colour table: 5 fog, 4 clouds, 3 sky, 2 ground, 1 light, 0 sun. The first four
    // are dimmed by the cloud factor, while light and sun are passed on as they are.
    _device->setFogColour(argb(c, colours[5]));
    o.groundColour = argb(c, colours[2]);
    o.cloudColour = argb(c, colours[4]);
    o.skyColour = argb(c, colours[3]);
    setLightVector(lightVector[0], lightVector[1], lightVector[2], colours[1], colours[0]);
    _atmosphere->applySkyColours();
    if (_terrain) {
        // The caller chooses between applying the terrain's detail settings and the lighter step
        // of its colour alone.
        if (applyTerrainDetail) _terrain->applyDetailSettings();
        else _terrain->applyTerrainColor();
    }
    _clumps->setRunwayColors();
    return true;
}

bool CLObjectsLayer::setLightVector(float x, float z, float y, const uint8_t light[3], const uint8_t sun[3]) {
    if (!checkInitialised()) return false;
    // A zero vector has no direction and would divide by zero below. The previous light stays in
    // force.
    if (x == 0.0f && z == 0.0f && y == 0.0f) {
        logError(theErrorLog(), kSource, __LINE__, "Invalid light vector");
        return false;
    }
    const float n = std::sqrt(x * x + z * z + y * y);
    // Atmosphere, display list and device get the same unit vector, so sun, shadows and shading
    // agree. The height comes last, as in the parameters.
    const float u = x / n, v = z / n, w = y / n;
    _atmosphere->setSunLight(u, v, w, sun);
    _displayList->setSunDirection(u, v, w);
    return _device->setLight(u, v, w, light[0], light[1], light[2]);
}

bool CLObjectsLayer::applyRenderOptions(const RenderOptions& options) {
    if (!checkInitialised()) return false;
    const RenderOptions copy = options;  // the record may be the layer's own
    _atmosphere->selectCloudTexture(copy.cloudCoverage);
    _device->applyRenderOptions(copy);
    if (_terrain) _terrain->applyDetailSettings();
    _atmosphere->applySkyColours();
    // Light and colours are not worked out here; the next setTime does it, however little time has
    // passed.
    recompute = true;
    return true;
}

bool CLObjectsLayer::applyWeather(const RenderOptions& options) {
    if (!checkInitialised()) return false;
    const RenderOptions copy = options;
    // Puff layers are made on the first weather call and kept from then on.
    if (!_atmosphere->hasPuffLayers()) _atmosphere->createPuffLayers();
    _device->applyRenderOptions(copy);
    _atmosphere->selectCloudTexture(copy.cloudCoverage);
    _atmosphere->applyWeather();
    return true;
}

bool CLObjectsLayer::clearEvents() {
    if (!checkInitialised()) return false;
    _events->removeAllEvents();
    // Clearing the flag makes computeTimeOfDay treat a night that is still going on as a fresh
    // change from day, so the night colours and star alpha are set again.
    theRenderOptions.night = 0;
    recompute = true;
    CLTextureCache::releaseAllResident();
    CLTextureCache::resetTextureBinding();
    _trails->releaseTrail(nullptr);
    if (_coverMgr) _coverMgr->releaseInstances();
    return true;
}

bool CLObjectsLayer::getSunsetSunrise(int& sunset, int& sunrise) {
    if (!checkInitialised()) return false;
    // Milliseconds of the day: 68400000 is 19:00 and 18000000 is 5:00. They have to match the
    // limits of 300 and 1140 minutes in computeTimeOfDay.
    sunset = 68400000;
    sunrise = 18000000;
    return true;
}

// --- 3D frames, animations, effects and projection --------------------------------------------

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

// kind tells what object points to, 1 a frame and 2 an animation; the casts check nothing, so a
// wrong kind reads the wrong type. Any other kind returns false, and an exception is logged and
// turned into false.
bool CLObjectsLayer::removeObject(int kind, void* object) {
    if (!checkInitialised()) return false;
    try {
        if (kind == 1) {
            auto* frame = static_cast<ModelFrame*>(object);
            // Events and the dome pointer are dropped only when the clumps report the frame
            // removed; otherwise they stay as they are. The result is true either way.
            if (_clumps->removeFrame(frame)) {
                _events->removeEventsOf(frame);
                if (frame == _dome) _dome = nullptr;
            }
            return true;
        }
        if (kind == 2) return _sprites->removeAnimation(static_cast<SpriteAnimation*>(object));
        return false;
    } catch (...) {
        logError(theErrorLog(), kSource, __LINE__, "FATAL ERROR at removeObject");
        return false;
    }
}

SpriteAnimation* CLObjectsLayer::loadAnimation(const char* directory, const char* fileName, int id, float size,
                                               int frameCount) {
    if (!checkInitialised()) return nullptr;
    return _sprites->loadAnimation(directory, fileName, id, size, frameCount);
}

bool CLObjectsLayer::associateAnimation(SpriteAnimation* animation, int slot, float time, float size) {
    if (!checkInitialised()) return false;
    return _sprites->associate(animation, slot, time, size);
}

bool CLObjectsLayer::addEvent(const RenderEventRequest& event) {
    if (!checkInitialised()) return false;
    return _events->addEvent(event);
}

Trail* CLObjectsLayer::createTrail(int type, float x, float y, float z) {
    if (!checkInitialised()) return nullptr;
    return _trails->createTrail(type, x, y, z);
}

bool CLObjectsLayer::addTrailPoint(Trail* trail, float x, float y, float z) {
    if (!checkInitialised()) return false;
    return _trails->addPoint(trail, x, y, z);
}

bool CLObjectsLayer::releaseTrail(Trail* trail) {
    if (!checkInitialised()) return false;
    _trails->releaseTrail(trail);
    return true;
}

bool CLObjectsLayer::getTrailOldestPointPos(Trail* trail, float* x, float* y, float* z, int n) {
    if (!checkInitialised()) return false;
    return _trails->getTrailOldestPointPos(trail, x, y, z, n);
}

// The rectangle is drawn at once over what is already there, so this belongs after render; the
// flush sends it on.
bool CLObjectsLayer::addOverlay(const int* rect, int red, int green, int blue, int alpha) {
    if (!checkInitialised()) return false;
    _overlay->drawRectangle(rect, red, green, blue, alpha, true);
    _device->flushScene();
    return true;
}

bool CLObjectsLayer::removeOverlay(float gLoad, bool draw) {
    if (!checkInitialised()) return false;
    // Passes the g load to the overlay and flushes only when the overlay reports true.
    if (!_overlay->updateGVision(gLoad, draw)) return false;
    _device->flushScene();
    return true;
}

bool CLObjectsLayer::project(float x, float z, float y, float& sx, float& sy, float& depth) {
    if (!checkInitialised()) return false;
    // World to shifted space, the opposite of intersectTerrainFromCamera: with the viewer at x =
    // 500, a point at 530 becomes 30. The three results are written even when the point is not
    // visible, so check the return value before using them.
    const ProjectedPoint p = _camera->projectPointStrict(x + worldOffset[0], z + worldOffset[1], y);
    sx = p.x, sy = p.y, depth = p.depth;
    return p.visible;
}

bool CLObjectsLayer::worldToScreen(float x, float z, float y, int& sx, int& sy, float& depth) {
    if (!checkInitialised()) return false;
    return _camera->projectPointClamped(x + worldOffset[0], z + worldOffset[1], y, sx, sy, depth);
}
