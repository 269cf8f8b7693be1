// The behaviour actions: the brain actions of the same keyword on the entity a handle names.
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/BActionManeuvers.h"
#include "MBrain/BActionWeapons.h"
#include "MBrain/MBrain.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimApi/SimApi.h"
#include "SimApi/SimApiSupport.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"

using namespace simapi;

namespace {

// The brain actions that act as the exports do; they keep no per-entity state.
template <class Action>
void run(int32_t handle) {
    // One instance per Action type is built on the first call and then serves all handles, so an
    // action that stored data about its entity would carry it into the next entity's call.
    static Action action;
    if (CEntity* e = getEntityByHandle(handle)) action.execute(e);
}

// Added to now() to get the end of a lockout: a drop at 100.0 locks that countermeasure until
// 102.0.
constexpr double kCountermeasureLockout = 2.0;

// Flares and chaff take the same path with their own class, lockout and store code. The class
// limits drops to one per action cycle, the lockout spaces them across cycles, and both must be
// free before anything is released.
void dropCountermeasure(int32_t handle, bool flares) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(handle, &e);
    if (!brain) return;
    // Must come before the lockout test, which only asks whether a value is set and does not
    // compare it with now().
    if (flares) brain->expireFlareLockout();
    else brain->expireChaffLockout();
    // Separate classes let one cycle drop both flares and chaff.
    const int cls = flares ? 2 : 3;
    if (brain->isClassUsed(cls) || (flares ? brain->flareLockout() : brain->chaffLockout())) return;
    if (flares) brain->setFlareLockout(now() + kCountermeasureLockout);
    else brain->setChaffLockout(now() + kCountermeasureLockout);
    // The lockout is already running here, so a brain without a cockpit still waits it out, but
    // its class stays free.
    if (!e->cockpit()) return;
    // The codes 550 and 540 are the ones Sim_Conditions_GetNumberOfAAMissiles subtracts from its
    // count.
    e->cockpit()->getSms()->releaseStores(flares ? 550 : 540, nullptr, 1);
    brain->setClassUsed(cls);
}

enum class Choice { NextAir, NextGround, Best };

// Asks the fire control for a target and makes it the brain's own. The caller picks the class, and
// actions that share a class shut each other out until Sim_Behavior_SetEndCycle clears it. A
// missing brain or fire control leaves the class free.
void chooseTarget(int32_t handle, Choice choice, int cls) {
    MBrain* brain = brainOf(handle);
    if (!brain || brain->isClassUsed(cls)) return;
    BrainFireControl* fc = brain->fireControl();
    if (!fc) return;
    // The answer goes to setTarget as it comes, and the class is used up whatever the search
    // returned.
    brain->setTarget(choice == Choice::NextAir ? fc->nextAirTarget() : choice == Choice::NextGround ? fc->nextGroundTarget() : fc->findBestTarget());
    brain->setClassUsed(cls);
}

// Falls back to an empty string at each missing step, so callers can log the result without a null
// check.
const char* nameOf(const CEntity* e) {
    const char* n = e && e->descriptor() ? e->descriptor()->name() : nullptr;
    return n ? n : "";
}

}  // namespace

void Sim_BActions_Straight(int32_t h) { run<BActionStraight>(h); }
void Sim_BActions_Shandel(int32_t h) { run<BActionShandel>(h); }
void Sim_BActions_Himelman(int32_t h) { run<BActionHimelman>(h); }
void Sim_BActions_Split_s(int32_t h) { run<BActionSplitS>(h); }
void Sim_BActions_DogChase(int32_t h) { run<BActionDogChase>(h); }
void Sim_BActions_Horizontal(int32_t h) { run<BActionHorizontal>(h); }
void Sim_BActions_RunAway(int32_t h) { run<BActionRunAway>(h); }
void Sim_BActions__90Deg(int32_t h) { run<BAction90Deg>(h); }
void Sim_BActions_TailClear(int32_t h) { run<BActionTailClear>(h); }
void Sim_BActions_Popup(int32_t h) { run<BActionPopup>(h); }
void Sim_BActions_LevelRelease(int32_t h) { run<BActionLevelRelease>(h); }
void Sim_BActions_DiveBomb(int32_t h) { run<BActionDiveBomb>(h); }
void Sim_BActions_HoldPosition(int32_t h) { run<BActionHoldPosition>(h); }
void Sim_BActions_Navigate(int32_t h) { run<BActionNavigate>(h); }
void Sim_BActions_GoHome(int32_t h) { run<BActionGoHome>(h); }
void Sim_BActions_Takeoff(int32_t h) { run<BActionTakeoff>(h); }
void Sim_BActions_LandPattern(int32_t h) { run<BActionLandPattern>(h); }
void Sim_BActions_LaunchWeapon(int32_t h) { run<BActionLaunchWeapon>(h); }

