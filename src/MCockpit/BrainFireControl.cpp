/*
 * Chooses targets for an AI brain from a radar contact list, under the scanning and stepping of
 * RadarMode. The next-target calls go through pick, which sets the air or surface filter, rescans
 * when needed and steps the selection to a live, selectable contact. findBestTarget instead
 * prefers the target the brain has already chosen and tells controlled aircraft when they are
 * tracked or dropped. Both give no target while the brain keeps its radar silent.
 */
#include "MCockpit/BrainFireControl.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "kernel/EntityDescriptor.h"

namespace {
bool isControlledAircraft(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->id.objectType == OT_CONTROLLED_AIRCRAFT;
}

bool silent(const CEntity* e) { return e && e->brain() && e->brain()->radarSilent(); }
}  // namespace

BrainFireControl::BrainFireControl(BrainWeaponSlots* slots, int kind, int slotCount)
    : RadarMode(nullptr, kListCapacity, true), _slots(slots), _kind(kind), _slotCount(slotCount) {
    _rangeScales = 1;
    _rangeStep = 1;
}

int BrainFireControl::maxRangeForType(int code) {
    switch (code) {
    case 250: case 260: case 270: case 280: return 3;
    case 290: case 310: case 330: case 340: return 20;
    case 300: case 320: case 370: case 380: case 390: return 10;
    case 350: case 360: return 5;
    default: return 40;
    }
}

// Without an entity or descriptor the code is 0, which takes the default of 40; a type code of 300
// gives 10.
int BrainFireControl::maxRange() const {
    CEntity* e = entity();
    return maxRangeForType(e && e->descriptor() ? e->descriptor()->getTypeCode() : 0);
}

bool BrainFireControl::acceptsTarget(CEntity* e) const {
    const int t = e && e->descriptor() ? e->descriptor()->id.objectType : 0;
    return _air ? radar::isAircraftType(t) : radar::isSurfaceType(t);
}

// The angles are always reported as 0, so only terrain decides here: the line of sight for both
// kinds, and for air targets also a minimum height above the ground below them.
bool BrainFireControl::isVisible(const RadarContact& c, float& azimuth, float& elevation) const {
    azimuth = elevation = 0.0f;
    const Vec3& t = c.position;
    if (_air && t.z - radar::terrainHeightAt(t.x, t.y) < kClutterHeight) return false;
    return radar::lineOfSight(_own, t);
}

CEntity* BrainFireControl::pick(bool air) {
    if (silent(entity())) return nullptr;
    const int32_t flag = air ? 1 : 0;
    if (flag != _air) {
        // The list still holds contacts of the other kind, so a change of filter forces a scan
        // without waiting for the timer.
        _air = flag;
        scan();
    } else {
        scanIfDue();
    }
    stepTarget(true);
    // With only friends listed the step stops on one: that is no target.
    if (_current && !isSelectable(*_current)) return nullptr;
    CEntity* current = currentEntity();
    // The contact may have been destroyed since the last scan. One rescan and, if it is still
    // selected, one further step are tried; a second wreck gives no target instead of looping.
    if (current && radar::isDestroyed(current)) {
        scan();
        if (currentEntity() == current) stepTarget(true);
        current = currentEntity();
    }
    return current && !radar::isDestroyed(current) ? current : nullptr;
}

// Gives -1 for an empty list as well as for one with nothing selectable.
int BrainFireControl::firstCursor() const {
    for (int i = 0; i < _list->count(); ++i)
        if (isSelectable(_list->at(i))) return i;
    return -1;
}

bool BrainFireControl::scanIfDue() {
    if (!_timer.isDue(cockpitNow())) return false;
    scan();
    return true;
}

CEntity* BrainFireControl::nextAirTarget() { return pick(true); }
CEntity* BrainFireControl::nextGroundTarget() { return pick(false); }

CEntity* BrainFireControl::findBestTarget() {
    CEntity* own = entity();
    if (silent(own)) return nullptr;
    MBrain* brain = own ? own->brain() : nullptr;
    CEntity* target = brain ? brain->target() : nullptr;
    // An air target down in the clutter ends the call before the withdrawal below, so its track
    // notice stays in place.
    if (_air && target && target->motion()) {
        const Vec3 t = target->motion()->getPosition(SimTime(cockpitNow()));
        if (t.z - radar::terrainHeightAt(t.x, t.y) < kClutterHeight) return nullptr;
    }
    // The old track is withdrawn before the new one is announced, even when both are the same
    // aircraft.
    if (target) withdrawTrack(target);
    CEntity* chosen = brain ? brain->chosenTarget() : nullptr;
    if (!chosen) {
        // No choice made by the mission: the nearest live hostile contact of the last scan.
        if (_list->count() == 0) scan();
        // The first match wins without comparing distances, so the result depends on the order of
        // the list.
        for (int i = 0; i < _list->count() && !chosen; ++i) {
            const RadarContact& c = _list->at(i);
            CEntity* e = c.hostile ? EntityRegistry::findById(c.entity) : nullptr;
            if (e && !radar::isDestroyed(e)) chosen = e;
        }
    }
    if (!chosen || chosen == own) return nullptr;
    announceTrack(chosen);
    return chosen;
}

// The conditions must stay the same as in withdrawTrack, so that a target told of a track can also
// be told of its end.
void BrainFireControl::announceTrack(CEntity* target) {
    if (!isControlledAircraft(target) || !target->cockpit() || !entity() || !entity()->descriptor()) return;
    RadarMode::onContactSelected(target);
}

void BrainFireControl::withdrawTrack(CEntity* target) {
    if (!isControlledAircraft(target) || !target->cockpit() || !entity() || !entity()->descriptor()) return;
    RadarMode::onContactDeselected(target);
}
