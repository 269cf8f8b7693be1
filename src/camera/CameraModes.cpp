/*
 * Implements the modes that feed the view controllers. In each, start stores the ids of the
 * entities to follow and sets up the target lists, often with values read once such as the model
 * size; update then finds the entities again from those ids and refills the record that
 * targetState exposes. An update that returns false means an entity the mode depends on is gone or
 * has no motion, and the record may then hold older values. Raw entity pointers in the records are
 * valid for the current frame only, which is why updates set them again from the ids.
 */
#include "camera/CameraModes.h"

#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "Weapons/MWeapon.h"

#include "CEntity/CEntity.h"
#include "MCockpit/AircraftRefuelingComponent.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraSettings.h"
#include "kernel/EntityDescriptor.h"

using namespace camera_entity;

namespace {
double clockNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
// A followed entity at an update: present and moving.
CEntity* moving(const EntityId& id) {
    // A null or vanished id gives a null entity, which hasMotion rejects, so one test covers
    // missing and motionless alike.
    CEntity* e = find(id);
    return hasMotion(e) ? e : nullptr;
}
// The entity's place, attitude and velocity at t into a record's three fields.
void track(CEntity* e, double t, Pose& place, EulerAngles& attitude, Vec3& speed) {
    place = location(e, t);
    attitude = place.angles;
    speed = velocity(e, t);
}
template <class Record>
void track(CEntity* e, double t, Record& r) {
    track(e, t, r.location, r.attitude, r.velocity);
}
}  // namespace

// The positions are not filled here; the record is current only after the first successful update.
bool PairMode::start(const CameraTargets& t, double) {
    if (!t.first) return false;
    _a = idOf(t.first);
    _primaryCount = 0;
    if (!t.second) return false;
    _b = idOf(t.second);
    setSecondary(t.second);
    return true;
}

bool PairMode::update(double t) {
    CEntity* a = moving(_a);
    CEntity* b = moving(_b);
    if (!a || !b) return false;
    _state.positionA = location(a, t).position;
    _state.positionB = location(b, t).position;
    return true;
}

bool PadlockMode::start(const CameraTargets& t, double time) {
    if (!t.first || !t.second) return false;
    _a = idOf(t.first), _b = idOf(t.second);
    // The result is not checked: a motionless entity does not refuse the start, and the following
    // update reports it instead.
    update(time);
    if (t.first->descriptor()) _state.typeCode = typeCode(t.first);
    if (t.first->cockpit()) t.first->cockpit()->setCockpitViewActive(1);
    setPrimary(t.first);
    setSecondary(t.second);
    return true;
}

bool PadlockMode::update(double t) {
    CEntity* a = moving(_a);
    CEntity* b = moving(_b);
    if (!a || !b) return false;
    _state.locationA = location(a, t);
    _state.attitudeA = _state.locationA.angles;
    _state.locationB = location(b, t);
    return true;
}

bool ObjectTrackingMode::start(const CameraTargets& t, double) {
    if (!followFirst(t, _a)) return false;
    // Measured once; updates leave the size alone.
    _state.size = size(t.first);
    if (_keepsSubject) _state.subject = t.first;
    return true;
}

bool ObjectTrackingMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    track(a, t, _state);
    if (_keepsSubject) _state.subject = a;
    return true;
}

bool DualMode::start(const CameraTargets& t, double) {
    if (!t.first || !t.second) return false;
    _a = idOf(t.first), _b = idOf(t.second);
    _primaryCount = 0;
    setSecondary(t.first, t.second);
    _state.spread = size(t.first);
    // Drops any change still waiting from an earlier run, so a restarted view begins with the two
    // entities just given.
    _state.changed = 0;
    _state.pending = 0;
    return true;
}

