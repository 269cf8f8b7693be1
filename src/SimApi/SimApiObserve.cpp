// Observations of entity events for mission-library characters, and the mission reports.
#include "CEntity/CEntity.h"
#include "SimApi/ScriptObserver.h"
#include "SimApi/SimApi.h"
#include "SimApi/SimApiSupport.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "Weapons/MWeapon.h"
#include "SimUnit/SimRegistration.h"
#include "MStatus/StatusEvents.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/StatusMessages.h"
#include "gamedb/MissionDllCharacter.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"

using namespace simapi;

// --- Callback holder and filters ----------------------------------------------------------------

void ScriptCallbackHolder::run(const GameEventRecord&) {
    // The character is told only its callback id; the event record is not passed on. A holder
    // without an observer, or an observer without a character, lets the event pass silently.
    if (_observer && _observer->character) _observer->character->notify(_observer->callbackId);
}

namespace {

// Compares ids, not pointers, so a filter can remember its subject without holding a pointer to
// it. An entity that is null or has no descriptor matches nothing.
bool isEntity(const CEntity* e, const EntityId& id) { return e && e->descriptor() && e->descriptor()->id == id; }

// Walks from the event to its weapon and on to the launcher. A break anywhere in that chain gives
// null, which isEntity then rejects.
CEntity* launcherOf(const GameEventRecord& event) {
    auto* fired = dynamic_cast<const WeaponEventRecord*>(&event);
    MWeapon* w = fired && fired->weapon ? fired->weapon->asWeapon() : nullptr;
    return w ? w->launcher() : nullptr;
}

CEntity* weaponOf(const GameEventRecord& event) {
    auto* fired = dynamic_cast<const WeaponEventRecord*>(&event);
    return fired ? fired->weapon : nullptr;
}

// A hit record supplies its damage percentage; any other record falls back on the general event
// value.
int hitValue(const GameEventRecord& event) {
    auto* hit = dynamic_cast<const HitEventRecord*>(&event);
    return hit ? hit->damagePercent : event.value;
}

}  // namespace

bool EventFilterDestroyed::accept(const GameEventRecord& e) { return isEntity(e.subject, observed()); }
// The threshold itself does not count as a hit: with a threshold of 20, a value of 20 is rejected
// and 21 is accepted.
bool EventFilterHit::accept(const GameEventRecord& e) { return isEntity(e.subject, observed()) && _threshold < hitValue(e); }
bool EventFilterAAGunHits::accept(const GameEventRecord& e) {
    return isEntity(e.subject, observed()) && MWeapon::stationClass(e.subject) == 0;
}
// The observed entity is the one that launches, not the one aimed at. The three launch filters
// listen to the same event kind and differ in the station class they accept: 2 here, 4 and 1
// below. The launcher test must stay first, because a match proves that the weapon whose class is
// read next is not null.
bool EventFilterEnemyAALaunch::accept(const GameEventRecord& e) {
    return isEntity(launcherOf(e), observed()) && MWeapon::stationClass(weaponOf(e)) == 2;
}
bool EventFilterSAMLaunch::accept(const GameEventRecord& e) {
    return isEntity(launcherOf(e), observed()) && MWeapon::stationClass(weaponOf(e)) == 4;
}
bool EventFilterAAAFire::accept(const GameEventRecord& e) {
    return isEntity(launcherOf(e), observed()) && MWeapon::stationClass(weaponOf(e)) == 1;
}
bool EventFilterRWRSAMWarning::accept(const GameEventRecord& e) { return isEntity(e.subject, observed()); }

// --- Observing --------------------------------------------------------------------------------

namespace {

// Registers a listener of the given event kind, with Filter narrowing it to one subject and a
// callback holder as its action. Returns the listener id that Sim_Actions_Unobserve takes, or 0 on
// failure.
template <class Filter, class... Extra>
int32_t observe(int kind, int32_t observerHandle, int32_t subjectHandle, int32_t callbackId, Extra... extra) {
    MissionDllCharacter* character = getObserverCharacter(observerHandle);
    if (!character) return 0;
    CEntity* subject = getEntityByHandle(subjectHandle);
    // All the checks come before registerObserver, so a refused call leaves no observer behind.
    if (!subject || !subject->descriptor() || !theSimGameEventHandler) return 0;
    ScriptObserver* observer = registerObserver(character, callbackId);
    SimRegistration registration(kind);
    registration.setAction(new ScriptCallbackHolder(observer));
    registration.setFilter(new Filter(subject->descriptor()->id, extra...));
    const int id = theSimGameEventHandler->addListener(registration);
    // Zero and negative ids both become 0, so the caller has one failure value to test and the
    // observer stores the same number that is returned.
    observer->listenerId = id > 0 ? id : 0;
    return observer->listenerId;
}

// Takes ownership: the message goes to the mission log or is deleted here, so a caller must not
// use it afterwards.
void post(MissionMessage* message) {
    MissionMessageLog* log = theMissionLoader ? theMissionLoader->messageLog() : nullptr;
    if (log) log->post(message);
    else delete message;
}

}  // namespace

int32_t Sim_Actions_ObserveEventDestroyed(int32_t o, int32_t s, int32_t id) { return observe<EventFilterDestroyed>(0, o, s, id); }
int32_t Sim_Actions_ObserveEventHit(int32_t o, int32_t s, int32_t threshold, int32_t id) {
    // The threshold moves behind the callback id because observe passes trailing arguments on to
    // the filter's constructor.
    return observe<EventFilterHit>(1, o, s, id, threshold);
}
int32_t Sim_Actions_ObserveEventAAGunHits(int32_t o, int32_t s, int32_t id) { return observe<EventFilterAAGunHits>(1, o, s, id); }
int32_t Sim_Actions_ObserveEventEnemyAALaunch(int32_t o, int32_t s, int32_t id) { return observe<EventFilterEnemyAALaunch>(3, o, s, id); }
int32_t Sim_Actions_ObserveEventSAMLaunch(int32_t o, int32_t s, int32_t id) { return observe<EventFilterSAMLaunch>(3, o, s, id); }
int32_t Sim_Actions_ObserveEventAAAFire(int32_t o, int32_t s, int32_t id) { return observe<EventFilterAAAFire>(3, o, s, id); }
int32_t Sim_Actions_ObserveEventRWRSAMWarning(int32_t o, int32_t s, int32_t id) { return observe<EventFilterRWRSAMWarning>(16, o, s, id); }

int32_t Sim_Actions_Unobserve(int32_t listenerId) {
    return theSimGameEventHandler ? theSimGameEventHandler->removeListener(listenerId) : 0;
}

// --- Reports ----------------------------------------------------------------------------------

void Sim_Actions_SubmitDebrief(int32_t value) { post(new DebriefSubmitMessage(value, "")); }

void Sim_Actions_SubmitDebriefEvent(const char* text) {
    // Null text records an error and posts nothing.
    if (!text) {
        setLastError(kOutOfRange);
        return;
    }
    post(new DebriefSubmitMessage(0, text));
}

void Sim_Actions_SetMissionFailedIfNotPassed() {
    const MissionDebrief* debrief = theMissionLoader ? theMissionLoader->debriefManager() : nullptr;
    // A pass already recorded wins over a later failure. Without a debrief the mission does not
    // count as passed, so the failure goes on to post.
    if (debrief && debrief->isMissionPassed()) return;
    post(new MissionFailedMessage);
}
