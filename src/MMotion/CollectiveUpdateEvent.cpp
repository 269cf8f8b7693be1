/*
 * Delivers the lever change at the simulation clock's time, or at 0 without a handler, and returns
 * 0 either way.
 */
#include "MMotion/CollectiveUpdateEvent.h"

#include "MMotion/Collective.h"
#include "SimUnit/SimGameEventHandler.h"

int CollectiveUpdateEvent::execute() {
    _collective.deliverUpdate(SimTime(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0));
    return 0;
}

std::string CollectiveUpdateEvent::describe() const {
    return "File: ..\\GlobalSimIncludes\\mmt.Collective Class: CollectiveUpdateEvent";
}