// Fills the record for the current pair. It is separate from update so that it can run a second
// time in the same frame after the second entity has been replaced.
bool DualMode::updateOnce(double t) {
    CEntity* a = moving(_a);
    CEntity* b = moving(_b);
    if (!a || !b) return false;
    _state.locationA = _state.locationA2 = location(a, t);
    _state.locationB = _state.locationB2 = location(b, t);
    _state.attitudeA = _state.locationA.angles;
    _state.attitudeB = _state.locationB.angles;
    return true;
}

// While a change is pending, the old pair is still tracked and locationC follows the newcomer. The
// swap waits until `changed` is zero, which the mode itself sets only in start, so the holder of
// state() must clear it. For example, after addPendingTarget both flags are 1 and only locationC
// is added; once `changed` is 0, the next update moves _c into _b, clears `pending` and refills
// the pair at once. If the newcomer has no motion, the change stays pending.
bool DualMode::update(double t) {
    if (!updateOnce(t)) return false;
    if (_state.pending) {
        if (CEntity* c = moving(_c)) {
            _state.locationC = location(c, t);
            if (!_state.changed) {
                _b = _c;
                _state.pending = 0;
                return updateOnce(t);
            }
        }
    }
    return true;
}

void DualMode::addPendingTarget(CEntity* c) {
    // One change at a time: a request made while another is pending is dropped, so the blend's
    // start time is not moved.
    if (_state.pending || !c) return;
    _c = idOf(c);
    _state.pending = 1;
    _state.changed = 1;
    _state.changeTime = clockNow();
}

bool CockpitMode::start(const CameraTargets& t, double time) {
    if (!hasMotion(t.first)) {
        clearLists();
        return false;
    }
    _a = idOf(t.first);
    _state.location = location(t.first, time);
    _state.attitude = _state.location.angles;
    _state.typeCode = typeCode(t.first);
    // Read once, in model coordinates; a model without this sub-part gives (0, 0, 0).
    _state.eyePoint = subPartPoint(t.first, 33);
    setPrimary(t.first);
    _secondaryCount = 0;
    return true;
}

bool CockpitMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    track(a, t, _state);
    _state.motionParam0 = parameter0(a, t);
    _state.cockpitViewActive = a->cockpit() ? a->cockpit()->cockpitViewActive() : 0;
    return true;
}

bool RefuelMode::start(const CameraTargets& t, double) {
    if (!followFirst(t, _a)) {
        // followFirst leaves the id untouched on failure, so both are cleared here to keep update
        // from following entities of an earlier start.
        _a = _b = nullEntityId;
        return false;
    }
    MCockpit* cockpit = t.first->cockpit();
    // The cast gives null for a missing component as well as for one of another kind, and both
    // then mean no partner.
    auto* receiver = cockpit ? dynamic_cast<AircraftRefuelingComponent*>(cockpit->refueling()) : nullptr;
    CEntity* tanker = receiver ? receiver->tanker() : nullptr;
    _b = tanker ? idOf(tanker) : nullEntityId;
    _state.hasPartner = tanker ? 1 : 0;
    _state.size = size(t.first);
    return true;
}

bool RefuelMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    const Pose la = location(a, t);
    _state.positionA = la.position;
    _state.attitudeA = la.angles;
    // The partner is optional. When it is gone, its last position and attitude stay in the record,
    // and hasPartner keeps the value chosen at start.
    if (CEntity* b = moving(_b)) {
        const Pose lb = location(b, t);
        _state.positionB = lb.position;
        _state.attitudeB = lb.angles;
    }
    return true;
}

// Always succeeds, even without a target: idOf then gives the null id, the secondary list is empty
// and the next update returns false.
bool GroupMode::start(const CameraTargets& t, double time) {
    _a = idOf(t.first);
    update(time);
    _primaryCount = 0;
    setSecondary(t.first);
    return true;
}

