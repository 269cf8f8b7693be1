/*
 * Picks the brain's target from the fire control's search or from the radar lock and stores it in
 * the brain, where later actions of the same cycle find it.
 */
#include "MBrain/BActionTargets.h"

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"

void BActionTargetChoice::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity)) return;
    BrainFireControl* fc = brain->fireControl();
    if (!fc) return;
    brain->setTarget(_choice == NextAir ? fc->nextAirTarget() : _choice == NextGround ? fc->nextGroundTarget() : fc->findBestTarget());
    markClassDone(entity);
}

void BActionRadarActive::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    // A fire control is required here although the lock itself comes from the cockpit's tracker or
    // the brain.
    if (!brain || classAlreadyUsed(entity) || !brain->fireControl()) return;
    brain->setTarget(entity->cockpit() ? entity->cockpit()->targetTracker()->lockOn(TargetTracker::Any) : brain->radarTarget());
    markClassDone(entity);
}
