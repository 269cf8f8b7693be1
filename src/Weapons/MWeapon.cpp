#include "Weapons/MWeapon.h"

#include "MCockpit/WeaponAim.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/MMotion.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"

MWeapon::MWeapon(const EntityId& description) : _weaponId(description), _launcher(description.parentId()) {
    if (CEntity* l = _launcher.get())
        if (l->motion()) _pose = l->motion()->getLocation(SimTime(0.0));
}

MWeapon::~MWeapon() = default;

MotionLimits MWeapon::motionLimits(int, int, int) {
    if (!motion() || !motion()->currentMotion()) return MotionLimits();
    double now = currentSimTime();
    return motion()->currentMotion()->launchEnvelope(motion()->getLocation(SimTime(now)),
                                                     motion()->getVelocity(SimTime(now)), nullptr);
}

int MWeapon::notifyNearTarget(double) {
    if (_nearTargetNotified) return 0;
    _nearTargetNotified = 1;
    if (theSimGameEventHandler) {
        GameEventPayload payload;
        payload.word0 = reinterpret_cast<intptr_t>(this);
        payload.word1 = 0;
        theSimGameEventHandler->postGameEvent(kNearTargetEvent, &payload);
    }
    return 1;
}

void MWeapon::explode(double time, const Pose& pose, int, uint8_t) {
    // The explosion's effects and damage come with the weapon classes; the weapon rests here.
    _inFlight = 0;
    _state = 0;
    _pose = pose;
    _stateTime = time;
}

void MWeapon::setTarget(const WeaponAim& aim, double) {
    _aimPose = aim.pose;
    _aimQuality = aim.quality;
    _target = aim.target && aim.target->descriptor() ? EntityRef(aim.target->descriptor()->id) : EntityRef();
}

void MWeapon::fire(double time, const Pose& pose, const Vec3& velocity, int, int) {
    _fired = 1;
    _inFlight = 1;
    _state = 1;
    _stateTime = time;
    _pose = pose;
    _velocity = velocity;
    // The fire message to the other players comes with the weapons' network messages.
}

int MWeapon::stationClass(const CEntity* weapon) {
    if (!weapon || !weapon->descriptor()) return 5;
    return WeaponSubtype::weaponClass(weapon->descriptor()->typeCode, weapon->descriptor()->getFlag() != 0);
}