bool GroupMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    // The followed entity always takes entry 0, and the count is rebuilt each update, so entries
    // at or beyond it are leftovers that a reader must ignore.
    _state.count = 1;
    _state.locations[0] = location(a, t);
    Formation* f = theFormationsManager ? theFormationsManager->getFormationOf(a) : nullptr;
    if (!f) return true;
    const int n = f->firstFreeSlot();
    // The free slot is an exclusive bound, and the cap of 15 includes the followed entity. With n
    // = 4, the followed entity in slot 2, a destroyed member in slot 1 and a live, moving one in
    // slot 3, the count ends at 2.
    for (int i = 1; i < n && _state.count < GroupState::kMaxLocations; ++i) {
        CEntity* m = f->getMember(i);
        if (!m || m == a || !alive(m) || !hasMotion(m)) continue;
        _state.locations[_state.count++] = location(m, t);
    }
    return true;
}

bool MountPointMode::start(const CameraTargets& t, double time) {
    if (!t.first) return false;
    // Set before the checks below, so the secondary list names the entity even when the start is
    // refused.
    setSecondary(t.first);
    if (!hasMotion(t.first) || !hasModel(t.first)) return false;
    _a = idOf(t.first);
    update(time);
    // The two tables are paired by index: the eye at sub-part 132 looks at sub-part 134. Four
    // pairs are filled, so the fifth entry of each record array keeps its default.
    static const int kEye[] = {130, 132, 133, 131}, kLook[] = {139, 134, 135, 136};
    for (int i = 0; i < 4; ++i) {
        _state.eyePoints[i] = subPartPoint(t.first, kEye[i]);
        _state.lookPoints[i] = subPartPoint(t.first, kLook[i]);
    }
    return true;
}

bool MountPointMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    _state.location = location(a, t);
    _state.position = _state.location.position;
    _state.attitude = _state.location.angles;
    return true;
}

bool TVMode::start(const CameraTargets& t, double) {
    // Remembered because update refuses to run until a start has had both entities.
    _started = t.first && t.second;
    if (!_started) return false;
    _a = idOf(t.first), _b = idOf(t.second);
    _designated = t.designated ? 1 : 0;
    // Copied, so the caller's pose need not outlive this call.
    if (t.designated) _designatedLocation = *t.designated;
    setPrimary(t.first, t.second);
    _secondaryCount = 0;
    return true;
}

bool TVMode::update(double t) {
    if (!_started) return false;
    CEntity* a = find(_a);
    if (!a || !find(_b)) return false;
    // A weapon in flight carries the camera; one still on its launcher looks from the launcher.
    const int objectType = _a.objectType;
    // The type range is tested on the stored id before the entity is asked for its weapon side;
    // any other type is treated as its own carrier, with weaponInFlight at 0.
    MWeapon* weapon = objectType >= 22 && objectType <= 26 ? a->asWeapon() : nullptr;
    if (weapon && !weapon->fired()) {
        // If the launcher is missing or motionless, the previous carrier location and flag are
        // kept and the update still succeeds.
        if (CEntity* launcher = weapon->launcher(); hasMotion(launcher)) {
            _state.carrierLocation = location(launcher, t);
            _state.weaponInFlight = 0;
        }
    } else {
        if (!hasMotion(a)) return false;
        _state.carrierLocation = location(a, t);
        _state.weaponInFlight = weapon ? 1 : 0;
    }
    _state.carrierAttitude = _state.carrierLocation.angles;
    // Taken afresh each update, so designate and clearDesignation show in the record from the next
    // one. Clearing resets only the valid flag; the old location remains and must not be read
    // without it.
    if (_designated) {
        _state.designatedLocation = _designatedLocation;
        _state.designatedValid = 1;
    } else {
        _state.designatedValid = 0;
    }
    return true;
}

bool EyePointMode::start(const CameraTargets& t, double time) {
    if (!hasMotion(t.first)) return false;
    _a = idOf(t.first);
    _state.location = location(t.first, time);
    // The clock choice affects the starting attitude only, since update takes location and
    // attitude at the same time t.
    _state.attitude = _clockAttitude ? location(t.first, clockNow()).angles : _state.location.angles;
    _state.eyePoint = subPartPoint(t.first, 33);
    setPrimary(t.first);
    _secondaryCount = 0;
    return true;
}

