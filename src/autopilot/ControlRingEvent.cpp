/*
 * Steps the owning loop at the current simulation time, or finishes it with phase-done 0 once it
 * cannot fly; without an owner, handler or motion the tick does nothing.
 */
#include "autopilot/ControlRingEvent.h"

#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/ControlLoop.h"

int ControlRingEvent::execute() {
    if (!_owner || !theSimGameEventHandler) return 0;
    const SimTime now(theSimGameEventHandler->getSimTime());
    MMotion* motion = _owner->motion();
    if (!motion) return 0;
    if (_owner->canFly())
        _owner->step(now);
    else
        _owner->finish(now, 0);
    return 0;
}

std::string ControlRingEvent::describe() const {
    return "File: ..\\GlobalSimIncludes\\atp.ControlLoop Class: ControlRingEvent";
}
