#pragma once
// The airbase towers of the mission's terrain and their radio dialogue with the player.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Vec3.h"

// One airbase tower of the terrain and its dialogue with the player.
class AirbaseTower {
public:
    static constexpr int kDefaultRunwayHeading = 5;

    explicit AirbaseTower(const Vec3& position) : _position(position) {}
    // Answers the player's landing request (game event 118).
    void handleLandingRequest() { ++_landingRequests; }
    const Vec3& position() const { return _position; }
    int landingRequests() const { return _landingRequests; }

    // The runway's line-up point: distances to the airbase are measured to it.
    const Vec3& lineupLocation() const { return _lineup; }
    void setLineupLocation(const Vec3& p) { _lineup = p; }
    // The runway heading in whole degrees ("RunwayNumber").
    int runwayHeading() const { return _runwayHeading; }
    void setRunwayHeading(int degrees) { _runwayHeading = degrees; }
    // The terrain file the airbase lies on ("terrainFile").
    const std::string& terrainName() const { return _terrain; }
    void setTerrainName(const std::string& name) { _terrain = name; }

private:
    Vec3 _position;
    int _landingRequests = 0;
    Vec3 _lineup;
    int _runwayHeading = kDefaultRunwayHeading;
    std::string _terrain = "lasvegas";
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
    // Among the towers on the terrain (the mission's when the name is empty; letter case
    // ignored), the one whose line-up point is nearest (squared distance; ties keep the
    // earlier); the first tower when none lies on it. Null only without towers. Without a
    // mission terrain every tower is a candidate.
    AirbaseTower* findNearestTower(float x, float y, float z, const std::string& terrain) const;
    int towerCount() const { return static_cast<int>(_towers.size()); }

    // The wind of the towers' radio reports (speed, direction in radians).
    void setWind(int speed, float direction) { _windSpeed = speed; _windDirection = direction; }
    int windSpeed() const { return _windSpeed; }
    float windDirection() const { return _windDirection; }
    int mode() const { return _mode; }
    int dialogueState() const { return _dialogueState; }
    double timerPeriod() const { return _timerPeriod; }

private:
    int _mode = 0;
    int _dialogueState = 0;
    uint32_t _timerId = 0;
    double _timerPeriod = 0.0;
    int _windSpeed = 0;
    float _windDirection = 0.0f;
    std::vector<std::unique_ptr<AirbaseTower>> _towers;
};

extern TowersManager* theTowersManager;
