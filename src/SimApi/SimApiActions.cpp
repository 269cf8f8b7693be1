// The entity actions outside the brain's action classes: locks, weapons, formations,
// messages, air traffic control, characters, lights and the behaviour log.
#include <algorithm>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Radar.h"
#include "MCockpit/RefuelingComponent.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MStatus/MStatus.h"
#include "SimApi/AudioTimer.h"
#include "SimApi/SimApi.h"
#include "SimApi/SimApiSupport.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "autopilot/Autopilot.h"
#include "gamedb/MissionDllCharacter.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "SimUnit/MultiplayerSession.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/NetMessageRouter.h"
#include "radio/FlightController.h"
#include "radio/MissionSoundsManager.h"

using namespace simapi;

// The loader is looked up when the event comes due, not when it is scheduled, so a message that
// outlives its mission is dropped quietly.
int AudioTimer::execute() {
    if (theMissionLoader) theMissionLoader->playMissionMessage(_messageId, _channel);
    return 0;
}

namespace {

constexpr int kFlightModelMotion = 30;

// A lock from the entity's own cockpit; the class flag only on a contact when onlyFound.
void lockOnThreat(int32_t h, int kind, bool onlyFound) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(h, &e);
    // Class 5 marks that a lock action has been taken. While it is set, the lock and sorting
    // actions that go through the brain return without effect.
    if (!brain || brain->isClassUsed(5) || !e->cockpit()) return;
    CEntity* contact = e->cockpit()->targetTracker()->lockOn(kind);
    // A miss keeps the brain's old target. For the player lock it also leaves class 5 free, so
    // another lock action can still run; the air and ground locks use it up either way.
    if (contact) brain->setTarget(contact);
    if (contact || !onlyFound) brain->setClassUsed(5);
}

void lockOnFormationTarget(int32_t h, bool first) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(h, &e);
    if (!brain || brain->isClassUsed(5)) return;
    const FormationMembership* m = membershipOf(e);
    // An entity without a formation membership is treated like one whose target is null.
    const EntityId id = m ? (first ? m->firstTarget : m->secondTarget) : nullEntityId;
    CEntity* t = id.isNull() ? nullptr : EntityRegistry::findById(id);
    if (t && t->motion()) {
        const Vec3 p = t->motion()->getPosition(simNow());
        // An aircraft low over the ground is no target to lock.
        if (t->descriptor() && t->descriptor()->id.objectType == OT_CONTROLLED_AIRCRAFT && p.z - terrainHeightUnder(p) < 75.0f)
            t = nullptr;
    }
    // Unlike lockOnThreat, this passes on null as well, so a missing or low-flying target replaces
    // whatever the brain had before.
    brain->setTarget(t);
    brain->setClassUsed(5);
}

// Steps the radar's lock until it holds something not of the entity's own side (10 rounds).
void wsoLock(int32_t h, bool air) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->cockpit()) return;
    Radar& radar = e->cockpit()->radar();
    // The master mode can only be toggled here, so it is compared first; an unconditional toggle
    // would leave a radar that was already right in the wrong mode.
    if (radar.airMaster() != air) radar.toggleMasterMode();
    radar.setMode(air ? 5 : 8);
    // The bound ends the search when the radar offers nothing but contacts of the entity's own
    // side.
    for (int round = 0; round < 10; ++round) {
        CEntity* locked = radar.getLockedTarget();
        radar.stepTarget(true);
        if (!locked) break;
        if (!(locked->descriptor() && e->descriptor() && locked->descriptor()->side == e->descriptor()->side)) break;
    }
}

// An entity without network control counts as local.
bool isLocal(const CEntity* e) { return !e->netControl() || e->netControl()->isLocal(); }

}  // namespace

void Sim_Actions_LockOnPlayer(int32_t h) { lockOnThreat(h, TargetTracker::PlayerControlled, true); }
void Sim_Actions_LockOnAirThreat(int32_t h) { lockOnThreat(h, TargetTracker::Air, false); }
void Sim_Actions_LockOnGroundThreat(int32_t h) { lockOnThreat(h, TargetTracker::GroundBound, false); }
void Sim_Actions_LockOnPrimaryTarget(int32_t h) { lockOnFormationTarget(h, true); }
void Sim_Actions_LockOnSecondaryTarget(int32_t h) { lockOnFormationTarget(h, false); }

