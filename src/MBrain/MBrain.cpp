#include "MBrain/MBrain.h"

#include "SimUnit/SimGameEventHandler.h"

MBrain::MBrain(CEntity* owner) : _owner(owner) {}

MBrain::~MBrain() { stopBrain(); }

void MBrain::initBrain(bool) { _running = true; }

void MBrain::stopBrain() {
    if (_updateEventId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_updateEventId);
    _updateEventId = 0;
    _running = false;
}
