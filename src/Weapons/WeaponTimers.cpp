/*
 * Runs the delayed steps of a weapon: the end of a fixed flight, a trail effect and single napalm
 * bursts. Each event looks its weapon up again when it executes and returns 0 without acting if
 * there is none, or 1 once it has acted.
 */
#include "Weapons/WeaponTimers.h"

#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "SimEffectManager/SimEffectManager.h"
#include "Weapons/WeaponEntity.h"

namespace {
MWeapon* weaponOf(const EntityRef& ref) {
    CEntity* e = ref.get();
    return e ? e->asWeapon() : nullptr;
}
}  // namespace

WpnExplodeEvent::WpnExplodeEvent(MWeapon* weapon) : _weapon(weapon) {}

int WpnExplodeEvent::execute() {
    MWeapon* w = weaponOf(_weapon);
    if (!w || !w->motion() || !w->motion()->currentMotion()) return 0;
    // Comes before explode(), so the weapon no longer holds this event as pending while it
    // explodes.
    if (FixedWeapon* f = dynamic_cast<FixedWeapon*>(w)) f->timerFired();
    const SimTime t = w->motion()->currentMotion()->lastTimeToUse();
    w->explode(t.seconds(), w->motion()->getLocation(t), 0, 0);
    return 1;
}

std::string WpnExplodeEvent::describe() const {
    return std::string("File: ") + "..\\GlobalSimIncludes\\wpn.MWeapon.h" + " Class: WpnExplodeEvent";
}

DelayedTrailEv::DelayedTrailEv(MWeapon* weapon) : _weapon(weapon) {}

int DelayedTrailEv::execute() {
    MWeapon* w = weaponOf(_weapon);
    if (!w || !w->inFlight() || !theSimEffectManager) return 0;
    // The effect goes to the motion's owner, and to the weapon itself when there is no motion or
    // owner.
    CEntity* owner = w->motion() && w->motion()->owner() ? w->motion()->owner() : w;
    theSimEffectManager->createEffect(owner, 7, nullptr, nullptr, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f);
    return 1;
}

std::string DelayedTrailEv::describe() const {
    return std::string("File: ") + "Weapons\\HomingWeapon" + " Class: DelayedTrailEv";
}

DelayedNaplamExplosion::DelayedNaplamExplosion(MWeapon* weapon, const Pose& pose, float size, bool last)
    : _weapon(weapon), _pose(pose), _size(size), _last(last) {}

int DelayedNaplamExplosion::execute() {
    MWeapon* w = weaponOf(_weapon);
    if (!w) return 0;
    // Does not depend on the effect manager, so the napalm state ends even when no burst can be
    // shown.
    if (_last) w->endNapalm();
    if (theSimEffectManager) theSimEffectManager->createExplosion(w, _pose, _size);
    return 1;
}

std::string DelayedNaplamExplosion::describe() const {
    return std::string("File: ") + "Weapons\\MWeapon" + " Class: DelayedNaplamExplosion";
}