void Sim_Actions_LockOnPrimaryTargetClosestAirThreat(int32_t h) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(h, &e);
    if (!brain || brain->isClassUsed(5)) return;
    CEntity* p = brain->primaryTarget();
    // Returning here leaves class 5 free, while a search that finds no contact still uses it up.
    if (!p || !p->cockpit()) return;
    // The primary target's own tracker does the search, but the contact becomes the target of the
    // calling entity's brain.
    if (CEntity* contact = p->cockpit()->targetTracker()->lockOn(TargetTracker::Air)) brain->setTarget(contact);
    brain->setClassUsed(5);
}

void Sim_Actions_SortAirTargets(int32_t h) {
    MBrain* brain = brainOf(h);
    if (!brain || brain->isClassUsed(5)) return;
    brain->sortAirTargets();
    brain->setClassUsed(5);
}

void Sim_Actions_SetDesignation(int32_t h, int32_t designated) {
    CEntity* e = getEntityByHandle(h);
    // Only the low byte of the argument counts, here and in the other actions that mask with 0xFF,
    // so 256 is taken as 0.
    if (e && e->descriptor()) e->descriptor()->setFlag(uint8_t(designated & 0xFF));
}

void Sim_Actions_SetTargetDesignation(int32_t h, int32_t designated) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (t && t->descriptor()) t->descriptor()->setFlag(uint8_t(designated & 0xFF));
}

void Sim_Actions_MakeWSODesignatePrimary(int32_t h) {
    const FormationMembership* m = membershipOf(getEntityByHandle(h));
    if (!m) return;
    // The identity goes back through the handle lookup, so a first target that no longer exists
    // sets the unknown-handle error.
    CEntity* p = getEntityByHandle(int32_t(m->firstTarget.packed()));
    if (p && p->descriptor()) p->descriptor()->setFlag(1);
}

void Sim_Actions_MakeWSOLockOnAirTarget(int32_t h) { wsoLock(h, true); }
void Sim_Actions_MakeWSOLockOnGroundTarget(int32_t h) { wsoLock(h, false); }

void Sim_Actions_SetRWRAppearanceMode(int32_t h, int32_t mode) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->status()) e->status()->setRwrAppearanceMode(mode & 0xFF);
}

// The four weapon choices differ only in the number they hand to selectWeapon.
void Sim_Actions_ChangeToHARM(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, true, 365, size, space, float(interval)); }
void Sim_Actions_ChangeToTV(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, true, 367, size, space, float(interval)); }
void Sim_Actions_ChangeToMavrik(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, true, 368, size, space, float(interval)); }
void Sim_Actions_ChangeToLGB(int32_t h, int32_t size, int32_t space, int32_t interval) { selectWeapon(h, true, 390, size, space, float(interval)); }

void Sim_Actions_DropFuelTanks(int32_t h) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(h, &e);
    if (!brain || brain->isClassUsed(4) || !e->cockpit()) return;
    Sms* sms = e->cockpit()->getSms();
    // Class 4 is used up even when the station is already empty, so a repeated call returns early
    // in both cases.
    if (!sms->fuelTankStation().isEmpty()) sms->dropFuelTanks();
    brain->setClassUsed(4);
}

void Sim_Actions_Refuel(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    // An entity controlled by another machine is left alone; the request is made only where it is
    // local.
    if (!e || !isLocal(e) || !e->cockpit() || !e->cockpit()->refueling()) return;
    e->cockpit()->refueling()->requestRefueling();
}

void Sim_Actions_Strafe(int32_t h) {
    MBrain* brain = brainOf(h);
    if (!brain || brain->isClassUsed(0)) return;
    CEntity* t = brain->target();
    // Without a target class 0 stays free, so another action of that class can still run.
    if (!t) return;
    brain->flightCommand(29, t, nullptr);
    brain->setClassUsed(0);
}

void Sim_Actions_ResumePrevMotion(int32_t h) { stopCombat(h, true); }

