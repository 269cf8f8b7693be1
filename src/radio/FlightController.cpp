#include "radio/FlightController.h"

#include "SimUnit/SimGameEventHandler.h"

FlightController* theFlightController = nullptr;

FlightController::FlightController() = default;
FlightController::~FlightController() = default;

int FlightController::activate() {
    if (!theSimGameEventHandler) return 0;
    _active = true;
    return 1;
}

void FlightController::deactivate() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
    _timerId = 0;
    _active = false;
}
