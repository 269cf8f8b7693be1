#pragma once
// The simulation's effects that are not part of a model: trails that follow an entity, ground
// dust and spray, explosions, delayed ground fires, craters, burning entities, anti-aircraft
// bursts, and the mission weather handed to the renderer. One per running simulation, created
// by the game-event handler's startSimulation.
#include <array>
#include <cstdint>

#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;
struct Trail;
struct ModelFrame;
struct RenderEventRequest;

// A handle to a pool record: its slot and the slot's generation, so a handle kept after its
// effect was freed (and the slot reused) names nothing. 0 is no effect.
using EffectHandle = uint32_t;

// One effect that follows its owner entity.
struct EffectRecord {
    int type = 0;
    Vec3 offset;
    uint8_t hasOffset = 0;
    CEntity* owner = nullptr;
    float parameter = 0.0f;
    float upperSpeed = -1.0f, lowerSpeed = -1.0f;
    float upperHeight = -1.0f, lowerHeight = -1.0f;
    Vec3 lastEmission;
    Trail* trail = nullptr;
    Trail* secondTrail = nullptr;
    // The trail kind of the trail types, the render-event flags of the others.
    uint32_t kind = 0;
    float lifetime = 10.0f, size = 10.0f, intensity = 1.0f;
    // Render events and trail points made (for the frame's own checks and tests).
    int emissions = 0;
    // False until the first point is known (an effect made without a pose).
    bool placed = false;

    void init(CEntity* owner, int type, const Pose* pose, const Vec3* offset, float parameter, float upperSpeed,
              float upperHeight, float lowerSpeed, float lowerHeight);
    void update(double time);
    void start(const Pose& at);
    Vec3 positionAt(double time) const;
    bool shouldEmit(double time, Vec3& point);
    void emit(const Vec3& point);
    void releaseTrails();
    bool isTrail() const { return type == 1 || type == 2 || type == 6 || type == 7; }
};

class SimEffectManager {
public:
    static constexpr int kPoolSize = 100;
    static constexpr int kWingtipTableSize = 256;

    SimEffectManager();
    ~SimEffectManager();
    SimEffectManager(const SimEffectManager&) = delete;
    SimEffectManager& operator=(const SimEffectManager&) = delete;

    // Mission start: the wing-tip table from the active entities, then active.
    void start();
    // Per-frame step of the wing-tip trails and every effect; nothing while inactive.
    void update(double time);
    // Mission end: frees every effect and deactivates.
    void clear();
    // Multiplayer's pause and resume: the flag alone.
    void stop() { _active = 0; }
    void resume() { _active = 1; }
    bool isActive() const { return _active != 0; }

    // A new effect of the type (table of the types in EffectRecord's users) at the pose (or
    // the owner's place now) and body-frame offset (or none); 0 when the pool of 100 is full.
    // A limit of -1 is no limit.
    EffectHandle createEffect(CEntity* owner, int type, const Pose* pose, const Vec3* offset, float parameter,
                              float upperSpeed, float upperHeight, float lowerSpeed, float lowerHeight);
    EffectHandle findEffect(const CEntity* owner) const;
    // True when the handle named a live effect, which is freed; a stale or zero handle is a no-op.
    bool destroyEffect(EffectHandle handle);
    bool destroyEffectOf(const CEntity* owner);
    // The record of a live handle, null otherwise.
    EffectRecord* effect(EffectHandle handle);
    const EffectRecord* effect(EffectHandle handle) const;
    int activeEffects() const { return _count; }
    int wingtipEntries() const { return _wingtipCount; }

    // The explosion of an entity destroyed, or of a weapon detonating, at the place; the
    // parameter is napalm's size. Schedules the ground fire (2 s) and crater (1 s) it makes.
    void createExplosion(CEntity* entity, const Pose& where, float parameter);
    // One short render event at a place (kind 0 touchdown, 2 dust, others sparks).
    void placeEffect(int kind, CEntity* entity, const Pose& where);
    void placeEffect(int kind, const Pose& where) { placeEffect(kind, nullptr, where); }
    int placedEffects() const { return _placed; }
    int lastPlacedKind() const { return _lastPlacedKind; }
    const Pose& lastPlacedPose() const { return _lastPlacedPose; }
    int explosions() const { return _explosions; }
    void createAAAEffect(CEntity* entity, float size);
    void createEntityFire(CEntity* entity, float lifetime);

    // The mission's weather, handed on to the renderer with each setting: clouds (coverage,
    // height), rain 0..1 (the renderer clips), wind (direction in radians, speed).
    void setClouds(int type, float height);
    void setRain(float level);
    void setRainLevel(float level) { setRain(level); }
    void setWind(float direction, float speed);
    // The stored weather to the renderer (when there is one); its wind direction in degrees.
    void applyWeather();
    bool weatherSet() const { return _weatherSet; }
    int cloudsType() const { return _cloudsType; }
    float cloudsHeight() const { return _cloudsHeight; }
    float rainLevel() const { return _rainLevel; }
    float windDirection() const { return _windDirection; }
    float windSpeed() const { return _windSpeed; }

    // Helpers of the explosions.
    void scheduleGroundFire(const RenderEventRequest& desc, CEntity* entity, float size);
    static float groundFireScale(const CEntity* entity);
    static float buildingScale(const CEntity* entity);

private:
    struct WingtipTrailEntry {
        CEntity* entity = nullptr;
        EffectHandle right = 0, left = 0;
    };
    EffectHandle handleOf(int slot) const { return (uint32_t(_generation[size_t(slot)]) << 8) | uint32_t(slot + 1); }
    int slotOf(EffectHandle handle) const;
    void freeSlot(int slot);
    void addEvent(const RenderEventRequest& desc);
    void updateWingtips(double time);

    unsigned char _active = 0;
    std::array<EffectRecord, kPoolSize> _records;
    std::array<uint8_t, kPoolSize> _used{};
    std::array<uint16_t, kPoolSize> _generation{};
    int _count = 0;
    double _lastUpdate = 0.0;
    std::array<WingtipTrailEntry, kWingtipTableSize> _wingtips{};
    int _wingtipCount = 0;
    bool _lastCockpitView = false;
    int _explosions = 0;
    int _placed = 0;
    int _lastPlacedKind = 0;
    Pose _lastPlacedPose;
    bool _weatherSet = false;
    int _cloudsType = 0;
    float _cloudsHeight = 1000.0f, _rainLevel = 0.0f, _windDirection = 0.0f, _windSpeed = 0.0f;
};

extern SimEffectManager* theSimEffectManager;
