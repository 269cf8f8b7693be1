/*
 * Sends listeners an entity's location on each run and, under the flight model, its throttle once
 * that has moved far enough from the last reported value. Without an event handler it does
 * nothing.
 */
#include "MMotion/CloneLocationEvent.h"

#include <cstdlib>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"

int CloneLocationEvent::execute() {
    if (!theSimGameEventHandler) return 0;
    theSimGameEventHandler->notifyListeners(GameEventRecord(kLocationEvent, _entity));
    MMotion* motion = _entity ? _entity->motion() : nullptr;
    if (motion && motion->currentMotionType() == MMotion::kFlightModelType) {
        float value = motion->getParameter(17, theSimGameEventHandler->getSimTime());
        // Truncated like the integer throttle setting; out-of-range values count as no setting.
        int throttle = (value > -1.0f && value < 1e6f) ? static_cast<int>(value) : -1;
        // Measured from the last reported value, so slow changes add up: from 0, a reading of 10
        // is silent and 16 is sent.
        if (throttle >= 0 && std::abs(throttle - _lastThrottle) >= kThrottleStep) {
            GameEventRecord record(kThrottleEvent, _entity);
            record.value = throttle;
            theSimGameEventHandler->notifyListeners(record);
            _lastThrottle = throttle;
        }
    }
    return 0;
}

std::string CloneLocationEvent::describe() const { return "File: ..\\GlobalSimIncludes\\flt.Timers Class: CloneLocationEvent"; }
