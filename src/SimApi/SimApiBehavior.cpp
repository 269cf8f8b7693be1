// The runtime services: time, handles, character callbacks, proximity tests, the action cycle.
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CharacterTimer.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "SimApi/SimApi.h"
#include "SimApi/SimApiSupport.h"
#include "SimUnit/SimGameEventHandler.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/StatusMessages.h"
#include "gamedb/MissionDllCharacter.h"
#include "mission/MissionLoader.h"

using namespace simapi;

namespace {

// Widens to double before subtracting and leaves out the square root, so callers must compare with
// a squared distance.
double distanceSquared(const Vec3& a, const Vec3& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// -1: no answer (an entity missing); else whether the squared distance exceeds distance².
int entityBeyond(int32_t a, double distance, int32_t b) {
    CEntity* ea = getEntityByHandle(a);
    if (!ea) return -1;
    CEntity* eb = getEntityByHandle(b);
    // Both must be alive: once either is dead, the entity is neither reached nor left.
    if (!eb || !isAlive(ea) || !isAlive(eb) || !ea->motion() || !eb->motion()) return -1;
    // One time for both positions, so two moving entities are compared at the same instant.
    const SimTime t = simNow();
    const double d2 = distanceSquared(ea->motion()->getPosition(t), eb->motion()->getLocation(t).position);
    return d2 > distance * distance ? 1 : 0;
}

// Gives the same three answers as entityBeyond, but does not ask whether the entity is alive.
int waypointBeyond(int32_t h, double distance, int32_t waypoint) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->motion()) return -1;
    Formation* f = formationOf(e);
    // Without a formation or waypoints there is nothing to reach or leave.
    if (!f || f->getWaypointCount() <= 0) return -1;
    const FormationWaypoint w = f->getWaypoint(waypoint);
    const double d2 = distanceSquared(e->motion()->getPosition(simNow()), Vec3(w.x, w.y, w.z));
    return d2 > distance * distance ? 1 : 0;
}

// Takes ownership of the message: the log receives it, or it is deleted here when there is no log.
// The caller must not touch it afterwards.
void post(MissionMessage* message) {
    MissionMessageLog* log = theMissionLoader ? theMissionLoader->messageLog() : nullptr;
    if (log) log->post(message);
    else delete message;
}

}  // namespace

double Sim_Behavior_GetTime() { return now(); }

int32_t Sim_Behavior_GetEntityId(const char* name) { return getEntityHandleByName(name); }

int32_t Sim_Behavior_GetSoundId(const char* name) {
    if (!name) {
        setLastError(kOutOfRange);
        return -1;
    }
    const int32_t id = theMissionLoader ? theMissionLoader->findMessage(name).id : -1;
    // A missing mission and an unknown name both arrive here as a negative id.
    if (id < 0) {
        setLastError(kNotAvailable);
        return -1;
    }
    return id;
}

int32_t Sim_Behavior_Schedule(int32_t h, double delay, int32_t callbackId) {
    return Sim_Behavior_ScheduleInterval(h, delay, 0.0, callbackId);
}

// Answers -1 when there is no character to call, 0 when nothing was scheduled, otherwise the event
// id. A 0 does not always mean failure, since an immediate callback returns it too.
int32_t Sim_Behavior_ScheduleInterval(int32_t h, double delay, double interval, int32_t callbackId) {
    MissionDllCharacter* character = nullptr;
    // Handle 0 stands for the mission's global character, so it must not go through the entity
    // lookup.
    if (h == 0) {
        character = theMissionLoader ? theMissionLoader->globalCharacter() : nullptr;
    } else {
        CEntity* e = getEntityByHandle(h);
        if (!e || !e->brain()) return -1;
        character = e->brain()->getCharacter();
    }
    if (!character) {
        setLastError(kNotAvailable);
        return -1;
    }
    // Answered as the scheduler answers a negative first time (0, nothing scheduled): NaN and
    // infinities, negative times and intervals below 10 ms would flood or stall the frame step.
    if (!validDelay(delay) || !validInterval(interval)) {
        setLastError(kOutOfRange);
        return 0;
    }
    // Runs the callback at once, inside this call, so the character's code may run before the
    // caller continues.
    if (delay == 0.0 && interval == 0.0) {
        character->notify(callbackId);
        return 0;
    }
    if (!theSimGameEventHandler) return 0;
    auto* timer = new CharacterTimer(character, callbackId);
    // The handler takes an absolute first time: a delay of 2.5 at time 50 is due at 52.5.
    const uint32_t id = theSimGameEventHandler->scheduleEvent(timer, now() + delay, interval);
    if (!id) {
        // An id of 0 means the handler did not take the timer, so it must be freed here; after
        // success it must not be.
        delete timer;
        return 0;
    }
    timer->setEventId(id);
    return int32_t(id);
}

// An answer of -1 matches neither 0 nor 1, so Reached and Left can both be false and one is not
// the negation of the other. Lying exactly at the distance counts as reached.
bool Sim_Behavior_IsEntityReached(int32_t a, double distance, int32_t b) { return entityBeyond(a, distance, b) == 0; }
bool Sim_Behavior_IsEntityLeft(int32_t a, double distance, int32_t b) { return entityBeyond(a, distance, b) == 1; }
bool Sim_Behavior_IsWayPointReached(int32_t h, double distance, int32_t w) { return waypointBeyond(h, distance, w) == 0; }
bool Sim_Behavior_IsWayPointLeft(int32_t h, double distance, int32_t w) { return waypointBeyond(h, distance, w) == 1; }

void Sim_Behavior_SetEndCycle(int32_t h) {
    // Frees the classes that the actions mark as used, so each kind of action can run again in the
    // next cycle.
    if (MBrain* brain = brainOf(h)) brain->clearClassesUsed();
}

void Sim_Behavior_SetReactionOccurred(const char* name) {
    if (!name) {
        setLastError(kOutOfRange);
        return;
    }
    post(new ReactionOccurredMessage(name));
}