void Sim_Actions_SetFormationType(int32_t h, int32_t type) {
    // Types 1, 2 and 3 become maneuvers 6, 5 and 7; every other value, 0 included, gives 4.
    formationManeuver(h, type == 1 ? 6 : type == 2 ? 5 : type == 3 ? 7 : 4);
}

void Sim_Actions_SetFormationSpreadDistanceMode(int32_t h, int32_t mode) { formationManeuver(h, (mode & 0xFF) == 1 ? 1 : 3); }

void Sim_Actions_BreakFromFormation(int32_t h) { getEntityByHandle(h); }
void Sim_Actions_HandleILSSounds(int32_t h) { getEntityByHandle(h); }

void Sim_Actions_SendCommandToFormation(const char* name, int32_t command) {
    if (!name) {
        setLastError(kOutOfRange);
        return;
    }
    if (!theFormationsManager) return;
    // The name is resolved to a number and then to the formation. The same lookup is repeated
    // after each notification, to make sure that f is still the registered formation before it is
    // used again.
    Formation* f = theFormationsManager->getFormation(theFormationsManager->findFormationNumber(name));
    if (!f) return;
    // The bound is read anew on each pass, since a notified character may change the formation.
    for (int i = 0; i < f->firstFreeSlot(); ++i) {
        CEntity* m = f->getMember(i);
        // Empty slots, destroyed members and members without a character are passed over, and the
        // rest still get the command.
        if (!m || isDestroyed(m) || !m->status() || m->status()->controlStatus() == 0) continue;
        if (!m->brain() || !m->brain()->getCharacter()) continue;
        m->brain()->getCharacter()->notify(command);
        // The character may have ended the mission or changed the formation.
        if (!theFormationsManager || theFormationsManager->getFormation(theFormationsManager->findFormationNumber(name)) != f) return;
    }
}

void Sim_Actions_ResetWingmanCommand(int32_t h) {
    if (MBrain* brain = brainOf(h)) brain->setLastWingmanCommand(0);
}

void Sim_Actions_SkipWaypoints(int32_t h, int32_t count) {
    CEntity* e = nullptr;
    MBrain* brain = brainOf(h, &e);
    if (!brain) return;
    Formation* f = formationOf(e);
    const int64_t waypoints = f ? f->getWaypointCount() : 0;
    // Added in 64 bits so that a large count cannot overflow, then held between 1 and the number
    // of waypoints. With 5 waypoints and the current one at 4, a count of 3 gives 7 and so 5, and
    // a count of -9 gives -5 and so 1.
    int64_t n = int64_t(brain->currentWaypoint()) + count;
    if (n <= 0) n = 1;
    // Without a formation or waypoints the upper bound is 0, and max brings the result back to 1.
    if (n > waypoints) n = std::max<int64_t>(waypoints, 1);
    brain->setCurrentWaypoint(int(n));
}

void Sim_Actions_RescheduleTakeoffToNow(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!membershipOf(e)) return;
    Formation* f = formationOf(e);
    if (!f || f->getWaypointCount() <= 0) return;
    FormationWaypoint w = f->getWaypoint(0);
    const double t = now();
    // Only a first waypoint of stage 2 whose time has not yet passed is moved. The test is written
    // as a negation so that a NaN time returns here too.
    if (!(w.time >= t && w.stage == 2)) return;
    w.time = t;
    // w is a copy, so the new time has to be written back before recomputeTimes runs.
    f->setWaypoint(0, w);
    f->recomputeTimes();
    MMotion* m = e->motion();
    // The autopilot is told only when the entity is on this motion type and has one; the changed
    // waypoint stands either way.
    if (m && m->currentMotionType() == kFlightModelMotion && m->autopilot()) m->autopilot()->startTakeOffSequence(SimTime(t));
}

