#pragma once
// The fire-control tracker of an AI entity: the tracks its sensors hold and the choice of the
// next air, next ground and best target among them. Built by the brain with its slot table.
// The sensors feed the tracks; until they do it has none and every choice is null.
#include <cstddef>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;
struct BrainWeaponSlots;

class BrainFireControl {
public:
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

    // The next live hostile track of each kind after the one chosen last, in turn; null when
    // there is none.
    virtual CEntity* nextAirTarget();
    virtual CEntity* nextGroundTarget();
    // The nearest live hostile track.
    virtual CEntity* bestTarget();
    // The target, when it is a controlled aircraft, learns that it is tracked (its warning
    // receiver) or no longer.
    virtual void announceTrack(CEntity* target);
    virtual void withdrawTrack(CEntity* target);

    void addTrack(const EntityId& id);
    void clearTracks() { _tracks.clear(); }
    const std::vector<EntityId>& tracks() const { return _tracks; }

private:
    CEntity* nextOf(bool air);

    BrainWeaponSlots* _slots;
    int _kind;
    int _slotCount;
    CEntity* _owner = nullptr;
    std::vector<EntityId> _tracks;
    size_t _nextAir = 0, _nextGround = 0;
};
