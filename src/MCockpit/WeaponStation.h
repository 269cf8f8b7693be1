#pragma once
// One of an aircraft's fourteen weapon stations (0..10 pylons, 11 the gun, 12 chaff, 13 flares):
// its weapon entities, how many stores are left, where it is attached and where each store
// sits on its rack.
#include <cstdint>
#include <memory>
#include <vector>

#include "CEntity/EntityId.h"
#include "MCockpit/StationRecord.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;
class GraphicObject;
class StationLauncherList;

class WeaponStation {
public:
    WeaponStation(int index, bool leftSide);
    virtual ~WeaponStation();
    WeaponStation(const WeaponStation&) = delete;
    WeaponStation& operator=(const WeaponStation&) = delete;

    virtual void forgetReleased(int, int, int) { _lastReleased = nullptr; }

    // Count (the gun's by the aircraft type), weapon entities, attach point, store model and
    // rack of a loadout entry.
    void load(const StationRecord& record, const EntityId& ownerId, int32_t* entityCounter);
    // The weapon the next release uses (moved on after a release, unless the next one is dead).
    CEntity* getWeaponEntity();
    void consume();
    void returnRound();
    void refill() { _count = _loadedCount; }
    // For the gun n is counted in bursts (n / 4 on a fast gun, n / 2 else).
    void setCount(int n);
    int subtype();
    void setVisible(bool on);
    bool holdsEntity(const EntityId& id) const;
    int fire(double time, const Pose& launchPose, const Vec3& velocity);
    void computeRackPositions(bool bombKind, bool conformal);
    // Attach point, store model and rack again when the owner's model or the store's model has
    // changed since (an aircraft whose stores load before its model is set up, or a store model
    // loaded after the stores).
    void refreshPlacement();

    // The store's place on the aircraft for the next release: rack entry count - 1 (held within
    // the rack), else the attach point.
    Vec3 releasePosition() const;
    int count() const { return _count; }
    int loadedCount() const { return _loadedCount; }
    int index() const { return _index; }
    bool leftSide() const { return _leftSide != 0; }
    bool isUnlimited() const { return _unlimited != 0; }
    void setUnlimited(bool on) { _unlimited = on ? 1 : 0; }
    const Vec3& attachPoint() const { return _attachPoint; }
    const std::vector<Vec3>& rackPositions() const { return _rackPositions; }
    const GraphicObject* storeModel() const { return _storeModel; }
    CEntity* owner() const { return _owner; }
    CEntity* lastReleased() const { return _lastReleased; }
    const StationRecord& record() const { return _record; }
    // The loaded count a gun of the aircraft type carries (type 215 none).
    static int gunRounds(int aircraftType);

private:
    Vec3 _attachPoint;
    int32_t _count = 0;
    int32_t _loadedCount = 0;
    int32_t _unlimited = 0;
    int32_t _reserved = 0;
    std::unique_ptr<StationLauncherList> _launchers;
    CEntity* _lastReleased = nullptr;
    CEntity* _weapon = nullptr;
    int _index;
    const GraphicObject* _storeModel = nullptr;
    std::vector<Vec3> _rackPositions;
    CEntity* _owner = nullptr;
    int32_t _weaponStale = 0;
    uint8_t _leftSide;
    StationRecord _record;
    const GraphicObject* _placedFor = nullptr;
};
