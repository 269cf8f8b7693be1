#pragma once
// The game database's view of the mission catalogue and of the mission about to be flown:
// selection, the step-by-step start of the selected mission, abort. A member of the mission
// context.
#include <string>
#include <vector>

#include "kernel/Vec3.h"

class ScenarioManager {
public:
    ScenarioManager();
    ~ScenarioManager();
    ScenarioManager(const ScenarioManager&) = delete;
    ScenarioManager& operator=(const ScenarioManager&) = delete;

    // Stores the mission's name and id from MissionList and runs the first load step; false
    // when the name is unknown, another mission is loading or the id is not unique.
    bool selectMission(const std::string& name);

    // Selects the mission of a registered mission file (the name resolved through the search
    // path, compared without regard to case); false when no registered mission has that file
    // or its selection fails.
    bool selectMissionFile(const std::string& fileName);

    // The directories of [ScenarioManager] "MissionSearchPath", in order.
    std::vector<std::string> searchDirectories() const;
    // A path of the mission file that opens: as given, in the missions directory, then along
    // the search path; otherwise the bare name.
    std::string resolveMissionPath(const std::string& fileName) const;
    std::string findDataFile(const std::string& fileName) const { return resolveMissionPath(fileName); }
    // WarZoneCenterX/Y/Z of the mission's only AllOutWarExt record; nothing otherwise.
    void readWarZoneCenter();
    // The all-out-war extension of the loaded mission.
    void readAllOutWarExt();
    const Vec3& warZoneCenter() const { return _warZoneCenter; }
    float allOutWarRevivalDelay() const { return _allOutWarRevivalDelay; }
    bool allOutWarGunsOnly() const { return _allOutWarGunsOnly; }

    // One loading step of the selected mission per main-loop pass; false when nothing loads.
    bool continueLoading();

    bool setPlayerAircraft(const std::string& displayName);
    const std::string& playerAircraft() const { return _playerAircraft; }
    bool getSelectedMissionName(std::string& out) const;
    // Outside a session: true when the mission's UserMissionExt allows neither air-to-air nor
    // air-to-ground weapons, or has no record.
    bool isGunsOnly() const;
    bool isUserCreatedMission() const { return _missionId >= 10000; }
    int missionId() const { return _missionId; }
    const std::string& sideName() const { return _sideName; }

private:
    std::string _playerAircraft;
    std::string _selectedMission;
    std::string _sideName = "Blue";
    int _missionId = 0;
    Vec3 _warZoneCenter;
    float _allOutWarRevivalDelay = 0.0f;
    bool _allOutWarGunsOnly = false;
};
