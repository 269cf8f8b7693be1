/*
 * Runs one step of a motion whenever the event is executed, and pairs scheduling with cancelling
 * through an id for which 0 means no event.
 */
#include "MMotion/MotionStepEvent.h"

#include "SimUnit/SimGameEventHandler.h"

int MotionStepEvent::execute() {
    if (_motion && _step && theSimGameEventHandler) _step(*_motion, SimTime(theSimGameEventHandler->getSimTime()));
    return 0;
}

std::string MotionStepEvent::describe() const { return std::string("File: ") + _header + " Class: " + _className; }

uint32_t MotionStepEvent::schedule(MotionModel* motion, Step step, const char* header, const char* className,
                                   double due, double interval, bool fromNow) {
    if (!theSimGameEventHandler) return 0;
    auto* event = new MotionStepEvent(motion, step, header, className, fromNow);
    uint32_t id = theSimGameEventHandler->scheduleEvent(event, due, interval);
    // A refused event still belongs to this function, so it is freed here.
    if (id == 0) delete event;
    return id;
}

void MotionStepEvent::cancel(uint32_t& id) {
    if (id == 0) return;
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(id);
    // Cleared even without a handler, so a second cancel does nothing.
    id = 0;
}
