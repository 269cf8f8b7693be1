#pragma once
// The airbase towers of the mission's terrain and their radio dialogue with the player.
#include <cstdint>

class TowersManager {
public:
    TowersManager();
    ~TowersManager();
    TowersManager(const TowersManager&) = delete;
    TowersManager& operator=(const TowersManager&) = delete;

    // Mission start: dialogue mode 0, state 15, a timer period of 1 s.
    void start();
    // Cancels the towers timer (mission load and unload, the multiplayer game).
    void reset();

    int mode() const { return _mode; }
    int dialogueState() const { return _dialogueState; }
    double timerPeriod() const { return _timerPeriod; }

private:
    int _mode = 0;
    int _dialogueState = 0;
    uint32_t _timerId = 0;
    double _timerPeriod = 0.0;
};

extern TowersManager* theTowersManager;
