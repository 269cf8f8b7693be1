#pragma once
// The mission context that the whole program reads, and the loader that turns one mission of
// the tables database into entities, one step per call.
#include <map>
#include <string>

#include "gamedb/ScenarioManager.h"

class CEntity;
class MCockpit;
class MissionMessageLog;

class MissionLoader {
public:
    static constexpr int kLoadStepCount = 16;
    static constexpr double kNoon = 43200.0;

    MissionLoader();
    virtual ~MissionLoader();
    MissionLoader(const MissionLoader&) = delete;
    MissionLoader& operator=(const MissionLoader&) = delete;

    // Runs one load step and returns the progress 0 to 100; another mission id discards the
    // current mission first.
    int loadMission(int missionId, const std::string& side);
    void discardMission();
    void unloadMission();
    // Game event 126: every mission entity revived, music state 0.
    void onMissionStart();
    // Runs the scenario event of that id when the mission has one; fromNetwork: it came from
    // another player and is not sent on.
    virtual void raiseScenarioEvent(int scenarioEventId, bool fromNetwork);

    double startTimeOfDay() const { return _startTimeOfDay; }
    // The time of day the Mission record gives ("SimTime"), kept for a reload of the mission.
    double missionTimeOfDay() const { return _missionTimeOfDay; }
    void setMissionTimeOfDay(double seconds) { _missionTimeOfDay = seconds; }

    bool loadInProgress() const { return _loadInProgress; }
    bool missionLoaded() const { return _missionLoaded; }
    int missionId() const { return _missionId; }
    int loadStep() const { return _loadStep; }
    int progress() const { return _progress; }
    const std::string& loadArgument() const { return _loadArgument; }
    int musicState() const { return _musicState; }
    void setMusicState(int state);

    ScenarioManager& scenarioManager() { return _scenarioManager; }

    // The name of the mission read last; empty before one is read.
    const std::string& missionName() const { return _missionName; }
    void setMissionName(const std::string& name) { _missionName = name; }
    // Non-zero while a quick mission runs; its score counters follow the losses.
    int quickMissionMode() const { return _quickMissionMode; }
    void setQuickMissionMode(int mode) { _quickMissionMode = mode; }
    // The mission's side test: the entity is on the side the mission scores for.
    bool acceptsSide(const CEntity* entity) const;
    // A flag of the mission data: the player's mission goes on after the loss of the aircraft.
    bool keepsPlayerAfterLoss() const { return _keepsPlayerAfterLoss; }
    void setKeepsPlayerAfterLoss(bool on) { _keepsPlayerAfterLoss = on; }
    // The player's chosen stores onto the aircraft the player takes.
    void applyPlayerLoadout(CEntity* aircraft);
    MissionMessageLog* messageLog() const { return _messageLog; }

private:
    void runLoadStep(int step, int missionId);
    void readMission(int missionId);

    MissionMessageLog* _messageLog = nullptr;
    std::map<int, CEntity*> _missionEntities;
    double _startTimeOfDay = 0.0;
    double _missionTimeOfDay = kNoon;
    int _musicState = 0;
    bool _missionLoaded = false;
    bool _loadInProgress = false;
    int _missionId = -1;
    int _loadStep = 0;
    int _progress = 0;
    std::string _loadArgument;
    std::string _missionName;
    int _quickMissionMode = 0;
    bool _keepsPlayerAfterLoss = false;
    ScenarioManager _scenarioManager;
};

extern MissionLoader* theMissionLoader;

// The player's aircraft and its cockpit while there is one; the mission unload clears them.
extern CEntity* playerEntity;
extern MCockpit* playerCockpit;
// Set by every unload, cleared by every load step: the debrief writes its results only for a
// mission that ended rather than being discarded.
extern bool missionUnloaded;
