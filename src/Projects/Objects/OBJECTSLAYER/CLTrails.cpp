#include "Projects/Objects/OBJECTSLAYER/CLTrails.h"

Trail* CLTrails::createTrail(int, float, float, float) { return nullptr; }
bool CLTrails::addPoint(Trail* trail, float, float, float) { return isTrail(trail); }
int CLTrails::releaseTrail(Trail*) { return _count; }
bool CLTrails::getTrailOldestPointPos(Trail* trail, float*, float*, float*, int) { return isTrail(trail); }
int CLTrails::addTrailLights(LightEntry*, int) { return 0; }
bool CLTrails::drawTrails() { return _count > 0; }
bool CLTrails::isTrail(const Trail*) const { return false; }
