#pragma once
// The search radar of an AI entity: scans the object index around its carrier every 5 s (or at
// once when it switches between air and surface targets), keeps the five nearest visible
// targets, steps its current contact through them and tells a player's aircraft when it becomes
// or stops being that contact. Built by the brain with its slot table.
#include <cstddef>

#include "CEntity/EntityId.h"
#include "MCockpit/RadarContactList.h"
#include "kernel/IntervalTimer.h"

class CEntity;
struct BrainWeaponSlots;

class BrainFireControl {
public:
    static constexpr int kListCapacity = 5;
    static constexpr double kScanInterval = 5.0;
    static constexpr float kClutterHeight = 30.0f;

    // kind 1..4 by object type (ground units, guns and boats, radar SAM sites, aircraft).
    BrainFireControl(BrainWeaponSlots* slots, int kind, int slotCount)
        : _slots(slots), _kind(kind), _slotCount(slotCount) {}
    virtual ~BrainFireControl() = default;
    BrainFireControl(const BrainFireControl&) = delete;
    BrainFireControl& operator=(const BrainFireControl&) = delete;

    void setOwner(CEntity* owner) { _owner = owner; }
    CEntity* owner() const { return _owner; }
    int kind() const { return _kind; }
    int slotCount() const { return _slotCount; }
    BrainWeaponSlots* slots() const { return _slots; }

    // The next contact of the kind after the current one, in turn; null while the brain keeps
    // its radar silent or nothing alive is listed.
    virtual CEntity* nextAirTarget();
    virtual CEntity* nextGroundTarget();
    // The brain's chosen target (else the nearest contact), announced as the new track; null
    // while silent, or for an air search whose current target flies in the ground clutter.
    virtual CEntity* findBestTarget();
    // The target, when it is a controlled aircraft, learns that it is tracked (its warning
    // receiver) or no longer.
    virtual void announceTrack(CEntity* target);
    virtual void withdrawTrack(CEntity* target);

    // One search of the object index around the carrier.
    void scan();
    void stepTarget(bool forward);
    bool airFlag() const { return _air != 0; }
    // Detection range in nautical miles by the carrier's type code.
    int maxRange() const;
    static int maxRangeForType(int typeCode);
    const RadarContactList& contacts() const { return _list; }
    CEntity* currentContact() const;
    // Percentage of the maximum range at which the target shows.
    static float detectability(const CEntity* target, float distance, float ownHeight);

private:
    CEntity* pick(bool air);
    bool visible(const Vec3& own, const Vec3& target) const;
    void select(int index);

    BrainWeaponSlots* _slots;
    int _kind;
    int _slotCount;
    CEntity* _owner = nullptr;
    RadarContactList _list{kListCapacity};
    int _cursor = -1;
    EntityId _current;  // the current contact
    int32_t _air = 1;
    int _rangeStep = 1;
    IntervalTimer _timer{float(kScanInterval)};
};
