#pragma once
// The airbase towers of the simulation, each configured by its section of "sim.ibx", and their
// radio dialogue with the player. The spatial questions of the airfield loops (nearest tower,
// hangars, taxi routes) are answered here.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Pose.h"
#include "kernel/SphereGridVolume.h"
#include "kernel/Vec3.h"

class CEntity;

// One airbase tower: its positions, runway, taxi and hangar points, and its dialogue.
class AirbaseTower {
public:
    static constexpr int kDefaultRunwayHeading = 5;
    static constexpr int kMaxPoints = 10;

    AirbaseTower() = default;
    explicit AirbaseTower(const Vec3& position) { setPosition(position); }

    // The player's landing request (game event 118, the cockpit's command): the towers manager
    // answers it on its current tower.
    void handleLandingRequest();
    int landingRequests() const { return _landingRequests; }
    // Dialogue message n (0..15, the table of the tower dialogue): pilot messages in the player's
    // voice, tower messages in the tower's; 15 says nothing. False for other numbers.
    bool sendMessage(int n);
    // The tower's voice folder and word prefix ("Stitched\Tower_Nellis\tn_").
    const std::string& voicePrefix() const { return _voice; }

    // The tower location; the tower height follows it (6 m above).
    void setPosition(const Vec3& p) {
        _position = p;
        _towerHeight = p.z + 6.0f;
    }
    const Vec3& position() const { return _position; }
    float towerHeight() const { return _towerHeight; }
    // The runway's line-up point: distances to the airbase are measured to it.
    const Vec3& lineupLocation() const { return _lineup; }
    void setLineupLocation(const Vec3& p) { _lineup = p; }
    const Vec3& towerCubeLocation() const { return _cube; }
    void setTowerCubeLocation(const Vec3& p) { _cube = p; }
    // The runway heading in whole degrees ("RunwayNumber").
    int runwayHeading() const { return _runwayHeading; }
    void setRunwayHeading(int degrees) { _runwayHeading = degrees; }
    // The terrain file the airbase lies on ("terrainFile").
    const std::string& terrainName() const { return _terrain; }
    void setTerrainName(const std::string& name) { _terrain = name; }
    // Also chooses the tower's voice: [Sound] <name with blanks as "_">, "_" appended.
    void setName(const std::string& name);
    const std::string& getName() const { return _name; }
    bool isBusy() const { return _busy; }
    void setBusy(bool on) { _busy = on; }
    int windSpeed() const { return _windSpeed; }
    int windDirection() const { return _windDirection; }
    void setWindSpeed(int v) { _windSpeed = v; }
    void setWindDirection(int v) { _windDirection = v; }

    // Point lists: a position with z 0 and a heading in (-pi, pi]. At most kMaxPoints each;
    // the hangar turn points are one per hangar.
    int toTaxiCount() const { return _toTaxiCount; }
    int fromTaxiCount() const { return _fromTaxiCount; }
    int hangarCount() const { return _hangarCount; }
    const Pose& toTaxiPoint(int i) const { return at(_toTaxi, i); }
    const Pose& fromTaxiPoint(int i) const { return at(_fromTaxi, i); }
    const Pose& hangarPoint(int i) const { return at(_hangars, i); }
    const Pose& toHangarTurnPoint(int i) const { return at(_toHangarTurn, i); }
    const Pose& fromHangarTurnPoint(int i) const { return at(_fromHangarTurn, i); }
    // Counts are limited to 0..kMaxPoints.
    void setToTaxiPoints(const Pose* points, int count);
    void setFromTaxiPoints(const Pose* points, int count);
    // Each hangar has its parking point and its two turn points.
    void setHangars(const Pose* parking, const Pose* toTurn, const Pose* fromTurn, int count);

    // The first hangar not occupied; 0 when all are (hangar 0 also stands for "none free").
    int findFreeHangar() const;
    // The hangar point nearest in x and y when nearer than 1000 m, else -1; ties keep the earlier.
    int findNearestHangar(float x, float y) const;
    // Ignored outside 0 .. hangar count - 1.
    void occupyHangar(int i);
    void freeHangar(int i);
    bool isHangarOccupied(int i) const { return i >= 0 && i < _hangarCount && _occupied[size_t(i)] == 1; }
    void freeAllHangars() { _occupied.fill(0); }

    // The names the motion loops use for the same operations.
    int firstFreeHangar() const { return findFreeHangar(); }
    int nearestHangar(float x, float y, float) const { return findNearestHangar(x, y); }
    void markHangarTaken(int i) { occupyHangar(i); }
    void markHangarFree(int i) { freeHangar(i); }

private:
    static const Pose& at(const std::array<Pose, kMaxPoints>& list, int i);

