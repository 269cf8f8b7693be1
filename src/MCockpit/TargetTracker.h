#pragma once
// The threat memory of a controlled aircraft: up to ten entities whose radar locked it, the
// missiles launched at it (nearest launch first) and which threats are dangerous now. It feeds
// the radar-warning display and chooses targets for the lock-on script actions. Entities are
// held by identity: one that is gone frees its entry at the next refresh.
#include <array>
#include <cstdint>
#include <vector>

#include "CEntity/EntityId.h"
#include "MCockpit/CockpitComponent.h"
#include "kernel/Vec3.h"

class CEntity;

class TargetTracker : public CockpitComponent {
public:
    static constexpr int kCapacity = 10;
    static constexpr float kLockRange = 370800.0f;     // 200 nautical miles of 1854 m
    static constexpr float kDangerRange = 37080.0f;    // 20 nautical miles
    static constexpr float kDangerAspect = 2.094395086169243f;
    // Kinds of lockOn.
    enum Kind { Any = 0, Air = 1, GroundBound = 2, PlayerControlled = 3 };

    struct Threat {
        EntityId entity;  // null: a free entry
        int32_t typeCode = 0;
        Vec3 position;
        int32_t missileFlag = 0;
        int16_t missilesInFlight = 0;
        int32_t removalPending = 0;
        int32_t dangerous = 0;
    };
    // A missile launched at the aircraft: its distance when reported first.
    struct ClosingMissile {
        float distance = 0.0f;
        EntityId missile;
    };

    // Room for the missiles of a busy fight: a launch then takes no allocation.
    explicit TargetTracker(CEntity* owner) : _entity(owner) { _missiles.reserve(16); }
    ~TargetTracker() override = default;

    void reset() override;
    bool update() override;

    // False when ten threats are held or the entity is held already.
    virtual bool addThreat(CEntity* entity);
    // A threat whose missiles still fly stays held until the last one is gone.
    virtual bool removeThreat(CEntity* entity);
    bool removeThreat(const EntityId& id);
    virtual void refreshThreats();
    void onMissileLaunched(CEntity* launcher, CEntity* weapon);
    void onMissileGone(CEntity* launcher, CEntity* weapon);

    // The nearest held threat of the kind within the lock range that is not a friend, or null;
    // it locks nothing itself.
    virtual CEntity* lockOn(int kind);
    virtual bool isTracking() const { return _count > 0; }
    int32_t isDangerous(const CEntity* entity) const;
    bool hasMissileInFlight() const;
    bool anyDangerous() const;
    bool anySurfaceDanger() const;
    // The first dangerous entry that is not a surface threat: its index, or -1.
    int firstAirDanger() const;
    virtual bool anyMissed() const { return false; }
    virtual const ClosingMissile* getClosingMissile() const { return _missiles.empty() ? nullptr : &_missiles.front(); }
    // -1 while no launch of the class is tracked.
    virtual float samLaunchValue() const;
    virtual float aaLaunchValue() const;
    const std::vector<ClosingMissile>& missileList() const { return _missiles; }
    // An empty picture for the warning receiver (its damage).
    void clearDisplay();

    int threatCount() const { return _count; }
    const Threat& threat(int i) const { return _threats[size_t(i)]; }
    bool holds(const EntityId& id) const { return find(id) >= 0; }

    static bool isSurfaceThreatType(int objectType);

private:
    int find(const EntityId& id) const;
    bool dangerTest(CEntity* entity) const;
    void freeEntry(Threat& t);
    void publish(bool empty);
    float missileDistance(CEntity* weapon) const;

    CEntity* _entity;
    std::array<Threat, kCapacity> _threats{};
    int32_t _count = 0;
    std::vector<ClosingMissile> _missiles;  // nearest first
};
