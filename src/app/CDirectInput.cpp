#include "app/CDirectInput.h"

CDirectInput* theDirectInput = nullptr;

CDirectInput::CDirectInput() = default;
CDirectInput::~CDirectInput() = default;

int CDirectInput::getAileronAxis() const { return 0; }
int CDirectInput::getElevatorAxis() const { return 0; }
int CDirectInput::getThrottleAxis() const { return -1; }

void CDirectInput::flushInput(int) { ++_flushCount; }

int CDirectInput::StopAllEffects() {
    if (!_hasJoystick || !_hasForceFeedback) return 1;
    createMissionEffects();
    return 1;
}

void CDirectInput::createMissionEffects() {}

bool CDirectInput::DirectInputCreate() {
    _hasJoystick = false;
    _hasForceFeedback = false;
    return true;
}
