#pragma once
// The simulation's effects (explosions, craters, ground fires, trails) and the mission weather.
// Created by the game-event handler's startSimulation, deleted by its destructor.
#include <array>
#include <cstdint>

#include "CEntity/EntityId.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;

// One active effect of the pool; its owner is kept by identity.
class SimEffect {
public:
    EntityId owner;
    int type = 0;
    Vec3 position;
    bool inUse = false;
};

class SimEffectManager {
public:
    static constexpr int kPoolSize = 100;

    SimEffectManager();
    ~SimEffectManager();
    SimEffectManager(const SimEffectManager&) = delete;
    SimEffectManager& operator=(const SimEffectManager&) = delete;

    // Mission start: collects the effect-bearing objects and activates the manager.
    void start();
    // Per-frame step of every active effect; nothing while inactive.
    void update(double time);
    // Mission end: frees every effect and deactivates.
    void clear();
    bool isActive() const { return _active != 0; }

    // A new effect of the type at the position (or the owner's place); null when the pool of
    // 100 is full.
    SimEffect* createEffect(CEntity* owner, int type, const Vec3* position, float a, float b, float c, float d, float e);
    // Frees an effect of the pool; anything else is ignored.
    void destroyEffect(SimEffect* effect);
    // The destruction effects of an entity at a pose.
    void createExplosion(CEntity* entity, const Pose& pose, int flags);
    int activeEffects() const;
    // A short effect of a kind at a pose (kind 2: touchdown dust).
    void placeEffect(int kind, const Pose& pose);
    int placedEffects() const { return _placed; }
    int lastPlacedKind() const { return _lastPlacedKind; }
    const Pose& lastPlacedPose() const { return _lastPlacedPose; }
    int explosions() const { return _explosions; }

    // The mission's weather, handed on to the renderer with each setting: clouds (type keyword
    // value = coverage, height), rain 0..1, wind (direction in radians, speed).
    void setClouds(int type, float height);
    void setRain(float level);
    void setWind(float direction, float speed);
    // The stored weather to the renderer (when there is one); its wind direction in degrees.
    void applyWeather();
    bool weatherSet() const { return _weatherSet; }
    int cloudsType() const { return _cloudsType; }
    float cloudsHeight() const { return _cloudsHeight; }
    float rainLevel() const { return _rainLevel; }
    float windDirection() const { return _windDirection; }
    float windSpeed() const { return _windSpeed; }

private:
    unsigned char _active = 0;
    std::array<SimEffect, kPoolSize> _pool;
    int _explosions = 0;
    int _placed = 0;
    int _lastPlacedKind = 0;
    Pose _lastPlacedPose;
    bool _weatherSet = false;
    int _cloudsType = 0;
    float _cloudsHeight = 0.0f, _rainLevel = 0.0f, _windDirection = 0.0f, _windSpeed = 0.0f;
};

extern SimEffectManager* theSimEffectManager;
