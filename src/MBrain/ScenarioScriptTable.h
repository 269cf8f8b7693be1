#pragma once
// One script of an entity (motion or trigger): its entries by number and the entry running
// now. Owns its entries; an entry number may hold no command (a row of an unknown type).
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "MBrain/ScriptCommand.h"

class CEntity;
class ScenarioScriptMessage;

class ScenarioScriptTable {
public:
    enum Kind { kMotion = 0, kTrigger = 1 };

    ScenarioScriptTable(CEntity* owner, Kind kind) : _owner(owner), _kind(kind) {}
    // Cancels the pending end of the current entry.
    ~ScenarioScriptTable();
    ScenarioScriptTable(const ScenarioScriptTable&) = delete;
    ScenarioScriptTable& operator=(const ScenarioScriptTable&) = delete;

    // Keeps the command (null too) under the entry number, replacing an earlier one.
    void addEntry(int number, ScriptCommand* command);
    // Makes the entry current and starts it: 1, or 0 when the table has no such entry.
    int startEntry(int number);
    // The current entry has finished: the next one starts; none ends the script.
    void advance();
    void pause();
    void resume();
    // The current entry stays, with no end scheduled.
    void stop();
    // Another machine's step of the script (its network control checked the sender): step 0
    // starts the entry, step 1 brings the table to it; neither sends a message of its own.
    void handleNetworkMessage(const ScenarioScriptMessage& message);

    bool hasEntry(int number) const { return _entries.count(number) != 0; }
    // The command of an entry number; null when none (or an empty entry).
    ScriptCommand* entry(int number) const;
    size_t size() const { return _entries.size(); }
    int current() const { return _current; }
    Kind kind() const { return _kind; }
    CEntity* owner() const { return _owner; }
    void setOwner(CEntity* owner) { _owner = owner; }

private:
    // Starts the entry that is current; sends the step to the other machines when asked.
    void begin(ScriptCommand* command, int step, bool announce);
    void announce(int step, int entry) const;
    void scheduleEnd(double seconds);
    void cancelEnd();

    std::unordered_map<int, std::unique_ptr<ScriptCommand>> _entries;
    int _current = 0;
    double _startTime = 0.0;
    double _savedRemaining = 0.0;
    uint32_t _endEvent = 0;
    CEntity* _owner;
    Kind _kind;
};
