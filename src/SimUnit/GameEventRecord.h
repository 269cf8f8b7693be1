#pragma once
// A game event announced to the listener registry. Raisers that carry more data derive from it
// and fill their own fields behind the base record.
#include <string>

class CEntity;

class GameEventRecord {
public:
    GameEventRecord(int eventId, CEntity* subject, const char* name = nullptr, const char* extra = nullptr);
    GameEventRecord(const GameEventRecord& other) = default;
    GameEventRecord& operator=(const GameEventRecord& other) = default;
    virtual ~GameEventRecord();

    std::string name;
    std::string extra;
    int eventId;       // the listener kind, 0 to 30
    int value = 0;     // a small payload of some raisers (a throttle value, a gun flag)
    CEntity* subject;  // the entity the event is about, or null
    double time = 0.0; // simulation seconds, for the records that carry a time
};
