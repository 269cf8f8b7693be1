#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

#include "platform/dbg.h"

CLTgenAPI* theCLTgenAPI = nullptr;

CLTgenAPI::CLTgenAPI() = default;
CLTgenAPI::~CLTgenAPI() = default;

bool CLTgenAPI::checkObjectsLayer() const {
    if (_objectsLayerUp) return true;
    plat::dbg::debugOut("ObjectsLayer not initialized.\n");
    return false;
}

float CLTgenAPI::getTerrainHeight(float, float) {
    // No terrain is loaded by this layer yet: the ground is at 0.
    return 0.0f;
}

// Asked on every terrain-following query, so a layer that is down answers quietly.
bool CLTgenAPI::getTerrainInfo(float x, float y, int, float& height, float& nx, float& ny, float& nz) {
    if (!_objectsLayerUp) return false;
    height = getTerrainHeight(x, y);
    nx = 0.0f;
    ny = 0.0f;
    nz = 1.0f;
    return true;
}

bool CLTgenAPI::getTerrainType(float, float, int) { return false; }

bool CLTgenAPI::getTerrainExtent(float& width, float& height) {
    if (!_objectsLayerUp) return false;
    width = kDefaultTerrainExtent;
    height = kDefaultTerrainExtent;
    return true;
}

bool CLTgenAPI::getSunsetSunrise(int& sunset, int& sunrise) {
    if (!checkObjectsLayer()) return false;
    sunset = kSunsetMs;
    sunrise = kSunriseMs;
    return true;
}

Vec3 CLTgenAPI::getObjectDimensions(const GraphicObject* object) {
    if (!checkObjectsLayer() || !object) return Vec3();
    return Vec3();
}

int CLTgenAPI::getObjectVertices(const GraphicObject* object, float*) {
    // No model geometry is held by this layer yet, so every object is unknown to it.
    if (!checkObjectsLayer() || !object) return 0;
    return 0;
}

void CLTgenAPI::openTerrain(const std::string& name) { _terrainName = name; }

// No profile is known until the renderer measures one, so every machine is treated alike.
bool CLTgenAPI::getSystemProfile(SystemProfile&) { return false; }

void CLTgenAPI::clearEvents() {}
