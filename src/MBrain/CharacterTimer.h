#pragma once
// A timed callback of a mission library's character: execute calls the character's callback
// with the id. The character belongs to the library, so every timer still pending is
// cancelled before the library goes (cancelAll).
#include <cstdint>

#include "SimUnit/SimEvent.h"

class MissionDllCharacter;

class CharacterTimer : public SimEvent {
public:
    CharacterTimer(MissionDllCharacter* character, int32_t callbackId);
    ~CharacterTimer() override;
    CharacterTimer(const CharacterTimer&) = delete;
    CharacterTimer& operator=(const CharacterTimer&) = delete;

    int execute() override;
    SimEvent* clone() const override { return new CharacterTimer(_character, _callbackId); }
    std::string describe() const override { return "File: MBrain/CharacterTimer Class: CharacterTimer"; }
    bool rescheduleFromNow() const override { return false; }

    // The scheduler's id, stored once the timer is scheduled.
    void setEventId(uint32_t id) { _eventId = id; }
    MissionDllCharacter* character() const { return _character; }
    int32_t callbackId() const { return _callbackId; }

    // Cancels every scheduled timer; the count of timers alive afterwards (clones not
    // scheduled stay with their owners).
    static void cancelAll();
    static size_t liveCount();

private:
    MissionDllCharacter* _character;
    int32_t _callbackId;
    uint32_t _eventId = 0;
};
