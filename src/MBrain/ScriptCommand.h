#pragma once
// One entry of an entity's motion or trigger script: what it does when it becomes current, how
// long it lasts and which entry follows.
#include <cstdint>

class CEntity;
class SimEvent;

class ScriptCommand {
public:
    // A duration of -1 keeps the script on the entry.
    static constexpr double kNoTimeLimit = -1.0;

    virtual ~ScriptCommand() = default;
    ScriptCommand(const ScriptCommand&) = delete;
    ScriptCommand& operator=(const ScriptCommand&) = delete;

    // The command's work when the entry becomes current.
    virtual void start(CEntity*) {}
    virtual void freeze(CEntity*) {}
    virtual void unfreeze(CEntity*) {}
    virtual void pause(CEntity*) {}
    virtual void resume(CEntity*) {}
    // The event that ends the entry when its time is up; null: the entry is not ended by time.
    virtual SimEvent* makeEndEvent(CEntity*) { return nullptr; }

    // The keyword code of the row's Type.
    int code() const { return _code; }
    int entryNumber() const { return _entryNumber; }
    void setEntryNumber(int n) { _entryNumber = n; }
    double duration() const { return _duration; }
    void setDuration(double seconds) { _duration = seconds; }
    // 0 or -1: the script ends after this entry.
    int nextEntry() const { return _nextEntry; }
    void setNextEntry(int n) { _nextEntry = n; }

protected:
    explicit ScriptCommand(int code) : _code(code) {}

private:
    int _code;
    int _entryNumber = 0;
    double _duration = 0.0;
    int _nextEntry = 0;
};
