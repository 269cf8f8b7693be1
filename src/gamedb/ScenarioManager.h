#pragma once
// The game database's view of the mission catalogue and of the mission about to be flown:
// the search path and the registration of mission files, the lists per category with the
// pilot's status, selection, the step-by-step start of the selected mission, abort, and the
// briefing of a user-made mission. A member of the mission context.
// Split by topic: ScenarioManager.cpp (selection, start, abort, queries),
// ScenarioManagerLists.cpp, ScenarioManagerFiles.cpp, ScenarioManagerBriefing.cpp.
// Failures of a name or a buffer are thrown as UtExceptionBase (gamedb/UtExceptionBase.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Vec3.h"

class ScoreReportClient;

// One row of a mission list.
struct MissionListRow {
    std::string name;
    std::string briefSummaryFile;
    bool isWeaponSupplyMission = false;
    bool isAircraftSupplyMission = false;
    int32_t missionId = 0;
    bool available = false;
    bool played = false;
    bool passed = false;
};

// One aircraft the player may choose for a mission.
struct PlaneChoice {
    std::string displayName;
    std::string pictureFile;
};

class ScenarioManager {
public:
    static constexpr int kFirstUserMissionId = 10000;
    static constexpr const char* kDeletedMission = "$$$__DeletedMission__$$$";
    static constexpr const char* kFlyNowMission = "Flynow teporary mission";
    // The name a mission received from the host, or taken out of a recording, is selected
    // under, and its file in the missions directory. It is in no list and no saved table.
    static constexpr const char* kUserMission = "User$Mission";
    static constexpr const char* kReceivedMissionFile = "tmp$$file.pms";

    ScenarioManager();
    ~ScenarioManager();
    ScenarioManager(const ScenarioManager&) = delete;
    ScenarioManager& operator=(const ScenarioManager&) = delete;

    ScoreReportClient* scoreReporter() const { return _scoreReporter.get(); }

    // Opens the loader's databases, caches the preferences and pilot handles and registers
    // the search path's new mission files; false (nothing done) when they were open.
    bool openDatabases();

    // --- Selection, start, abort ---
    // Checks the named mission and starts its loading. False while another mission loads or
    // when the mission's file has gone (its record is then marked deleted); throws
    // MissionNameInvalid for a name without exactly one record and MissionStatusInvalid for
    // a mission that says it is incomplete. kUserMission flies the received mission file
    // (false, with a notice, when there is none or it holds no mission).
    bool selectMission(const std::string& name, const std::string& aircraft = std::string());
    // The last selection began loading and stopped at tables unfit to fly: the shell's loading
    // picture was told to go, and the one who asked says the mission could not be loaded.
    bool loadRefused() const { return _loadRefused; }
    // The header of the file, its status, then selectMission when it is available.
    bool selectMissionFile(const std::string& fileName);
    std::string selectedMissionName() const { return _selectedMission; }
    // The file name of the selected mission: the received file for kUserMission, otherwise
    // the mission list's.
    std::string selectedMissionFile() const;
    bool getSelectedMissionName(std::string& out) const;
    // One loading step of the selected mission per main-loop pass; false when nothing loads.
    bool continueLoading();
    bool flyStep() { return continueLoading(); }
    // Unloads a mission whose loading has begun and not completed.
    bool abortMission();

    bool setPlayerAircraft(const std::string& displayName);
    const std::string& playerAircraft() const { return _playerAircraft; }
    // The BaseObject Name of the chosen aircraft; empty for the mission's own.
    std::string playerAircraftObject() const;
    bool setPlayerSide(const std::string& side);
    const std::string& sideName() const { return _sideName; }

    bool isUserCreatedMission() const { return _missionId >= kFirstUserMissionId; }
    int missionId() const { return _missionId; }
    const std::string& selectedCampaign() const { return _selectedCampaign; }
    bool isWeaponSupplyMission() const { return _isWeaponSupplyMission; }
    bool isAircraftSupplyMission() const { return _isAircraftSupplyMission; }
    bool isAllOutWarMission(const std::string& name) const;

    // --- Queries of the loaded mission ---
    bool getSideBriefFile(std::string& out) const;
    // WarZoneCenterX/Y/Z of the mission's only AllOutWarExt record; nothing otherwise.
    void readWarZoneCenter();
    void readAllOutWarExt();
    const Vec3& warZoneCenter() const { return _warZoneCenter; }
    float allOutWarRevivalDelay() const { return _allOutWarRevivalDelay; }
    bool allOutWarGunsOnly() const { return _allOutWarGunsOnly; }
    int revivalDelay() const;
    bool reloadsWeapons() const;
    // The session's setting in a multiplayer game; otherwise true when the mission's
    // UserMissionExt allows neither air-to-air nor air-to-ground weapons (no record: false).
    bool isGunsOnlyMission() const;
    bool isGunsOnly() const { return isGunsOnlyMission(); }