    Vec3 _position;
    Vec3 _lineup;
    Vec3 _cube;
    std::array<Pose, kMaxPoints> _toTaxi{};
    std::array<Pose, kMaxPoints> _fromTaxi{};
    std::array<Pose, kMaxPoints> _hangars{};
    std::array<Pose, kMaxPoints> _toHangarTurn{};
    std::array<Pose, kMaxPoints> _fromHangarTurn{};
    bool _busy = false;
    std::string _name = "Tower";
    int _windSpeed = 0;
    int _windDirection = 0;
    int _runwayHeading = kDefaultRunwayHeading;
    float _towerHeight = 6.0f;
    int _toTaxiCount = 0;
    int _fromTaxiCount = 0;
    int _hangarCount = 0;
    std::array<int, kMaxPoints> _occupied{};
    std::string _terrain = "lasvegas";
    std::string _voice;
    int _landingRequests = 0;
};

// What the tower dialogue reads of the world: the player's aircraft and the entities on a
// runway. The scene's own answers by default; tests give their own.
class TowerWorld {
public:
    struct Aircraft {
        Vec3 position;
        float heading = 0.0f;  // degrees
        float speed = 0.0f;
        bool onGround = false;
        bool gearDown = false;
    };
    virtual ~TowerWorld();
    // False when there is no player aircraft.
    virtual bool player(double t, Aircraft& out) const;
    virtual std::vector<CEntity*> inside(const BoundingVolume& volume) const;
    virtual float speedOf(CEntity* entity, double t) const;
};

class TowersManager {
public:
    static constexpr int kTowerCount = 14;
    // The airbases in table order; each is read from the "sim.ibx" section of its name.
    static const char* const kTowerNames[kTowerCount];

    // The callsign name of the entity's flight (the player's without one) for the kinds Buick to
    // Olds, T-Bird and Stingray; "Alpha" for every other.
    static std::string getCallsignName(const CEntity* entity);

    // Builds and loads the fourteen towers.
    TowersManager();
    ~TowersManager();
    TowersManager(const TowersManager&) = delete;
    TowersManager& operator=(const TowersManager&) = delete;

    // Reads one tower from its section; a missing key keeps its default, a value that is not
    // finite takes the default and a count outside 0..10 is limited (both logged).
    static void loadTower(AirbaseTower& tower, const char* section);

    // Mission start: dialogue mode 0, state 15, the timer every 1 s.
    void start();
    // Cancels the towers timer and frees every hangar (mission load and unload, the
    // multiplayer game).
    void reset();

    // Takes ownership; the tower joins the table after the fourteen.
    AirbaseTower* addTower(std::unique_ptr<AirbaseTower> tower);
    // Among the towers on the terrain (the mission's when the name is empty; letter case
    // ignored), the one whose line-up point is nearest (squared distance; ties keep the
    // earlier); the first tower ("Nellis") when none lies on it. Without a mission terrain
    // every tower is a candidate. Never null.
    AirbaseTower* findNearestTower(float x, float y, float z, const std::string& terrain) const;
    int towerCount() const { return static_cast<int>(_towers.size()); }
    AirbaseTower* tower(int i) const { return i >= 0 && i < towerCount() ? _towers[size_t(i)].get() : nullptr; }

    // The mission's wind (speed, direction in radians) into every tower's reports, in knots
    // and degrees; a value that falls outside 0..30 or 0..360 leaves that tower's value.
    void setWind(float speed, float direction);
    // The wind last given (its raw values).
    int windSpeed() const { return _windSpeed; }
    float windDirection() const { return _windDirection; }
    // The line-up point and runway heading of the tower nearest the player's aircraft (x, y).
    bool getNearestRunway(Vec3& position, int& heading) const;

    // The tower dialogue: one step of the timer.
    void update();
    // The landing request on the current tower.
    void handleLandingRequest();
    // The player's aircraft lies in the tower's runway corridor / area with a heading within 45
    // degrees of the runway's; both refresh the runway-clear flag.
    bool checkCorridor(int tower);
    bool checkRunwayArea(int tower);
    // The period of the repeating dialogue timer: the running timer is replaced.
    void setTimerPeriod(double seconds);

    int currentTowerIndex() const { return _current; }
    AirbaseTower* currentTower() const { return tower(_current); }
    int mode() const { return _mode; }
    int dialogueState() const { return _dialogueState; }
    double timerPeriod() const { return _timerPeriod; }
    bool runwayClear() const { return _runwayClear; }
    // Null restores the scene's answers; the manager does not own the world.
    void setWorld(const TowerWorld* world);

private:
    void send(int message);
    void groundStep(double now, const TowerWorld::Aircraft* a);
    void approachStep(double now, const TowerWorld::Aircraft* a);
    bool checkVolume(int tower, const SphereGridVolume& volume, float slowerThan);
    void recordPeriod(double seconds) { _timerPeriod = seconds; }

    int _current = 0;
    std::vector<SphereGridVolume> _corridors, _areas;
    int _mode = 0;
    int _dialogueState = 0;
    uint32_t _timerId = 0;
    double _timerPeriod = 0.0;
    bool _runwayClear = true;
    int _windSpeed = 0;
    float _windDirection = 0.0f;
    double _lastMovement = 0.0;
    std::vector<std::unique_ptr<AirbaseTower>> _towers;
    const TowerWorld* _world;
};

extern TowersManager* theTowersManager;