bool EyePointMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    track(a, t, _state);
    return true;
}

TargetViewMode::TargetViewMode() {
    // These point into this very object, so a copied mode would still refer to the records of the
    // one it was copied from.
    _state.viewer = &_viewer;
    _state.target = &_target;
    // The only mode with a setting; it names the file without the folder prefix.
    _target.startDistance = float(CameraSettings::readInt("TargData", "startDistance", 500, 0,
                                                          CameraSettings::kLengthMax));
}

bool TargetViewMode::start(const CameraTargets& t, double) {
    if (!t.first) {
        clearLists();
        return false;
    }
    // With no second entity, the viewer is also its own target, and both records track the same
    // entity.
    CEntity* r = t.second ? t.second : t.first;
    _primaryCount = 0;
    setSecondary(r);
    if (!hasMotion(r) || !hasMotion(t.first)) return false;
    _v = idOf(t.first), _r = idOf(r);
    const EntityId rid = idOf(r);
    // The conditional applies to the whole `||` expression: either the descriptor's ground flag or
    // object type 2 is enough to give 1.
    _target.onGround = (r->descriptor() && r->descriptor()->groundObject) || rid.objectType == 2 ? 1 : 0;
    _target.zero = 0.0f;
    _target.size = size(r);
    return true;
}

bool TargetViewMode::update(double t) {
    CEntity* r = moving(_r);
    if (!r) return false;
    // The target is refreshed before the viewer is checked, so losing only the viewer returns
    // false with the target record already at time t.
    track(r, t, _target);
    CEntity* v = moving(_v);
    if (!v) return false;
    track(v, t, _viewer);
    return true;
}

bool ChaseMode::start(const CameraTargets& t, double) {
    if (!followFirst(t, _a)) return false;
    _state.size = size(t.first);
    return true;
}

bool ChaseMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    track(a, t, _state);
    _state.motionParam0 = parameter0(a, t);
    return true;
}

bool MissileChaseMode::start(const CameraTargets& t, double) {
    if (!followFirst(t, _a)) return false;
    // The second entity is optional here; without one the null id is stored and update still runs.
    _b = idOf(t.second);
    _state.size = size(t.first);
    return true;
}

bool MissileChaseMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    const Pose la = location(a, t);
    _state.positionA = la.position;
    _state.attitudeA = la.angles;
    CEntity* b = moving(_b);
    // Unlike the refuelling mode, a lost target gives (0, 0, 0) rather than its last position.
    _state.positionB = b ? location(b, t).position : Vec3();
    return true;
}

namespace {
// Stores that fall on a point rather than fly at an entity: their own stored aim is the view's.
bool aimsAtPoint(int32_t code) {
    return code == 500 || code == 510 || code == 520 || code == 640 || code == 650 || code == 655 || code == 660;
}
constexpr int32_t kGunCode = 565;
}  // namespace

// Decides anew at each call what the weapon is aimed at. Point-aimed codes such as 500 take the
// weapon's own aim pose and leave no target link. Other codes except the gun's get a link only
// when the launcher's current target and the weapon's target have the same id. In the remaining
// cases the link is null and aimPoint keeps its earlier value.
void LaunchMode::takeAim(CEntity* w, CEntity* l, double t) {
    _target = nullEntityId;
    MWeapon* weapon = w->asWeapon();
    const int32_t code = typeCode(w);
    MCockpit* cockpit = l ? l->cockpit() : nullptr;
    CEntity* current = cockpit ? cockpit->currentTarget() : nullptr;
    if (aimsAtPoint(code)) {
        if (weapon) _state.aimPoint = weapon->aimPose();
    } else if (current && code != kGunCode && weapon && weapon->targetEntity() &&
               idOf(weapon->targetEntity()) == idOf(current)) {
        _target = idOf(current);
        // A motionless target keeps its link but does not move the aim point.
        if (hasMotion(current)) _state.aimPoint = location(current, t);
    }
    _state.targetLink = find(_target);
}

