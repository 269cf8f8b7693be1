/*
 * Holds back bursts of lever changes behind one delayed event, whose id stays in _pendingEvent
 * until it is delivered or cancelled.
 */
#include "MMotion/Collective.h"

#include <algorithm>

#include "MMotion/CollectiveUpdateEvent.h"
#include "MMotion/MotionInput.h"
#include "MMotion/MotionModel.h"
#include "SimUnit/SimGameEventHandler.h"

void Collective::setLevel(const SimTime& time, float level) {
    _level = std::clamp(level, kMinLevel, kMaxLevel);
    // A NaN passes through clamp unchanged and fails the comparison with itself.
    if (!(_level == _level)) _level = kMinLevel;
    _lastChangeTime = time;
    // Changes at 10.0 and 10.2 share the event of 10.333, which applies the later level.
    if (_pendingEvent != 0 && time.seconds() - _lastEventTime.seconds() < kUpdateDelay) return;
    // A pause can hold an event past its slot; one pending event per lever, never two.
    cancelPendingUpdate();
    if (!theSimGameEventHandler) return;
    auto* event = new CollectiveUpdateEvent(*this);
    _pendingEvent = theSimGameEventHandler->scheduleEvent(event, time.seconds() + kUpdateDelay, 0.0);
    // An id of 0 means nothing was scheduled, so the event is deleted here.
    if (_pendingEvent == 0) {
        delete event;
        return;
    }
    _lastEventTime = time;
}

void Collective::cancelPendingUpdate() {
    if (_pendingEvent == 0) return;
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_pendingEvent);
    _pendingEvent = 0;
}

void Collective::deliverUpdate(const SimTime& time) {
    _pendingEvent = 0;
    if (!_motion) return;
    MotionInput in = MotionInput::throttle(-1.0f);
    in.setTime(time);
    _motion->handleInput(in);
}
