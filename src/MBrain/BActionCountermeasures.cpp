#include "MBrain/BActionCountermeasures.h"

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"

void BActionCountermeasure::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity) || flownByPlayer(entity)) return;
    const bool flares = actionClass() == kDropFlares;
    if (flares ? brain->flareLockout() : brain->chaffLockout()) return;
    // The class and the lockout are taken before the release, so a failed release waits too.
    markClassDone(entity);
    if (flares) brain->setFlareLockout(now() + kLockoutSeconds);
    else brain->setChaffLockout(now() + kLockoutSeconds);
    if (entity->cockpit() && brain->isLocallyControlled()) entity->cockpit()->getSms()->releaseStores(_storesCode, nullptr, 1);
}
