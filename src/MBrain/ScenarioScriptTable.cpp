#include "MBrain/ScenarioScriptTable.h"

#include "MBrain/ScriptCommand.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"

namespace {
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

ScenarioScriptTable::~ScenarioScriptTable() { cancelEnd(); }

void ScenarioScriptTable::addEntry(int number, ScriptCommand* command) {
    _entries[number].reset(command);
}

ScriptCommand* ScenarioScriptTable::entry(int number) const {
    auto it = _entries.find(number);
    return it == _entries.end() ? nullptr : it->second.get();
}

void ScenarioScriptTable::scheduleEnd(double seconds) {
    ScriptCommand* command = entry(_current);
    if (_current <= 0 || !command || seconds == ScriptCommand::kNoTimeLimit || !theSimGameEventHandler) return;
    if (SimEvent* end = command->makeEndEvent(_owner))
        _endEvent = theSimGameEventHandler->scheduleEvent(end, now() + seconds, 0.0);
}

void ScenarioScriptTable::cancelEnd() {
    if (_endEvent && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_endEvent);
    _endEvent = 0;
}

int ScenarioScriptTable::startEntry(int number) {
    if (!hasEntry(number)) return 0;
    cancelEnd();
    _current = number;
    _startTime = now();
    // An empty entry holds the script where it is.
    if (ScriptCommand* command = entry(number)) {
        scheduleEnd(command->duration());
        command->start(_owner);
    }
    return 1;
}

void ScenarioScriptTable::advance() {
    if (_current <= 0) return;
    ScriptCommand* finished = entry(_current);
    _endEvent = 0;
    _current = finished ? finished->nextEntry() : 0;
    ScriptCommand* next = entry(_current);
    if (_current == 0 || _current == -1 || !next) return;
    _startTime = now();
    scheduleEnd(next->duration());
    next->start(_owner);
}

void ScenarioScriptTable::pause() {
    ScriptCommand* command = entry(_current);
    if (_current <= 0 || !command) return;
    command->pause(_owner);
    _savedRemaining = command->duration();
    if (_savedRemaining != ScriptCommand::kNoTimeLimit) {
        _savedRemaining -= now() - _startTime;
        cancelEnd();
    }
}

void ScenarioScriptTable::resume() {
    ScriptCommand* command = entry(_current);
    if (_current <= 0 || !command) return;
    if (command->duration() != ScriptCommand::kNoTimeLimit) _startTime = now() - (command->duration() - _savedRemaining);
    scheduleEnd(_savedRemaining);
    command->resume(_owner);
    _savedRemaining = 0.0;
}

void ScenarioScriptTable::stop() {
    ScriptCommand* command = entry(_current);
    if (_current <= 0 || !command) return;
    if (command->duration() != ScriptCommand::kNoTimeLimit) cancelEnd();
    command->setDuration(ScriptCommand::kNoTimeLimit);
}
