#include "radio/TowersManager.h"

#include "SimUnit/SimGameEventHandler.h"

TowersManager* theTowersManager = nullptr;

TowersManager::TowersManager() = default;
TowersManager::~TowersManager() { reset(); }

void TowersManager::start() {
    _timerPeriod = 1.0;
    _mode = 0;
    _dialogueState = 15;
}

void TowersManager::reset() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
    _timerId = 0;
}
