/*
 * Resolves script handles to entities and brains, and answers common questions about an entity's
 * life, identity, formation and target. The queries accept a null entity and then report false or
 * null. The three commands at the end each guard themselves with a class number on the brain: they
 * do nothing if it is already used, and mark it used only after they have acted.
 */
#include "SimApi/SimApiSupport.h"

#include "CEntity/CEntity.h"
#include "MCockpit/BrainFireControl.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/EntityDescriptor.h"

namespace simapi {

// The entity, if asked for, is filled in even when it has no brain and the result is null.
MBrain* brainOf(int32_t handle, CEntity** entity) {
    CEntity* e = getEntityByHandle(handle);
    if (entity) *entity = e;
    return e ? e->brain() : nullptr;
}

bool isDestroyed(const CEntity* e) {
    const MStatus* s = e ? e->status() : nullptr;
    return s && (s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED);
}

// An entity without a status is neither alive nor destroyed, so one test cannot replace the
// negation of the other.
bool isAlive(const CEntity* e) {
    const MStatus* s = e ? e->status() : nullptr;
    return s && !isDestroyed(e) && s->controlStatus() != 0;
}

// Two null entities do not count as the same.
bool sameEntity(const CEntity* a, const CEntity* b) {
    return a && b && a->descriptor() && b->descriptor() && a->descriptor()->id == b->descriptor()->id;
}

const FormationMembership* membershipOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->formation : nullptr; }

Formation* formationOf(const CEntity* e) {
    if (!e || !theFormationsManager) return nullptr;
    return theFormationsManager->getFormationOf(e);
}

CEntity* targetOf(const CEntity* e) { return e && e->brain() ? e->brain()->target() : nullptr; }

void formationManeuver(int32_t handle, int command) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(handle, &e);
    if (!brain || brain->isClassUsed(0)) return;
    Formation* f = formationOf(e);
    CEntity* leader = f ? f->getLeader() : nullptr;
    // Returning here leaves the class unused, so a later maneuver can still be given.
    if (!leader) return;
    brain->flightCommand(command, leader, nullptr);
    brain->setClassUsed(0);
}

void selectWeapon(int32_t handle, bool byCategory, int selector, int32_t rippleSize, int32_t rippleSpace, float interval) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(handle, &e);
    if (!brain || brain->isClassUsed(4) || !e->cockpit()) return;
    Sms* sms = e->cockpit()->getSms();
    const bool ok = byCategory ? sms->selectWeaponCategory(selector, rippleSize, rippleSpace)
                               : sms->selectStation(selector, rippleSize, rippleSpace);
    // A failed selection changes neither the fire interval nor the class.
    if (!ok) return;
    // Negative intervals become 0: -1 gives 0, while 0.5 is kept.
    brain->setFireInterval(interval > 0.0f ? interval : 0.0f);
    brain->setClassUsed(4);
}

void stopCombat(int32_t handle, bool resumeMotion) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(handle, &e);
    if (!brain || brain->isClassUsed(8) || !brain->inCombat()) return;
    if (resumeMotion && e->motion()) e->motion()->resumePreviousMotion(simNow());
    brain->setInCombat(false);
    // An entity without net control counts as local. The weapons of a remote one are not put on
    // safe here, though its brain still leaves combat.
    const bool local = !e->netControl() || e->netControl()->isLocal();
    if (local && e->weaponHandler()) e->weaponHandler()->setArmState(MWeaponHandler::Safe);
    brain->withdrawTargetTrack();
    brain->setClassUsed(8);
}

}  // namespace simapi
