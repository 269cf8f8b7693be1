#pragma once
// The airbase towers of the mission's terrain and their radio dialogue with the player.
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/Vec3.h"

// One airbase tower of the terrain and its dialogue with the player.
class AirbaseTower {
public:
    explicit AirbaseTower(const Vec3& position) : _position(position) {}
    // Answers the player's landing request (game event 118).
    void handleLandingRequest() { ++_landingRequests; }
    const Vec3& position() const { return _position; }
    int landingRequests() const { return _landingRequests; }

private:
    Vec3 _position;
    int _landingRequests = 0;
};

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

    // Takes ownership.
    AirbaseTower* addTower(std::unique_ptr<AirbaseTower> tower);
    // The tower nearest to the position (squared distance), null without towers.
    AirbaseTower* nearestTower(const Vec3& position) const;

    int mode() const { return _mode; }
    int dialogueState() const { return _dialogueState; }
    double timerPeriod() const { return _timerPeriod; }

private:
    int _mode = 0;
    int _dialogueState = 0;
    uint32_t _timerId = 0;
    double _timerPeriod = 0.0;
    std::vector<std::unique_ptr<AirbaseTower>> _towers;
};

extern TowersManager* theTowersManager;
