/*
 * Calls the ejection manager back when a delay has run out, for the seats or for one opening step.
 * The aircraft is looked up by identity at that moment.
 */
#include "Weapons/EjectDelayEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "Weapons/EjectionManager.h"
#include "kernel/EntityDescriptor.h"

EjectDelayEvent::EjectDelayEvent(CEntity* aircraft, bool seatPhase, int openingStep)
    : _aircraft(aircraft && aircraft->descriptor() ? aircraft->descriptor()->id : EntityId()),
      _seatPhase(seatPhase),
      _openingStep(openingStep) {}

SimEvent* EjectDelayEvent::clone() const {
    auto* e = new EjectDelayEvent(*this);
    e->_openingStep = 1;
    return e;
}

int EjectDelayEvent::execute() {
    // Asks for the manager without creating one, so the event does nothing once the manager is
    // destroyed.
    EjectionManager* m = EjectionManager::existing();
    CEntity* aircraft = _aircraft.isNull() ? nullptr : EntityRegistry::findById(_aircraft);
    if (!m) return 0;
    if (_seatPhase)
        m->seatPhase(aircraft);
    else
        m->openingStep(aircraft, _openingStep);
    return 0;
}