void Sim_Actions_PlaySound(int32_t h, int32_t messageId, double delay, int32_t channel) {
    // A channel outside 0 to 3 returns without setting an error, unlike a bad delay.
    if (channel < 0 || channel > 3) return;
    // A NaN, infinite or negative delay would never come due or come due before now.
    if (!validDelay(delay)) {
        setLastError(kOutOfRange);
        return;
    }
    // Shared by both delayed paths. A timer the handler refuses still belongs to this function and
    // is freed here; an accepted one must not be touched again.
    auto later = [&] {
        if (!theSimGameEventHandler) return;
        auto* timer = new AudioTimer(messageId, channel);
        if (!theSimGameEventHandler->scheduleEvent(timer, now() + delay, 0.0)) delete timer;
    };
    // Handle 0 plays a message with no entity behind it, so it passes by both the entity lookup
    // and the leader rule for multiplayer sessions.
    if (h == 0) {
        if (delay == 0.0) {
            if (theMissionLoader) theMissionLoader->playMissionMessage(messageId, channel);
        } else {
            later();
        }
        return;
    }
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    // Played all the same: libraries rely on it.
    if (messageId < 1) setLastError(kCountBelowOne);
    // A delayed message branches off before the leader rule; when it comes due, the timer goes
    // straight to the mission loader.
    if (delay != 0.0) {
        later();
        return;
    }
    // In a multiplayer session the formation leader decides where the message plays. With a local
    // leader the code falls through and plays it here, with a remote one a network message is sent
    // to the leader's controller instead, and without a leader nothing plays.
    if (isMultiplayerSession()) {
        Formation* f = formationOf(e);
        CEntity* leader = f ? f->getLeader() : nullptr;
        if (!leader) return;
        if (!isLocal(leader)) {
            if (theNetMessageRouter && leader->descriptor() && leader->netControl())
                theNetMessageRouter->send(new NetEntityEventMessage(NetEntityEventMessage::kPlayMessage, uint32_t(messageId),
                                                                    leader->descriptor()->id.packed(), leader->netControl()->controller()),
                                          0, 0);
            return;
        }
    }
    if (theMissionLoader) theMissionLoader->playMissionMessage(messageId, channel);
}

void Sim_Actions_PlayFrase(int32_t h, const char* phrase) {
    if (!phrase) {
        setLastError(kOutOfRange);
        return;
    }
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    // The prefix is held in a local string so that the pointer from c_str() stays valid during the
    // call. An entity without an engine sound gets an empty one.
    const std::string voice = e->engineSound() ? e->engineSound()->voicePrefix() : std::string();
    MissionSoundsManager::instance().playPhrase(phrase, e, voice.c_str(), false, 0);
}

// The entity only has to exist: the controller being switched is the single global one, so the
// setting is not kept per entity.
int32_t Sim_Actions_SetATC(int32_t h, int32_t on) {
    if (!getEntityByHandle(h) || !theFlightController) return 0;
    if (on & 0xFF) return theFlightController->activate();
    theFlightController->deactivate();
    return 0;
}

int32_t Sim_Actions_DisableATC(int32_t h) {
    if (!getEntityByHandle(h) || !theFlightController) return 0;
    theFlightController->deactivate();
    return 0;
}

void Sim_Actions_SetNewCharacter(int32_t h, const char* name) {
    if (!name) {
        setLastError(kOutOfRange);
        return;
    }
    if (MBrain* brain = brainOf(h)) brain->setNewCharacter(name);
}

void Sim_Actions_SetInitialCharacter(int32_t h) {
    if (MBrain* brain = brainOf(h)) brain->setInitialCharacter();
}

void Sim_Actions_PassControlToPlayer(int32_t h, int32_t pass) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    // Passing control also calls initBrain on the entity, while taking it away leaves the brain as
    // it is. Input is switched for the whole simulation, not for this entity alone.
    if (pass & 0xFF) {
        if (e->brain()) e->brain()->initBrain(false);
        if (theSimGameEventHandler) theSimGameEventHandler->setInputEnabled(true);
    } else if (theSimGameEventHandler) {
        theSimGameEventHandler->setInputEnabled(false);
    }
}

void Sim_Actions_SetLights(int32_t h, int32_t on) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->visualSettings()) return;
    if (on & 0xFF) e->visualSettings()->lightsOn();
    else e->visualSettings()->setAllLights(false);
}

// Answers 1 whether or not the entity is logged (libraries rely on it).
bool Sim_Actions_LogMessage(int32_t h, const char* text) {
    if (!text) {
        setLastError(kOutOfRange);
        return true;
    }
    // The handle is not checked for a live entity here, only compared with the handles resolved
    // from the settings.
    if (isLoggedEntity(h)) writeBehaviorsLog(text);
    return true;
}
