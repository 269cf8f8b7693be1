/*
 * Keeps a count of remaining revivals per aircraft and carries a loss through two timed events
 * back to a flying aircraft. A loss spends one revival and queues the first event; that event
 * checks that the entity is controlled here and queues the second, which revives it or, in an
 * all-out-war multiplayer game, asks the shell to offer the revival. Counts and events hold
 * identities instead of pointers, so an entity that has gone in the meantime is simply not found.
 */
#include "MStatus/AutoRevival.h"

#include <map>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MStatus/MStatus.h"
#include "MStatus/StatusComponents.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/MultiplayerSession.h"

namespace {
constexpr double kAutoRevivalDelay = 5.0;
constexpr int kOfferRevival = 26;

uint8_t autoRevival = 0;
float delaySeconds = 0.0f;

std::map<uint32_t, int>& counts() {
    static std::map<uint32_t, int> map;
    return map;
}

EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Takes ownership of the event: an id of 0 means the scheduler did not take it, so it is deleted
// here.
void scheduleAt(SimEvent* e, double t) {
    if (!theSimGameEventHandler || !theSimGameEventHandler->scheduleEvent(e, t, 0.0)) delete e;
}
}  // namespace

void setAutoRevival(uint8_t on) { autoRevival = on; }
bool isRevivalEnabled() { return autoRevival != 0; }
void setRevivalDelay(float seconds) { delaySeconds = seconds; }
float revivalDelay() { return delaySeconds; }

void setRevivalCount(int n) {
    // Aircraft registered after this call have no entry and count as 0 until setRevivalsLeft gives
    // them one.
    for (auto& [id, entity] : EntityRegistry::instance())
        if (entity && id.objectType == OT_CONTROLLED_AIRCRAFT) counts()[id.packed()] = n;
}

int revivalsLeft(const CEntity* entity) {
    EntityId id = idOf(entity);
    if (id.isNull()) return 0;
    auto it = counts().find(id.packed());
    return it == counts().end() ? 0 : it->second;
}

void setRevivalsLeft(const CEntity* entity, int n) {
    EntityId id = idOf(entity);
    if (!id.isNull()) counts()[id.packed()] = n;
}

void MStatus::scheduleRevival() {
    if (!isRevivalEnabled() || revivalsLeft(_owner) <= 0) return;
    // The revival is spent at once, before either event runs; a check that stops the chain later
    // does not give it back.
    setRevivalsLeft(_owner, revivalsLeft(_owner) - 1);
    scheduleAt(new AutoRevivalEvent(_owner, _owner == playerEntity), now() + kAutoRevivalDelay);
}

AutoRevivalEvent::AutoRevivalEvent(CEntity* entity, bool isPlayer) : _entity(idOf(entity)), _isPlayer(isPlayer ? 1 : 0) {}

int AutoRevivalEvent::execute() {
    CEntity* e = find(_entity);
    // The two delays add up: with a revival delay of 10 s the revival comes 15 s after the loss.
    if (e && status_components::controlledHere(e)) scheduleAt(new RevivalEvent(e, _isPlayer != 0), now() + delaySeconds);
    return 0;
}

std::string AutoRevivalEvent::describe() const { return "Auto revival event"; }

RevivalEvent::RevivalEvent(CEntity* entity, bool isPlayer) : _entity(idOf(entity)), _isPlayer(isPlayer ? 1 : 0) {}

int RevivalEvent::execute() {
    CEntity* e = find(_entity);
    if (!e || !e->status()) return 0;
    if (isMultiplayerSession() && isAllOutWarGame()) {
        // An aircraft that has a controller again needs no offer.
        if (e->status()->controlStatus() != MStatus::UNCONTROLLED) return 0;
        uint32_t packed = _entity.packed();
        SimGlobals::instance().shellNotifier().notify(kOfferRevival, &packed);
        return 0;
    }
    e->status()->reviveAircraft(_isPlayer != 0);
    return 0;
}

SimEvent* RevivalEvent::clone() const { return new RevivalEvent(_entity, _isPlayer); }

std::string RevivalEvent::describe() const { return "File: " __FILE__ " Class: RevivalEvent"; }