    // --- Lists and status ---
    // rows null: *count = the category's records, false. Otherwise the rows (capacity *count
    // on entry, their number on return) and true.
    bool getMissionList(MissionListRow* rows, int* count, const std::string& category);
    bool appendPassedMissions(MissionListRow* rows, int start, int* count, const std::string& campaignFilter);
    void getMissionStatus(const std::string& name, bool* available, bool* played, bool* passed,
                          bool isWeaponSupplyMission, bool isAircraftSupplyMission);
    bool isMissionPassed(const std::string& name);
    bool latestAvailableMission(std::string& out, const std::string& campaign);
    std::string missionFileOf(const std::string& name) const;
    std::string campaignOfMission(const std::string& name) const;
    bool getControllablePlanes(const std::string& name, int* blue, int* red) const;

    // --- Campaigns and supply missions (ScenarioManagerCampaigns.cpp) ---
    // A supply mission may be flown while the pilot has played it fewer than this many times.
    static constexpr int32_t kSupplyFlights = 2;
    void supplyMissionsLeft(const std::string& campaign, int* weaponFlights, int* aircraftFlights);
    bool needsWeaponSupply(const std::string& campaign);
    bool needsAircraftSupply(const std::string& campaign);
    std::string nextWeaponSupplyMission(const std::string& campaign);
    std::string nextAircraftSupplyMission(const std::string& campaign);
    // 0 not started, 1 active, 2 failed, 3 completed.
    int campaignStatus(const std::string& campaign);
    int startCampaign(const std::string& campaign);
    int restartCampaign(const std::string& campaign);

    // --- Mission files and the search path ---
    // The directories of [ScenarioManager] "MissionSearchPath", in order.
    std::vector<std::string> searchDirectories() const;
    bool findMissionDirectory(const std::string& fileName, std::string& directory) const;
    // A path of the mission file that opens: as given, in the missions directory, then along
    // the search path; otherwise the bare name.
    std::string resolveMissionPath(const std::string& fileName) const;
    // The same, true when the path found opens (the bare name is not tried): a caller that
    // would test the answer again is spared the second search of the folders.
    bool findMissionPath(const std::string& fileName, std::string& path) const;
    std::string findDataFile(const std::string& fileName) const { return resolveMissionPath(fileName); }
    void scanMissionFiles();
    void scanMissionDirectory(const std::string& directory);
    // Adds (or renews) the file's MissionList record; false when the file does not load or
    // another file holds its mission name.
    bool registerMissionFile(const std::string& fileName);
    // Drops the first record of the name and deletes its file when that lies in a search
    // directory.
    void removeMission(const std::string& name);
    void deleteMission(const std::string& name) { removeMission(name); }
    bool readMissionFileHeader(const std::string& fileName, std::string& name, bool& isAircraftSupplyMission,
                               bool& isWeaponSupplyMission);
    bool getChangeablePlanes(const std::string& missionName, PlaneChoice* rows, int* count);
    bool checkTerrainFile(int* cd) const;

    // --- Briefing ---
    // Writes the RTF briefing of the loaded user mission and returns its brief file name.
    std::string makeBriefingRtf(const std::string& missionName);

private:
    // What the selection takes from a mission's record.
    struct SelectedEntry {
        std::string file, name, campaign;
        int32_t id = 0;
        bool aircraftSupply = false, weaponSupply = false;
    };
    // The received mission file's own Mission record, under an id of the user missions;
    // false (with a notice) when there is no file or it holds no mission.
    bool resolveUserMission(SelectedEntry& out);
    bool listCampaign(MissionListRow* rows, int* count, const std::string& campaign, bool appendPassed);
    // Loads a mission file's tables for a look; false (logged) when it does not load, unless
    // what a damaged file holds will do.
    bool loadMissionFileForLook(const std::string& fileName, bool partialWillDo = false);
    void endLook();

    std::string _playerAircraft;
    std::string _selectedMission;
    std::string _selectedCampaign;
    std::string _sideName = "Blue";
    int _missionId = 0;
    bool _isWeaponSupplyMission = false;
    bool _isAircraftSupplyMission = false;
    bool _loadRefused = false;
    std::unique_ptr<ScoreReportClient> _scoreReporter;
    Vec3 _warZoneCenter;
    float _allOutWarRevivalDelay = 0.0f;
    bool _allOutWarGunsOnly = false;
    bool _catalogueScanned = false;
};

// The handles that opening the databases caches for the preferences and pilot-record code;
// -1 until then.
struct GameDatabaseHandles {
    int32_t preferences = -1, preferencesName = -1, preferencesValue = -1, preferencesDefaultValue = -1;
    int32_t playerData = -1, playerDataPilotName = -1, playerDataPilotCallsign = -1, playerDataPilotInfo = -1,
            playerDataPictureFileName = -1, playerDataBestScore = -1, playerDataRankPtr = -1,
            playerDataFlownMissions = -1, playerDataTotalFlightTime = -1;
};
extern GameDatabaseHandles gameDatabaseHandles;