void LaunchMode::followTarget(double t) {
    CEntity* target = moving(_target);
    // Without a moving target the record is left as it was, so the view holds its last place.
    if (!target) return;
    _state.launched = 1;
    track(target, t, _state.followedLocation, _state.followedAttitude, _state.followedVelocity);
}

bool LaunchMode::start(const CameraTargets& t, double time) {
    if (!t.first || !t.second) return false;
    _w = idOf(t.first), _l = idOf(t.second);
    _state.weapon = t.first;
    takeAim(t.first, t.second, time);
    _state.weaponStart = hasMotion(t.first) ? location(t.first, time).position : Vec3();
    _state.one = 1;
    _state.size = size(t.first);
    int station = -1;
    MCockpit* cockpit = t.second->cockpit();
    _state.stationPosition = cockpit ? cockpit->getSms()->storesList().findStationOf(_w, station) : Vec3();
    // A station at x = -2 gives 1 and one at x = 3 gives 0; a launcher without a cockpit has a
    // zero station position and so also gives 1.
    _state.sideFlag = _state.stationPosition.x <= 0.0f ? 1 : 0;
    // Zero stands for "not launched yet" and is tested that way in update.
    _state.launchTime = 0.0;
    _primaryCount = 0;
    // The launcher comes first in the list, the reverse of the order in which the targets are
    // passed in.
    setSecondary(t.second, t.first);
    return true;
}

// Chooses what to follow by stage: the launcher before firing, the weapon once fired, and the
// weapon's target when the weapon has gone or no longer reports itself fired after a launch.
bool LaunchMode::update(double t) {
    CEntity* w = find(_w);
    if (!w) {
        // The weapon is gone: its target is watched while the link lasts.
        if (_target.isNull()) return false;
        followTarget(t);
        _state.weapon = nullptr;
        return true;
    }
    _state.weapon = w;
    CEntity* l = find(_l);
    // Runs before the stage is chosen because followTarget below relies on the _target it sets.
    takeAim(w, l, t);
    MWeapon* weapon = w->asWeapon();
    // An entity that is not a weapon counts as fired as soon as it has motion.
    const bool fired = weapon ? weapon->fired() != 0 : hasMotion(w);
    if (fired) {
        if (!hasMotion(w)) return false;
        // Only the first fired update sets the time: unfired at 12.0 and fired at 12.1 gives 12.1,
        // which later updates keep.
        if (_state.launchTime == 0.0) _state.launchTime = t;
        _state.launched = 1;
        track(w, t, _state.followedLocation, _state.followedAttitude, _state.followedVelocity);
    } else if (_state.launchTime == 0.0) {
        if (!hasMotion(l)) return false;
        _state.launched = 0;
        track(l, t, _state.followedLocation, _state.followedAttitude, _state.followedVelocity);
    } else {
        followTarget(t);
    }
    return true;
}

bool EjectMode::start(const CameraTargets& t, double) {
    if (!followFirst(t, _a)) return false;
    // With no second entity the first stands in for it, so update's demand for two moving entities
    // can still be met and both positions coincide.
    _b = t.second ? idOf(t.second) : _a;
    _state.size = size(t.first);
    // followFirst has put the first target in the secondary list, which leaves room for two calls
    // of addObject before the list of three is full.
    _state.objectType = _a.objectType;
    return true;
}

bool EjectMode::update(double t) {
    CEntity* a = moving(_a);
    CEntity* b = moving(_b);
    if (!a || !b) return false;
    const Pose la = location(a, t);
    _state.positionA = la.position;
    _state.positionB = location(b, t).position;
    _state.attitudeA = la.angles;
    _state.velocityA = velocity(a, t);
    // Reached only when both entities were found, so the two pointers are always replaced
    // together.
    _state.entityA = a, _state.entityB = b;
    return true;
}
