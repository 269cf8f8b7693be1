/*
 * Runs a script as a chain of numbered commands, each with an optional time limit. startEntry
 * makes an entry current and begin schedules its end event; when that fires, advance follows
 * nextEntry and begins the next entry, until the number is 0, -1 or not in the table. _endEvent
 * holds the id of the pending end, so code that changes the current entry cancels or clears it
 * first. In a multiplayer session the machine controlling the entity announces its steps, and the
 * others follow through handleNetworkMessage.
 */
#include "MBrain/ScenarioScriptTable.h"

#include "CEntity/CEntity.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/ScriptCommand.h"
#include "MMotion/MMotion.h"
#include "SimUnit/NetMessage.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/EntityMessages.h"
#include "SimUnit/MultiplayerSession.h"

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

void ScenarioScriptTable::announce(int step, int entry) const {
    if (!isMultiplayerSession() || !_owner || !_owner->descriptor() || !netMessageRouterReady()) return;
    // The receiving machines also reach this through their own end events; this test keeps them
    // from sending the step again.
    if (!_owner->netControl() || !_owner->netControl()->isLocal()) return;
    Vec3 at;
    if (_owner->motion()) at = _owner->motion()->getPosition(SimTime(now()));
    const int kind = _kind == kMotion ? ScenarioScriptMessage::kMotionKind : ScenarioScriptMessage::kTriggerKind;
    sendNetMessage(new ScenarioScriptMessage(kind, _owner->descriptor()->id.packed(), step, entry, at.x, at.y, at.z));
}

void ScenarioScriptTable::begin(ScriptCommand* command, int step, bool send) {
    if (send) announce(step, _current);
    _startTime = now();
    // An empty entry holds the script where it is.
    if (!command) return;
    // The end is scheduled before the command starts: if start moved the script to another entry,
    // scheduling afterwards would give that entry this command's duration and lose the id of its
    // own end event.
    scheduleEnd(command->duration());
    command->start(_owner);
}

int ScenarioScriptTable::startEntry(int number) {
    if (!hasEntry(number)) return 0;
    // Without this, the end of the entry being left, or of the same entry restarted, would later
    // advance the new one too early.
    cancelEnd();
    _current = number;
    begin(entry(number), ScenarioScriptMessage::kStart, true);
    return 1;
}

void ScenarioScriptTable::advance() {
    if (_current <= 0) return;
    ScriptCommand* finished = entry(_current);
    // The end event that calls this has run its course.
    _endEvent = 0;
    // An empty entry has no successor, so advancing from it ends the script.
    _current = finished ? finished->nextEntry() : 0;
    if (_current == 0 || _current == -1 || !hasEntry(_current)) return;
    begin(entry(_current), ScenarioScriptMessage::kAdvance, true);
}

void ScenarioScriptTable::handleNetworkMessage(const ScenarioScriptMessage& message) {
    if (!hasEntry(message.entry())) return;
    cancelEnd();
    _current = message.entry();
    // Both steps bring the table to the sender's entry; the sender has already moved on.
    begin(entry(_current), message.step(), false);
}

void ScenarioScriptTable::pause() {
    ScriptCommand* command = entry(_current);
    if (_current <= 0 || !command) return;
    command->pause(_owner);
    _savedRemaining = command->duration();
    if (_savedRemaining != ScriptCommand::kNoTimeLimit) {
        // With a duration of 10, a start at 100 and a pause at 104, 6 seconds remain.
        _savedRemaining -= now() - _startTime;
        cancelEnd();
    }
}

void ScenarioScriptTable::resume() {
    ScriptCommand* command = entry(_current);
    if (_current <= 0 || !command) return;
    // Relies on the remainder left by pause. Moving the start back by the time already used keeps
    // a later pause correct: 6 of 10 seconds left and a resume at 200 give a start of 196 and an
    // end at 206.
    if (command->duration() != ScriptCommand::kNoTimeLimit) _startTime = now() - (command->duration() - _savedRemaining);
    scheduleEnd(_savedRemaining);
    command->resume(_owner);
    _savedRemaining = 0.0;
}

void ScenarioScriptTable::stop() {
    ScriptCommand* command = entry(_current);
    if (_current <= 0 || !command) return;
    if (command->duration() != ScriptCommand::kNoTimeLimit) cancelEnd();
    // With no limit on the command, a later pause and resume schedule no end either.
    command->setDuration(ScriptCommand::kNoTimeLimit);
}
