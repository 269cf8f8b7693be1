#include "MBrain/ScenarioSensor.h"

#include "SimUnit/SimGameEventHandler.h"

ScenarioSensor::~ScenarioSensor() {
    if (_pendingCheck && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_pendingCheck);
    _pendingCheck = 0;
}
