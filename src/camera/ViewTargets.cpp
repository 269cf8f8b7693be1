/*
 * Answers the view code's questions about an entity by following its status, cockpit, stores or
 * formation. Each function tests its entity for null first, and those that go through the cockpit
 * give null when there is none. A cockpit is taken to have its stores and target tracker, which
 * are used without a test.
 */
#include "camera/ViewTargets.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/StoresList.h"
#include "MCockpit/TargetTracker.h"
#include "MCockpit/WeaponStation.h"
#include "MStatus/MStatus.h"
#include "Weapons/MWeapon.h"
#include "camera/CameraMode.h"

namespace view_targets {

// An entity without a status counts as not living, so callers may pass the result of a failed
// search directly.
bool living(const CEntity* e) {
    if (!e || !e->status()) return false;
    const int s = e->status()->lifeStatus();
    return s != MStatus::DESTROYED && s != MStatus::KILLED && e->status()->controlStatus() != 0;
}

bool weaponInFlight(const CEntity* e) {
    if (!e) return false;
    MWeapon* w = const_cast<CEntity*>(e)->asWeapon();
    return w && w->fired() && camera_entity::alive(e);
}

CEntity* cockpitTarget(const CEntity* e) {
    if (!e || !e->cockpit()) return nullptr;
    return e->cockpit()->currentTarget();
}

CEntity* lastReleasedWeapon(const CEntity* e) {
    if (!e || !e->cockpit()) return nullptr;
    StoresList& stores = e->cockpit()->getSms()->storesList();
    WeaponStation* station = stores.lastReleasedStation();
    if (!station) return nullptr;
    CEntity* w = station->lastReleased();
    // The station can still name a weapon that has since gone, so its flight is tested here before
    // it is handed out.
    return weaponInFlight(w) ? w : nullptr;
}

CEntity* wingman(const CEntity* e) {
    return e && theFormationsManager ? theFormationsManager->getMemberOf(e, 1) : nullptr;
}

CEntity* closingMissile(const CEntity* e) {
    if (!e || !e->cockpit()) return nullptr;
    const TargetTracker::ClosingMissile* m = e->cockpit()->targetTracker()->getClosingMissile();
    if (!m || m->missile.isNull()) return nullptr;
    // The tracker keeps the missile by id, so it is searched for on each call, and one without
    // motion counts as none.
    CEntity* missile = EntityRegistry::findById(m->missile);
    return camera_entity::hasMotion(missile) ? missile : nullptr;
}

CEntity* nearestThreat(const CEntity* e) {
    if (!e || !e->cockpit()) return nullptr;
    return e->cockpit()->targetTracker()->lockOn(0);
}

CEntity* currentStationWeapon(const CEntity* e) {
    if (!e || !e->cockpit()) return nullptr;
    WeaponStation* station = e->cockpit()->getSms()->storesList().currentStation();
    return station ? station->getWeaponEntity() : nullptr;
}

}  // namespace view_targets
