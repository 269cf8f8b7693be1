#include "Weapons/MWeapon.h"

#include "MMotion/MMotion.h"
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
