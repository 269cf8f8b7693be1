#include "SimEffectManager/SimEffectManager.h"

#include <algorithm>

#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

SimEffectManager* theSimEffectManager = nullptr;

SimEffectManager::SimEffectManager() = default;
SimEffectManager::~SimEffectManager() { clear(); }

void SimEffectManager::start() { _active = 1; }

void SimEffectManager::update(double) {}

void SimEffectManager::clear() {
    _active = 0;
    for (SimEffect& e : _pool) e = SimEffect{};
}

SimEffect* SimEffectManager::createEffect(CEntity* owner, int type, const Vec3* position, float, float, float, float, float) {
    for (SimEffect& e : _pool) {
        if (e.inUse) continue;
        e.inUse = true;
        e.type = type;
        e.owner = owner && owner->descriptor() ? owner->descriptor()->id : nullEntityId;
        e.position = position ? *position : Vec3();
        return &e;
    }
    return nullptr;
}

void SimEffectManager::destroyEffect(SimEffect* effect) {
    for (SimEffect& e : _pool)
        if (&e == effect) e = SimEffect{};
}

void SimEffectManager::placeEffect(int kind, const Pose& pose) {
    ++_placed;
    _lastPlacedKind = kind;
    _lastPlacedPose = pose;
}

void SimEffectManager::createExplosion(CEntity*, const Pose&, int) { ++_explosions; }

int SimEffectManager::activeEffects() const {
    int n = 0;
    for (const SimEffect& e : _pool) n += e.inUse ? 1 : 0;
    return n;
}

void SimEffectManager::setClouds(int type, float height) {
    _cloudsType = type;
    _cloudsHeight = height;
    _weatherSet = true;
    applyWeather();
}

void SimEffectManager::setRain(float level) {
    _rainLevel = level;
    applyWeather();
}

void SimEffectManager::setWind(float direction, float speed) {
    _windDirection = direction;
    _windSpeed = speed;
    applyWeather();
}

void SimEffectManager::applyWeather() {
    if (!theCLTgenAPI) return;
    const float degrees = _windDirection * 180.0f / 3.14159265358979f;
    theCLTgenAPI->setWeather(degrees, _windSpeed, _cloudsHeight, unsigned(std::max(_cloudsType, 0)), _rainLevel);
}
