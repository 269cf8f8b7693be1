#include "MBrain/ScenarioSensor.h"

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {
void raiseScenario(int id) {
    if (id != 0 && theMissionLoader) theMissionLoader->raiseScenarioEvent(id, false);
}
}  // namespace

ScenarioSensor::~ScenarioSensor() {
    if (_pendingCheck && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_pendingCheck);
    _pendingCheck = 0;
}

void ScenarioSensor::setReactions(int hitEvent, int destroyEvent, int combatEvent) {
    _hitEvent = hitEvent;
    _destroyEvent = destroyEvent;
    _combatEvent = combatEvent;
}

void ScenarioSensor::evHit() {
    if (_killed || !_enabled) return;
    raiseScenario(_hitEvent);
}

void ScenarioSensor::evCombat() {
    if (_killed || !_enabled) return;
    raiseScenario(_combatEvent);
}

void ScenarioSensor::evDestroy() {
    if (_enabled) raiseScenario(_destroyEvent);
}

void ScenarioSensor::setOwner(CEntity* owner) {
    _owner = owner;
    _motionScript.setOwner(owner);
    _triggerScript.setOwner(owner);
}

void ScenarioSensor::killScenario() {
    if (_killed) return;
    _motionScript.stop();
    _triggerScript.stop();
    _killed = 1;
    if (_pendingCheck && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_pendingCheck);
    _pendingCheck = 0;
    if (_owner && _owner->status()) _owner->status()->switchControlStatus(MStatus::UNCONTROLLED);
}

void ScenarioSensor::start() {
    if (_owner && _owner->brain() && _owner->brain()->getCharacter()) return;
    if (theMultiplayerGameManager && theMultiplayerGameManager->isMultiplayer() && !theMultiplayerGameManager->isHost())
        return;
    _motionScript.startEntry(_firstMotionEntry);
    _triggerScript.startEntry(_firstTriggerEntry);
    _killed = 0;
}

void ScenarioSensor::pauseScripts() {
    _motionScript.pause();
    _triggerScript.pause();
}

void ScenarioSensor::resumeScripts() {
    _motionScript.resume();
    _triggerScript.resume();
}

int ScenarioSensor::skipMotionScript(int entryId) { return _enabled ? _motionScript.startEntry(entryId) : 0; }

int ScenarioSensor::skipTriggerScript(int entryId) { return _enabled ? _triggerScript.startEntry(entryId) : 0; }

void ScenarioSensor::init(int hitEvent, int destroyEvent, int reachEvent, int leftEvent, int combatEvent,
                          const EntityId& reachTo, float reachDistance) {
    setReactions(hitEvent, destroyEvent, combatEvent);
    _reachEvent = reachEvent;
    _leftEvent = leftEvent;
    _reachTarget = reachTo;
    _reachDistance = reachDistance;
    _enabled = 1;
    _checksEnabled = 1;
    _firstMotionEntry = _firstTriggerEntry = 1;
}
