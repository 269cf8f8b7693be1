#pragma once
// The weapons of an armed entity that no cockpit flies (ground units, ships, AI aircraft): its
// launch stations, when it may use them (the arm and safe timing), the repeating combat fire at
// its brain's target, the mission scripts' fire, and the listener of its weapons' explosions.
#include <cstdint>
#include <memory>
#include <string>

#include "CEntity/EntityId.h"
#include "Weapons/MWeapon.h"
#include "Weapons/StationLauncherList.h"
#include "CEntity/RecordableObject.h"

class CEntity;
class DataStream;

class MWeaponHandler : public RecordableObject, public WeaponExplosionListener {
public:
    static constexpr int kRecordableType = 6;
    static constexpr float kHomingRangeLimit = 27000.0f;
    static constexpr float kLaunchHeight = 1.5f;
    static constexpr float kSightHeight = 3.0f;
    static constexpr float kGunRangeFactor = 0.7f;

    MWeaponHandler(CEntity* owner, const EntityId& ownerId, int stationCount);
    ~MWeaponHandler() override;
    MWeaponHandler(const MWeaponHandler&) = delete;
    MWeaponHandler& operator=(const MWeaponHandler&) = delete;

    CEntity* owner() const { return _owner; }
    const EntityId& ownerId() const { return _ownerId; }
    int stationCount() const { return _stationCount; }
    int stationsBuilt() const { return _stationsBuilt; }
    StationLauncherList* station(int i) const { return i >= 0 && i < _stationsBuilt ? &_stations[size_t(i)] : nullptr; }

    // One station of the loadout: its ring of the type's "_maxNumInAir" weapons, each loaded
    // with the record and this handler as listener. Beyond the station count, nothing.
    void addStation(int32_t objectType, int32_t subtype, const std::string& name, const WeaponLaunchRecord& record);

    enum ArmState { Armed = 0, Safe = 1 };
    enum ArmSafeType {
        NotInitialised = 0,
        AlwaysArmed = 1,
        AlwaysSafe = 2,
        CyclicStartArmed = 3,
        CyclicStartSafe = 4,
        ToggleStartArmed = 5,
        ToggleStartSafe = 6
    };
    // 0 enters combat (repeating fire at the brain's target), 1 leaves it; the step's answer,
    // 0 when refused (always safe, no change, no station).
    int setArmState(int state);
    // 0 armed, 1 safe, at a time and now.
    int currentState(double time) const;
    int currentStateNow() const;
    int combatState() const { return _combatState; }
    void setArmSafe(int type, float armTime, float safeTime, float start) {
        _armSafeType = type;
        _armTime = armTime;
        _safeTime = safeTime;
        _armSafeStart = start;
    }

    // The mission scripts' fire at a place and at a target (explodeMode 2 with the kill flag,
    // else 0: it flies but neither shows an explosion nor damages).
    void scenarioFireAt(const Pose& pose);
    void scenarioFireAtTarget(const EntityId& target, bool kill);
    // The combat event's shot at the brain's target.
    void combatFire();
    // The common firing step.
    void fireWithTarget(const FireRequest& request, int explodeMode);
    // The subtype of the current station's next weapon (the ring advances).
    int currentSubtype();
    CEntity* lastFiredWeapon() const { return _lastFiredWeapon.get(); }
    double lastFireTime() const { return _lastFireTime; }
    int shotCount() const { return _shotCount; }
    uint32_t combatEvent() const { return _combatEvent; }

    void handleWpnExplosion(const EntityId& weapon, double time, const Pose& pose);
    void onWeaponExploded(const EntityId& weapon, double time, const Pose& pose) override {
        handleWpnExplosion(weapon, time, pose);
    }

    // Recorder snapshots: the mode and station 0's ring index.
    int recordableType() const { return kRecordableType; }
    int mode() const { return _mode; }
    void insertState(DataStream& stream) override;
    void extractState(DataStream& stream) override;
    int stateKind() const override { return 6; }
    int stateQuery() override { return 0; }
    CEntity* stateOwner() const override { return _owner; }
    bool isActive() const override { return true; }
    bool stateChanged() const override { return false; }
    void writeState(DataStream& stream) override { insertState(stream); }
    void readState(DataStream& stream) override { extractState(stream); }
    EntityNetControl* netControl() const override;

    // The miss rule's shared mode and counter, drawn again from the start of each mission.
    static void resetMissRule();

private:
    void startCombatFire();
    void stopCombatFire();
    bool enemy() const;
    double now() const;
    Pose locationOf(CEntity* e, double t) const;
    // The target's place with the ground clamp of ground objects.
    Vec3 placeOf(CEntity* e, double t) const;

    CEntity* _owner;
    EntityRef _ownerEntity;
    EntityId _ownerId;
    int _shotCount = 0;
    int _combatState = Safe;
    int _stationCount;
    int _stationsBuilt = 0;
    int _currentStation = 0;
    int _savedStation = 0;
    std::unique_ptr<StationLauncherList[]> _stations;
    double _lastFireTime = -1.0;
    EntityRef _lastFiredWeapon;
    int _armSafeType = AlwaysArmed;
    float _armTime = 10.0f;
    float _safeTime = 10.0f;
    float _armSafeStart = 0.0f;
    uint32_t _combatEvent = 0;
    int32_t _weaponCounter = 0;
    int _mode = 1;
};
