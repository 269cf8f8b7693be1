#pragma once
// One entry of an entity's motion or trigger script: what it does when it becomes current, how
// long it lasts and which entry follows.
#include <cstdint>
#include <cstdio>
#include <vector>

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
    // The command's fields as one block (little-endian, field by field: no addresses); false
    // when the class has no record or the block was not written whole.
    virtual bool writeRecord(std::FILE*) const { return false; }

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
    // The record of the base fields followed by the class's own (appendFields).
    bool writeFields(std::FILE* file) const;
    virtual void appendFields(std::vector<uint8_t>&) const {}
    static void put(std::vector<uint8_t>& out, int32_t v);
    static void put(std::vector<uint8_t>& out, float v);
    static void put(std::vector<uint8_t>& out, double v);

private:
    int _code;
    int _entryNumber = 0;
    double _duration = 0.0;
    int _nextEntry = 0;
};
