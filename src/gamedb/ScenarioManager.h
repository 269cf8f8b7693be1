#pragma once
// The game database's view of the mission catalogue and of the mission about to be flown:
// selection, the step-by-step start of the selected mission, abort. A member of the mission
// context.
#include <string>

class ScenarioManager {
public:
    ScenarioManager();
    ~ScenarioManager();
    ScenarioManager(const ScenarioManager&) = delete;
    ScenarioManager& operator=(const ScenarioManager&) = delete;

    // One loading step of the selected mission per main-loop pass; false when nothing loads.
    bool continueLoading();

    bool setPlayerAircraft(const std::string& displayName);
    const std::string& playerAircraft() const { return _playerAircraft; }
    bool getSelectedMissionName(std::string& out) const;
    bool isUserCreatedMission() const { return _missionId >= 10000; }
    int missionId() const { return _missionId; }
    const std::string& sideName() const { return _sideName; }

private:
    std::string _playerAircraft;
    std::string _selectedMission;
    std::string _sideName = "Blue";
    int _missionId = 0;
};
