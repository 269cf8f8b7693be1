// Execution of the light events: each finds its entity again through the registry, so an
// event that outlives its entity does nothing.
#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/FlipLightsEvent.h"
#include "CEntity/LightBlinkEvent.h"
#include "CEntity/LightBlinkPhaseEvent.h"
#include "SimUnit/SimGameEventHandler.h"

namespace {
// Null both for an entity that is gone and for one without visual settings, so callers need a
// single check.
EntityVisualSettings* visualsOf(const EntityRef& ref) {
    CEntity* e = ref.get();
    return e ? e->visualSettings() : nullptr;
}
}  // namespace

int LightBlinkEvent::execute() {
    if (EntityVisualSettings* v = visualsOf(_entity)) v->toggleLight(_light);
    return 0;
}

// Toggles first and reads the light back afterwards, so the delay fits the phase just entered:
// with on time 2 and off time 5, a run that turns the light on queues its successor 2 later.
int LightBlinkPhaseEvent::execute() {
    EntityVisualSettings* v = visualsOf(_entity);
    if (!v || !theSimGameEventHandler) return 0;
    v->toggleLight(_light);
    const EntityVisualSettings::LightEntry* entry = v->findLight(_light);
    if (!entry) return 0;
    float delay = entry->on ? _onTime : _offTime;
    auto* next = new LightBlinkPhaseEvent(_entity, _light, _onTime, _offTime);
    uint32_t id = theSimGameEventHandler->scheduleEvent(next, theSimGameEventHandler->getSimTime() + delay, 0.0);
    // Id 0 means the event was not queued, so it is freed here, the light's timer is marked empty
    // and the blinking ends.
    if (id == 0) delete next;
    v->setLightTimer(_light, id == 0 ? EntityVisualSettings::kNoTimer : static_cast<int64_t>(id));
    return 0;
}

int FlipLightsEvent::execute() {
    if (EntityVisualSettings* v = visualsOf(_entity)) {
        v->clearFlipEvent();
        v->switchLightsByDaylight();
    }
    return 0;
}
