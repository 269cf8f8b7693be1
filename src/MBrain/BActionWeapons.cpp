/*
 * Selects weapons, decides on their release and drops fuel tanks, all through the cockpit's stores
 * management. A successful selection sets the brain's fire interval, and the launch later asks the
 * brain whether a shot is due, so the two actions are linked through the brain and the selected
 * station. Each execute() leaves an entity flown by the player alone.
 */
#include "MBrain/BActionWeapons.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "Weapons/MWeapon.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/Matrix4.h"
#include "SimUnit/MultiplayerSession.h"

// The result is in radians. For a hostile entity in single play, level 0 narrows 30 degrees to 15
// and level 2 widens it to 45, while the gun's 5 degrees become 2.5 or 7.5; other levels keep the
// base value.
float BActionLaunchWeapon::offBoresightLimit(CEntity* entity, int weaponType) {
    float limit = weaponType == MMotion::kGunBulletTypeCode ? kGunOffBoresightLimit : kOffBoresightLimit;
    const MBrain* brain = brainOf(entity);
    if (!isMultiplayerSession() && brain && brain->isHostileToPlayer()) {
        const int level = GameplayOptions::instance().getEnemyLevel();
        if (level == 0) limit *= 0.5f;
        else if (level == 2) limit *= 1.5f;
    }
    return limit;
}

void BActionLaunchWeapon::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity) || !entity->cockpit() || !entity->motion() || flownByPlayer(entity)) return;
    // Another machine's entity is fired by its controller.
    if (!brain->isLocallyControlled()) return;
    Sms* sms = entity->cockpit()->getSms();
    CEntity* weapon = sms->storesList().getSelectedStation();
    MWeapon* w = weapon ? weapon->asWeapon() : nullptr;
    // The envelope and the distance are measured from the weapon's launcher, while the nose angle
    // below uses the entity's own pose.
    CEntity* carrier = w ? w->launcher() : nullptr;
    CEntity* target = brain->target();
    if (!carrier || !carrier->motion() || !weapon->motion() || !target || !target->motion()) return;

    const SimTime t(now());
    const Pose own = entity->motion()->getLocation(t);
    const Vec3 targetAt = target->motion()->getPosition(t);
    const Pose carrierAt = carrier->motion()->getLocation(t);
    const MotionLimits envelope = weapon->motion()->launchEnvelope(carrierAt, carrier->motion()->getVelocity(t), target);
    const float d = vec3Distance(carrierAt.position, targetAt);
    // Written as a negated "inside" test so that a distance or bound that is not a number also
    // stops the launch. With an envelope reaching 40000, a target at 30000 is still refused by the
    // 27000 cap.
    if (!(d >= envelope.minimum && d <= envelope.maximum && d <= kMaxLaunchDistance)) return;

    const int type = sms->selectedWeaponType();
    // Rounding can push the dot product just past 1, where acos gives NaN; NaN compares false with
    // the limit, so without the clamp the shot would pass the angle test.
    const float cosine = std::clamp(forwardVector(own.attitude()).dot((targetAt - own.position).normalized()), -1.0f, 1.0f);
    if (std::acos(cosine) > offBoresightLimit(entity, type)) return;
    if (type == kTailHeatMissile && std::fabs(entity->cockpit()->relativeGeometryTo(target)) > kTailAspectLimit) return;

    // The timer is asked only after all other tests have passed.
    if (!brain->isFireDue(now())) return;
    sms->fireSelectedWeapon(target);
    markClassDone(entity);
}

void BActionWeaponSelection::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity) || !entity->cockpit() || flownByPlayer(entity)) return;
    Sms* sms = entity->cockpit()->getSms();
    const bool selected = _byCategory ? sms->selectWeaponCategory(_selector, rippleSize(), rippleSpace())
                                      : sms->selectStation(_selector, rippleSize(), rippleSpace());
    // A failed selection changes neither interval nor class, so a later selection in the cycle can
    // still act.
    if (!selected) return;
    // A negative interval from the tables would make every call due.
    brain->setFireInterval(_fixedInterval > 0.0f ? _fixedInterval : float(std::max(fireInterval(), 0)));
    markClassDone(entity);
}

// Works without a brain, and does nothing once the tank station is empty.
void BActionLaserGuided::execute(CEntity* entity) {
    if (!entity || !entity->cockpit() || flownByPlayer(entity)) return;
    Sms* sms = entity->cockpit()->getSms();
    if (!sms->fuelTankStation().isEmpty()) sms->dropFuelTanks();
}
