#include "camera/CameraModes.h"

#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "Weapons/MWeapon.h"

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraSettings.h"
#include "kernel/EntityDescriptor.h"

using namespace camera_entity;

namespace {
double clockNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
// A followed entity at an update: present and moving.
CEntity* moving(const EntityId& id) {
    CEntity* e = find(id);
    return hasMotion(e) ? e : nullptr;
}
}  // namespace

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
    if (!t.first) {
        clearLists();
        return false;
    }
    _a = idOf(t.first);
    _primaryCount = 0;
    setSecondary(t.first);
    _state.size = size(t.first);
    if (_keepsSubject) _state.subject = t.first;
    return true;
}

bool ObjectTrackingMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    _state.location = location(a, t);
    _state.attitude = _state.location.angles;
    _state.velocity = velocity(a, t);
    if (_keepsSubject) _state.subject = a;
    return true;
}

bool DualMode::start(const CameraTargets& t, double) {
    if (!t.first || !t.second) return false;
    _a = idOf(t.first), _b = idOf(t.second);
    _primaryCount = 0;
    setSecondary(t.first, t.second);
    _state.spread = size(t.first);
    _state.changed = 0;
    _state.pending = 0;
    return true;
}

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
    _state.eyePoint = subPartPoint(t.first, 33);
    setPrimary(t.first);
    _secondaryCount = 0;
    return true;
}

bool CockpitMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    _state.location = location(a, t);
    _state.attitude = _state.location.angles;
    _state.velocity = velocity(a, t);
    _state.motionParam0 = parameter0(a, t);
    _state.cockpitViewActive = a->cockpit() ? a->cockpit()->cockpitViewActive() : 0;
    return true;
}

bool RefuelMode::start(const CameraTargets& t, double) {
    if (!t.first) {
        clearLists();
        _a = _b = nullEntityId;
        return false;
    }
    _a = idOf(t.first);
    // The tanker comes from the aircraft's refuelling component once air refuelling is built.
    _b = nullEntityId;
    _state.hasPartner = 0;
    _primaryCount = 0;
    setSecondary(t.first);
    _state.size = size(t.first);
    return true;
}

bool RefuelMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    const Pose la = location(a, t);
    _state.positionA = la.position;
    _state.attitudeA = la.angles;
    if (CEntity* b = moving(_b)) {
        const Pose lb = location(b, t);
        _state.positionB = lb.position;
        _state.attitudeB = lb.angles;
    }
    return true;
}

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
    _state.count = 1;
    _state.locations[0] = location(a, t);
    Formation* f = theFormationsManager ? theFormationsManager->getFormationOf(a) : nullptr;
    if (!f) return true;
    const int n = f->firstFreeSlot();
    for (int i = 1; i < n && _state.count < GroupState::kMaxLocations; ++i) {
        CEntity* m = f->getMember(i);
        if (!m || m == a || !alive(m) || !hasMotion(m)) continue;
        _state.locations[_state.count++] = location(m, t);
    }
    return true;
}

bool MountPointMode::start(const CameraTargets& t, double time) {
    if (!t.first) return false;
    setSecondary(t.first);
    if (!hasMotion(t.first) || !t.first->graphicObject()) return false;
    _a = idOf(t.first);
    update(time);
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
    _started = t.first && t.second;
    if (!_started) return false;
    _a = idOf(t.first), _b = idOf(t.second);
    _designated = t.designated ? 1 : 0;
    if (t.designated) _designatedLocation = *t.designated;
    setPrimary(t.first, t.second);
    _secondaryCount = 0;
    return true;
}

bool TVMode::update(double t) {
    if (!_started) return false;
    CEntity* a = find(_a);
    if (!a || !find(_b)) return false;
    // A weapon in flight carries the camera; a weapon still on its launcher is not looked at.
    const int objectType = _a.objectType;
    if (objectType >= 22 && objectType <= 26) {
        if (!hasMotion(a)) return false;
        _state.carrierLocation = location(a, t);
        _state.weaponInFlight = 1;
    } else {
        if (!hasMotion(a)) return false;
        _state.carrierLocation = location(a, t);
        _state.weaponInFlight = 0;
    }
    _state.carrierAttitude = _state.carrierLocation.angles;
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
    _state.attitude = _clockAttitude ? location(t.first, clockNow()).angles : _state.location.angles;
    _state.eyePoint = subPartPoint(t.first, 33);
    setPrimary(t.first);
    _secondaryCount = 0;
    return true;
}

