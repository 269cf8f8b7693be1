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
