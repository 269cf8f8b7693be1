/*
 * Carries out the delayed steps that follow a destruction and fills in the records handed to
 * listeners. An event tied to an entity turns the pointer into an id when it is built and looks
 * that id up again when it runs, so an entity deleted in between is not reached through a stale
 * pointer.
 */
#include "MStatus/StatusEvents.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "kernel/EntityDescriptor.h"

namespace {
// A null entity, or one without a descriptor, gives the null id; find answers that with null and
// does not ask the registry.
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
}  // namespace

SetFinalStatusEvent::SetFinalStatusEvent(CEntity* owner) : _owner(idOf(owner)) {}

int SetFinalStatusEvent::execute() {
    if (!theSimGameEventHandler || _owner.isNull()) return 0;
    // The final status takes the entity off the maps' object lists, as an ejection does.
    if (CEntity* owner = find(_owner); owner && owner->status()) owner->status()->setShownOnMaps(false);
    // The report needs just the id, so it is posted even when the lookup above found no entity.
    GameEventPayload payload;
    payload.word0 = static_cast<intptr_t>(_owner.packed());
    theSimGameEventHandler->postGameEvent(GameEvent::KillReport, &payload);
    return 0;
}

std::string SetFinalStatusEvent::describe() const { return "File: " __FILE__ " Class: SetFinalStatusEvent"; }

int FadeInEvent::execute() {
    SimGlobals::instance().renderViews().startFadeIn();
    return 0;
}

std::string FadeInEvent::describe() const { return "File: " __FILE__ " Class: FadeInEvent"; }

EndSmokeTrailEvent::EndSmokeTrailEvent(CEntity* owner) : _owner(idOf(owner)) {}

int EndSmokeTrailEvent::execute() {
    CEntity* owner = find(_owner);
    if (owner && owner->status()) owner->status()->onSmokeTimer();
    return 0;
}

std::string EndSmokeTrailEvent::describe() const { return "File: " __FILE__ " Class: EndSmokeTrailEvent"; }

DamageEventRecord::DamageEventRecord(CEntity* owner, float d, uint32_t a, int life)
    : GameEventRecord(19, owner), damage(d), attacker(a), lifeStatus(life) {}

HitEventRecord::HitEventRecord(CEntity* owner, int percent, bool destroyedFlag, CEntity* w)
    : GameEventRecord(1, owner), damagePercent(percent), destroyed(destroyedFlag), weapon(w) {}