bool EyePointMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    _state.location = location(a, t);
    _state.attitude = _state.location.angles;
    _state.velocity = velocity(a, t);
    return true;
}

TargetViewMode::TargetViewMode() {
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
    CEntity* r = t.second ? t.second : t.first;
    _primaryCount = 0;
    setSecondary(r);
    if (!hasMotion(r) || !hasMotion(t.first)) return false;
    _v = idOf(t.first), _r = idOf(r);
    const EntityId rid = idOf(r);
    _target.onGround = (r->descriptor() && r->descriptor()->groundObject) || rid.objectType == 2 ? 1 : 0;
    _target.zero = 0.0f;
    _target.size = size(r);
    return true;
}

bool TargetViewMode::update(double t) {
    CEntity* r = moving(_r);
    if (!r) return false;
    _target.location = location(r, t);
    _target.attitude = _target.location.angles;
    _target.velocity = velocity(r, t);
    CEntity* v = moving(_v);
    if (!v) return false;
    _viewer.location = location(v, t);
    _viewer.attitude = _viewer.location.angles;
    _viewer.velocity = velocity(v, t);
    return true;
}

bool ChaseMode::start(const CameraTargets& t, double) {
    if (!t.first) {
        clearLists();
        return false;
    }
    _a = idOf(t.first);
    _primaryCount = 0;
    setSecondary(t.first);
    _state.size = size(t.first);
    return true;
}

bool ChaseMode::update(double t) {
    CEntity* a = moving(_a);
    if (!a) return false;
    _state.location = location(a, t);
    _state.attitude = _state.location.angles;
    _state.velocity = velocity(a, t);
    _state.motionParam0 = parameter0(a, t);
    return true;
}

bool MissileChaseMode::start(const CameraTargets& t, double) {
    if (!t.first) {
        clearLists();
        return false;
    }
    _a = idOf(t.first), _b = idOf(t.second);
    _primaryCount = 0;
    setSecondary(t.first);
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
    _state.positionB = b ? location(b, t).position : Vec3();
    return true;
}

bool LaunchMode::start(const CameraTargets& t, double time) {
    if (!t.first || !t.second) return false;
    _w = idOf(t.first), _l = idOf(t.second);
    _state.weaponStart = location(t.first, time).position;
    _state.one = 1;
    _state.size = size(t.first);
    _state.stationPosition = Vec3();
    _state.sideFlag = 1;
    _state.launchTime = 0.0;
    _primaryCount = 0;
    setSecondary(t.second, t.first);
    return true;
}

bool LaunchMode::update(double t) {
    CEntity* w = find(_w);
    if (!w) return false;
    // A weapon with a motion of its own is in flight; before that the launcher is followed.
    CEntity* followed = hasMotion(w) ? w : find(_l);
    if (!hasMotion(followed)) return false;
    if (followed == w) {
        if (_state.launchTime == 0.0) _state.launchTime = t;
        _state.launched = 1;
    } else {
        _state.launched = 0;
    }
    _state.followedLocation = location(followed, t);
    _state.followedAttitude = _state.followedLocation.angles;
    _state.followedVelocity = velocity(followed, t);
    _state.weapon = w;
    _state.targetLink = nullptr;
    if (MWeapon* weapon = w->asWeapon()) {
        _state.aimPoint = weapon->aimPose();
        _state.targetLink = weapon->targetEntity();
    }
    return true;
}

bool EjectMode::start(const CameraTargets& t, double) {
    if (!t.first) {
        clearLists();
        return false;
    }
    _a = idOf(t.first);
    _b = t.second ? idOf(t.second) : _a;
    _primaryCount = 0;
    setSecondary(t.first);
    _state.size = size(t.first);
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
    _state.entityA = a, _state.entityB = b;
    return true;
}
