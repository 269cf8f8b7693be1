/*
 * The shared guards and bookkeeping of the actions: a typical execute() fetches the brain, leaves
 * if its class is already used, acts, then marks the class, with that mark held by the brain and
 * not by the action.
 */
#include "MBrain/BAction.h"

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MStatus/MStatus.h"

void BAction::setWeaponParameters(int32_t weaponCategory, int32_t rippleSize, int32_t rippleSpace,
                                  int32_t fireInterval) {
    _weaponCategory = weaponCategory;
    _rippleSize = rippleSize;
    _rippleSpace = rippleSpace;
    _fireInterval = fireInterval;
}

MBrain* BAction::brainOf(CEntity* entity) { return entity ? entity->brain() : nullptr; }

double BAction::now() { return currentSimTime(); }

bool BAction::flownByPlayer(CEntity* entity) {
    return entity && entity->status() && entity->status()->controlStatus() == MStatus::PLAYER_CONTROLLED;
}

// Without a brain the answer is false, so callers must test brainOf() themselves before they touch
// the brain.
bool BAction::classAlreadyUsed(CEntity* entity) const {
    const MBrain* brain = brainOf(entity);
    return brain && brain->isClassUsed(_actionClass);
}

int BAction::markClassDone(CEntity* entity) const {
    if (MBrain* brain = brainOf(entity)) brain->markClassUsed(_actionClass);
    return _actionClass;
}
