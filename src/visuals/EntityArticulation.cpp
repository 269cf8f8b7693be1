#include "visuals/EntityArticulation.h"

EntityArticulation::~EntityArticulation() = default;

void EntityArticulation::reset() { _rotatingLights.clear(); }

void EntityArticulation::startLightRotation(int light, float rate) { _rotatingLights[light] = rate; }

void EntityArticulation::stopLightRotation(int light) { _rotatingLights.erase(light); }

float EntityArticulation::lightRotationRate(int light) const {
    auto it = _rotatingLights.find(light);
    return it == _rotatingLights.end() ? 0.0f : it->second;
}
