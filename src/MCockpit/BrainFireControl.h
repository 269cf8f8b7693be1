#pragma once
// The search radar of an AI entity (radar mode 11): scans the object index around its carrier
// every 5 s (or at once when it switches between air and surface targets), keeps the five
// nearest visible targets, steps its current contact through them and tells a player's
// aircraft when it becomes or stops being that contact. Built by the brain with its slot table.
#include <cstddef>

#include "CEntity/EntityId.h"
#include "MCockpit/RadarMode.h"
#include "kernel/IntervalTimer.h"

class CEntity;
struct BrainWeaponSlots;

class BrainFireControl : public RadarMode {
public:
    static constexpr int kListCapacity = 5;
    static constexpr double kScanInterval = 5.0;

    // kind 1..4 by object type (ground units, guns and boats, radar SAM sites, aircraft).
    BrainFireControl(BrainWeaponSlots* slots, int kind, int slotCount);

    void setOwner(CEntity* owner) { setEntity(owner); }
    CEntity* owner() const { return entity(); }
    int kind() const { return _kind; }
    int slotCount() const { return _slotCount; }
    BrainWeaponSlots* slots() const { return _slots; }

    // The next contact of the kind after the current one, in turn; null while the brain keeps
    // its radar silent or nothing alive is listed.
    virtual CEntity* nextAirTarget();
    virtual CEntity* nextGroundTarget();
    // The brain's chosen target (else the nearest hostile contact), announced as the new track;
    // null while silent, or for an air search whose current target flies in the ground clutter.
    virtual CEntity* findBestTarget();
    // The target, when it is a controlled aircraft, learns that it is tracked (its warning
    // receiver) or no longer.
    virtual void announceTrack(CEntity* target);
    virtual void withdrawTrack(CEntity* target);
    // Scans when the 5 s timer is due; true when it scanned.
    bool scanIfDue();

    int modeNumber() const override { return kAiSearch; }
    // Detection range in nautical miles by the carrier's type code.
    int maxRange() const override;
    static int maxRangeForType(int typeCode);
    bool acceptsTarget(CEntity* target) const override;
    // Only the ground clutter and the terrain hide a target: the antenna looks all round.
    bool isVisible(const RadarContact& contact, float& azimuth, float& elevation) const override;
    // A friend is listed (the formation flies in sight of its own radar) but never tracked.
    bool isSelectable(const RadarContact& contact) const override { return contact.hostile != 0; }
    int firstCursor() const override;
    void onContactSelected(CEntity* target) override { announceTrack(target); }
    void onContactDeselected(CEntity* target) override { withdrawTrack(target); }

private:
    CEntity* pick(bool air);

    BrainWeaponSlots* _slots;
    int _kind;
    int _slotCount;
    IntervalTimer _timer{float(kScanInterval)};
};
