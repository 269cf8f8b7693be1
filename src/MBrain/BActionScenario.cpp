/*
 * Takes the entity into and out of combat, swaps the rules its brain runs, and lets a response
 * value use up its class. Start and stop work around the brain's inCombat flag: start does nothing
 * while it is set, stop nothing while it is clear. Both belong to the scenario class, so once one
 * has acted the other must wait for a later cycle.
 */
#include "MBrain/BActionScenario.h"

#include "platform/crt.h"

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MCockpit/BrainFireControl.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/MissionContext.h"

namespace {
// Falls back to an empty string so that the log lines never stream a null pointer.
const char* entityName(const CEntity* e) {
    const char* n = e && e->descriptor() ? e->descriptor()->name() : nullptr;
    return n ? n : "";
}
}  // namespace

// Using up the class is the whole effect: a second response action in the same cycle stops at the
// guard.
void BActionResponseVal::execute(CEntity* entity) {
    if (!brainOf(entity) || classAlreadyUsed(entity)) return;
    markClassDone(entity);
}

void BActionStartCombat::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || brain->inCombat() || brain->combatDisabled()) return;
    CEntity* target = brain->target();
    if (!target) return;
    const MStatus* status = target->status();
    // A target without a status object passes as live.
    if (status && (status->lifeStatus() == MStatus::DESTROYED || status->lifeStatus() == MStatus::KILLED)) return;
    if (classAlreadyUsed(entity)) return;
    // Flag and class are set before the weapon checks, so an entity with no handler or with safe
    // weapons logs its message once; on later cycles the inCombat() test turns it back until
    // combat is left.
    brain->setInCombat(true);
    markClassDone(entity);
    MWeaponHandler* weapons = entity->weaponHandler();
    if (!weapons) {
        debugLog() << entityName(entity) << " - Entity with no weapon handler attempts to enter combat" << debugEndl;
        return;
    }
    if (weapons->currentStateNow() == MWeaponHandler::Safe) {
        debugLog() << entityName(entity) << " - Entity in SAFE mode - not entering combat" << debugEndl;
        return;
    }
    // Another machine's entity is armed and flown by its controller.
    if (brain->isLocallyControlled()) {
        weapons->setArmState(MWeaponHandler::Armed);
        if (entity->motion()) entity->motion()->startCombatMotion(SimTime(now()), target);
    }
    // The scenario and the track are handled for remotely controlled entities too; only arming and
    // motion are limited to the controlling machine.
    if (ScenarioSensor* sensor = entity->scenarioSensor()) {
        sensor->evCombat();
        sensor->pauseScripts();
    }
    if (BrainFireControl* fc = brain->fireControl()) fc->announceTrack(target);
}

void BActionStopCombat::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || !brain->inCombat() || classAlreadyUsed(entity)) return;
    brain->setInCombat(false);
    markClassDone(entity);
    // Start sets the flag even when it ends at the weapon checks, so this call can come without a
    // pause before it.
    if (ScenarioSensor* sensor = entity->scenarioSensor()) sensor->resumeScripts();
    if (brain->isLocallyControlled() && entity->weaponHandler()) entity->weaponHandler()->setArmState(MWeaponHandler::Safe);
    brain->withdrawTargetTrack();
}

void BActionSwitchBrain::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain) return;
    // A brain the mission lacks also means the main rules.
    MissionContext* mission = missionContext();
    // A null list stands for the main rules. The name is looked up only when it differs from the
    // keyword and a mission exists.
    BrainRuleList* rules = plat::crt::stricmp(_brainName.c_str(), "BackToMainBrain") != 0 && mission
                               ? mission->brainRulesByName(_brainName)
                               : nullptr;
    brain->setRules(rules, true);
}