void Sim_BActions_Waypoint(int32_t h) {
    // Sets index 1 whatever the current waypoint is, and uses no action class, so it can be
    // repeated within a cycle.
    if (MBrain* brain = brainOf(h)) brain->setCurrentWaypoint(1);
}

void Sim_BActions_CloseFormation(int32_t h) { formationManeuver(h, 1); }
void Sim_BActions_TacticalFormation(int32_t h) { formationManeuver(h, 3); }

void Sim_BActions_DropFlares(int32_t h) { dropCountermeasure(h, true); }
void Sim_BActions_DropChaff(int32_t h) { dropCountermeasure(h, false); }

void Sim_BActions_NextAAMissile(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, false, 2, size, space, float(interval)); }
void Sim_BActions_NextAGMissile(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, false, 3, size, space, float(interval)); }
void Sim_BActions_RadarMissile(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, true, 350, size, space, float(interval)); }
void Sim_BActions_HeatMissile(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, true, 360, size, space, float(interval)); }
// The gun entry takes no interval from its caller and passes a fixed 5.0 instead.
void Sim_BActions_Gun(int32_t h, int32_t size, int32_t space) { selectWeapon(h, true, 370, size, space, 5.0f); }
void Sim_BActions_IronBomb(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, true, 380, size, space, float(interval)); }

// Shared with Sim_Actions_DropBombFromHeight: accepts anything, does nothing.
void Sim_BActions_LaserGuided(int32_t) {}
void Sim_Actions_DropBombFromHeight(int32_t) {}

// This and the next two share class 5, so the first one to run in a cycle decides and the others
// do nothing.
void Sim_BActions_NextAirTarget(int32_t h) { chooseTarget(h, Choice::NextAir, 5); }
void Sim_BActions_NextGroundTarget(int32_t h) { chooseTarget(h, Choice::NextGround, 5); }
void Sim_BActions_FindBestTarget(int32_t h) { chooseTarget(h, Choice::Best, 5); }
// Makes the same search as Sim_BActions_NextAirTarget but under class 6, so it competes with
// Sim_BActions_RadarActive and can still replace a target chosen under class 5.
void Sim_BActions_RadarPassive(int32_t h) { chooseTarget(h, Choice::NextAir, 6); }

void Sim_BActions_RadarActive(int32_t h) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(h, &e);
    if (!brain || brain->isClassUsed(6) || !brain->fireControl()) return;
    // With a cockpit the tracker picks the contact; without one the brain's radar target stands
    // in. Sim_BConditions_TargetLocked makes the same choice, so change both together.
    brain->setTarget(e->cockpit() ? e->cockpit()->targetTracker()->lockOn(TargetTracker::Any) : brain->radarTarget());
    brain->setClassUsed(6);
}

void Sim_BActions_ResponseVal(int32_t h) {
    MBrain* brain = brainOf(h);
    // Marking the class is the whole effect: it stays used until the cycle ends.
    if (brain && !brain->isClassUsed(7)) brain->setClassUsed(7);
}

void Sim_BActions_StartCombat(int32_t h) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(h, &e);
    if (!brain || brain->isClassUsed(8) || brain->inCombat() || brain->combatDisabled()) return;
    CEntity* target = brain->target();
    // Combat needs a target that still exists, because the motion and the track announcement below
    // both receive it.
    if (!target || isDestroyed(target)) return;
    brain->setInCombat(true);
    MWeaponHandler* weapons = e->weaponHandler();
    if (!weapons) {
        debugLog() << nameOf(e) << " - Entity with no weapon handler attempts to enter combat" << debugEndl;
        return;
    }
    if (weapons->currentStateNow() == MWeaponHandler::Safe) {
        debugLog() << nameOf(e) << " - Entity in SAFE mode - not entering combat" << debugEndl;
        return;
    }
    weapons->setArmState(MWeaponHandler::Armed);
    // Motion and fire control are optional: an entity lacking either is still armed and still uses
    // up class 8.
    if (e->motion()) e->motion()->startCombatMotion(simNow(), target);
    if (BrainFireControl* fc = brain->fireControl()) fc->announceTrack(target);
    brain->setClassUsed(8);
}

void Sim_BActions_StopCombat(int32_t h) { stopCombat(h, false); }
