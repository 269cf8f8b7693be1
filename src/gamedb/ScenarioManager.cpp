/*
 * Takes a mission from its name or file to the point where it is loaded, and answers questions
 * about the selected one. selectMissionFile turns a file into a list name and hands it to
 * selectMission, which looks up the record, gives the loader its first step and notifies the
 * shell. continueLoading then drives the loader until it reports 100, or abortMission drops the
 * load. These steps share _missionId and _sideName, and everything read from tables goes through
 * the mission loader's TablesManager, so without a loader nothing can be selected.
 */
#include "gamedb/ScenarioManager.h"

#include "CEntity/CEntity.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "gamedb/CampaignResourceManager.h"
#include "gamedb/UtExceptionBase.h"
#include "kernel/FileHelpers.h"
#include "kernel/PlayerNotice.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "mission/MissionTableReader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/ScoreReportClient.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "tables/TablesManager.h"

// Table and column handles filled by openDatabases; they must not be used before it has run.
GameDatabaseHandles gameDatabaseHandles;

namespace {

// Null without a loader, so callers check the result before using a table.
TablesManager* tablesOf() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

// The shell receives a pointer to a local copy of the number, good only for the length of the
// call.
void notifyShell(int code, int progress) {
    int word = progress;
    SimGlobals::instance().shellNotifier().notify(code, &word);
}

}  // namespace

ScenarioManager::ScenarioManager() : _scoreReporter(std::make_unique<ScoreReportClient>()) {}
ScenarioManager::~ScenarioManager() = default;

// True only when this very call opened the databases. False also stands for databases that were
// already open, so it is no sign of failure, and selectMission ignores it.
bool ScenarioManager::openDatabases() {
    if (!theMissionLoader) return false;
    const bool opened = !theMissionLoader->databasesOpened();
    if (opened) theMissionLoader->openDatabases();
    TablesManager* t = tablesOf();
    if (!t) return false;
    // The pilot code may have opened the loader's databases first; the catalogue is still
    // brought up to date once per table set.
    if (!opened && _catalogueScanned) return false;
    _catalogueScanned = true;
    // The handles are looked up again whenever this call opens the databases, since they belong to
    // the tables found at that moment.
    GameDatabaseHandles& h = gameDatabaseHandles;
    h.preferences = t->findTable("Preferences");
    h.preferencesName = t->getColumnIndex(h.preferences, "Name");
    h.preferencesValue = t->getColumnIndex(h.preferences, "Value");
    h.preferencesDefaultValue = t->getColumnIndex(h.preferences, "DefaultValue");
    h.playerData = t->findTable("PlayerData");
    h.playerDataPilotName = t->getColumnIndex(h.playerData, "PilotName");
    h.playerDataPilotCallsign = t->getColumnIndex(h.playerData, "PilotCallsign");
    h.playerDataPilotInfo = t->getColumnIndex(h.playerData, "PilotInfo");
    h.playerDataPictureFileName = t->getColumnIndex(h.playerData, "PilotPictureFileName");
    h.playerDataBestScore = t->getColumnIndex(h.playerData, "BestScore");
    h.playerDataRankPtr = t->getColumnIndex(h.playerData, "RankPtr");
    h.playerDataFlownMissions = t->getColumnIndex(h.playerData, "NumberOfFlownMissions");
    h.playerDataTotalFlightTime = t->getColumnIndex(h.playerData, "TotalFlightTime");
    scanMissionFiles();
    return opened;
}

bool ScenarioManager::setPlayerAircraft(const std::string& displayName) {
    _playerAircraft = displayName;
    return true;
}

// Only stored here: the side is used when loadMission is called and when the MissionSide row is
// looked up, so it has to be set before the mission is selected.
bool ScenarioManager::setPlayerSide(const std::string& side) {
    _sideName = side;
    return false;
}

// Translates the display name chosen by the player into the Name of the first matching BaseObject
// row. The result is empty when no aircraft was chosen, there are no tables or no row matches.
std::string ScenarioManager::playerAircraftObject() const {
    if (_playerAircraft.empty()) return {};
    TablesManager* t = tablesOf();
    if (!t) return {};
    const int32_t view = t->findRecordStringInTable("BaseObject", "DisplayName", _playerAircraft);
    std::string name;
    if (t->recordCount(view) > 0) t->getStringByName(view, "Name", 0, name);
    if (view >= 0) t->closeHandle(view);
    return name;
}

bool ScenarioManager::getSelectedMissionName(std::string& out) const {
    out = _selectedMission;
    return !_selectedMission.empty();
}

// An empty name asks about the selected mission, whose campaign was kept by selectMission; any
// other name is looked up through campaignOfMission.
bool ScenarioManager::isAllOutWarMission(const std::string& name) const {
    const std::string campaign = name.empty() ? _selectedCampaign : campaignOfMission(name);
    return campaign == "Multiplayer - AllOutWar";
}

// Returns true once the load has been started and its tables accepted. A refusal comes back as
// false, but a name without exactly one list record throws MissionNameInvalid, and a mission
// marked invalid in its own table throws MissionStatusInvalid, so callers must be ready for both.
bool ScenarioManager::selectMission(const std::string& name, const std::string& aircraft) {
    _selectedMission = name;
    _loadRefused = false;
    if (!theMissionLoader) return false;
    openDatabases();  // also brings the catalogue up to date when the pilot code opened the tables first
    if (theMissionLoader->loadInProgress()) return false;
    TablesManager* t = tablesOf();
    if (!t) return false;
    SelectedEntry entry;
    const bool userMission = name == kUserMission;
    if (userMission) {
        if (!resolveUserMission(entry)) return false;
    } else {
        const MissionTableHandles& h = missionTableHandles;
        const int32_t view = t->findRecordString(h.missionList, h.missionListName, name);
        // Both no match and duplicates end here, as the rest reads row 0 as the one record. The
        // view is closed before the throw because nothing else would release it.
        if (t->recordCount(view) != 1) {
            if (view >= 0) t->closeHandle(view);
            throw MissionNameInvalid();
        }
        t->getString(view, h.missionListMissionFileName, 0, entry.file);
        if (!fileExists(resolveMissionPath(entry.file))) {
            // The mission's file has gone: the record stays, listed nowhere, so that the file is
            // not offered again.
            for (const char* column : {"MissionFileName", "Name", "CampaignPtr"})
                t->setStringByName(view, column, 0, kDeletedMission);
            t->closeHandle(view);
            t->save(h.missionList, nullptr, false);
            playerNotice("the file of the mission \"" + name + "\" has gone; it is taken off the mission list");
            return false;
        }
        entry.name = name;
        t->getString(view, h.missionListCampaignPtr, 0, entry.campaign);
        t->getLong(view, h.missionListMissionId, 0, entry.id);
        t->getBoolByName(view, "IsAircraftSupplyMission", 0, entry.aircraftSupply);
        t->getBoolByName(view, "IsWeaponSupplyMission", 0, entry.weaponSupply);
        t->closeHandle(view);
    }
    // Copied only after the lookup has succeeded, so a name that is not found leaves the previous
    // campaign, id and supply flags in place.
    _selectedCampaign = entry.campaign;
    _missionId = entry.id;
    _isAircraftSupplyMission = entry.aircraftSupply;
    _isWeaponSupplyMission = entry.weaponSupply;
    // The loader reads the list's file of the id, or the received file in its place.
    theMissionLoader->setMissionFileOverride(userMission ? entry.file : std::string());

    if (theSimGameEventHandler) {
        theSimGameEventHandler->createClock();
        theSimGameEventHandler->setClockOffset(theMissionLoader->startTimeOfDay());
    }
    // A given aircraft takes its own loader call with the side fixed to "Blue"; without one the
    // stored side is used and the mission's validity flag is tested.
    if (!aircraft.empty()) {
        theMissionLoader->loadMissionWithAircraft(_missionId, aircraft, "Blue");
        notifyShell(5, 1);
    } else {
        notifyShell(5, 1);
        // This is the first step of the load; continueLoading repeats the same call with the same
        // id and side.
        theMissionLoader->loadMission(_missionId, _sideName);
        bool valid = true;
        t->getBoolInTable("Mission", "IsMissionValid", 0, valid);
        if (!valid) {
            // The load is dropped before the throw, so that the caller is not left with one still
            // in progress.
            abortMission();
            throw MissionStatusInvalid();
        }
    }
    // A mission whose tables cannot be flown is not started at all.
    const std::string problem = theMissionLoader->missionTablesProblem();
    if (!problem.empty()) {
        playerNotice("the mission \"" + name + "\" cannot be flown: " + problem);
        theMissionLoader->unloadAborted();
        // The loading picture shown since the first step would otherwise wait for ever.
        SimGlobals::instance().shellNotifier().notify(3, nullptr);
        // Lets a caller tell this refusal from the other false results; the next selectMission
        // clears it.
        _loadRefused = true;
        return false;
    }
    // For this campaign the briefing is generated, and its name goes into the row of the player's
    // side, where getSideBriefFile later finds it.
    if (_selectedCampaign == "UME") {
        const int32_t side = t->findRecordStringInTable("MissionSide", "Side", _sideName);
        if (t->recordCount(side) > 0) {
            const std::string brief = makeBriefingRtf(entry.name);
            t->setStringByName(side, "BriefFileName", 0, brief);
        }
        if (side >= 0) t->closeHandle(side);
    }
    notifyShell(5, 2);
    return true;
}

// Finds the list name that belongs to the file, checks that the mission is available and selects
// it without an aircraft, so the stored side applies. Refusals made here are explained to the
// player by a notice, except when there is no loader.
bool ScenarioManager::selectMissionFile(const std::string& fileName) {
    if (!theMissionLoader) return false;
    if (fileName.empty()) {
        playerNotice("no mission file was named");
        return false;
    }
    std::string name;
    bool aircraftSupply = false, weaponSupply = false;
    if (!readMissionFileHeader(fileName, name, aircraftSupply, weaponSupply)) {
        // A damaged file of a registered mission is still that mission: its selection
        // names what is wrong with it.
        TablesManager* t = tablesOf();
        const MissionTableHandles& h = missionTableHandles;
        // The list is searched by the bare file name, without its path, and only if the file
        // exists; -1 stands for no view and is not closed.
        const int32_t view = t && fileExists(resolveMissionPath(fileName))
                                 ? t->findRecordString(h.missionList, h.missionListMissionFileName, fileNamePart(fileName))
                                 : -1;
        if (t && t->recordCount(view) > 0) {
            t->getString(view, h.missionListName, 0, name);
            t->getBoolByName(view, "IsAircraftSupplyMission", 0, aircraftSupply);
            t->getBoolByName(view, "IsWeaponSupplyMission", 0, weaponSupply);
        }
        if (t && view >= 0) t->closeHandle(view);
        if (name.empty()) {
            playerNotice("the mission file \"" + fileName + "\" was not found or does not load");
            return false;
        }
    }
    // A file registered under a list name of its own (the quick mission's "QuickMission" holds a
    // mission titled as the pilot named it) is selected by its registration, also when another
    // file is registered under the title (the quick missions' template is "Untitled" too).
    if (TablesManager* t = tablesOf()) {
        const MissionTableHandles& h = missionTableHandles;
        const int32_t byName = t->findRecordString(h.missionList, h.missionListName, name);
        std::string listedFile;
        const bool listed = t->recordCount(byName) > 0 && t->getString(byName, h.missionListMissionFileName, 0, listedFile);
        if (byName >= 0) t->closeHandle(byName);
        // The title is kept if its record names this same file, ignoring case. Otherwise the
        // file's own record decides: a file titled "Untitled", while that name is listed for the
        // template's file, becomes "QuickMission" if that is its one record. With no record or
        // several for the file, the title stays.
        if (!listed || !tdb::equalsNoCase(listedFile, fileNamePart(fileName))) {
            const int32_t byFile = t->findRecordString(h.missionList, h.missionListMissionFileName, fileNamePart(fileName));
            if (t->recordCount(byFile) == 1) t->getString(byFile, h.missionListName, 0, name);
            if (byFile >= 0) t->closeHandle(byFile);
        }
    }
    bool available = false, played = false, passed = false;
    getMissionStatus(name, &available, &played, &passed, weaponSupply, aircraftSupply);
    if (!available) {
        playerNotice("the mission \"" + name + "\" is not available yet");
        return false;
    }
    return selectMission(name, "");
}

// Does one loading step per call and is meant to be called repeatedly. True means a step was done,
// including the one that finishes the load; false means no load was in progress.
bool ScenarioManager::continueLoading() {
    if (!theMissionLoader || !theMissionLoader->loadInProgress()) return false;
    const int progress = theMissionLoader->loadMission(_missionId, _sideName);
    if (progress < 100) {
        notifyShell(5, progress);
        // Past 90 the shell is also told 100: a progress of 95 sends 95 and then 100, while 90
        // sends just 90.
        if (progress > 90) notifyShell(5, 100);
        return true;
    }
    // Without a multiplayer manager the game counts as outside a session.
    const bool inSession = theMultiplayerGameManager && !theMultiplayerGameManager->isNotInSession();
    const MissionRecorder* recorder = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    // Outside a session and a replay the player's aircraft is his to fly from the start.
    if (!inSession && !(recorder && recorder->isPlayingBack())) {
        theMissionLoader->resetMissionState();
        if (playerEntity && playerEntity->status()) playerEntity->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    }
    // The start event is posted ahead of the pause event, and both before the shell and the
    // multiplayer manager hear that the mission is loaded.
    if (theSimGameEventHandler) {
        GameEventPayload startPaused;
        startPaused.word1 = 1;
        theSimGameEventHandler->postGameEvent(GameEvent::MissionStart, &startPaused);
        GameEventPayload none;
        theSimGameEventHandler->postGameEvent(GameEvent::PauseSimulation, &none);
    }
    if (!inSession) SimGlobals::instance().shellNotifier().notify(4, nullptr);
    if (theMultiplayerGameManager) theMultiplayerGameManager->onMissionLoaded();
    return true;
}

// Works only during a load; otherwise it returns false and touches nothing. The recorder is
// stopped and the resources reloaded before the mission is unloaded, and the shell is told last,
// when the unloading call has returned.
bool ScenarioManager::abortMission() {
    if (!theMissionLoader || !theMissionLoader->loadInProgress()) return false;
    if (theSimGameEventHandler)
        if (MissionRecorder* recorder = theSimGameEventHandler->missionRecorder()) recorder->stop();
    theMissionLoader->resourceManager().reload();
    // Unloaded as discarded: an aborted mission records no results.
    theMissionLoader->unloadAborted();
    SimGlobals::instance().shellNotifier().notify(3, nullptr);
    return true;
}

// Needs a mission that is ready. On a false result the caller's string is left as it was; after
// that point it is cleared first, so no older name can remain in it.
bool ScenarioManager::getSideBriefFile(std::string& out) const {
    if (!theMissionLoader || !theMissionLoader->isMissionReady()) return false;
    TablesManager* t = tablesOf();
    if (!t) return false;
    const int32_t view = t->findRecordStringInTable("MissionSide", "Side", _sideName);
    if (t->recordCount(view) < 0) {
        if (view >= 0) t->closeHandle(view);
        throw MissionNameInvalid();
    }
    out.clear();
    t->getStringByName(view, "BriefFileName", 0, out);
    t->closeHandle(view);
    return true;
}

// The centre changes only when the table has exactly one row; with none or several the previous
// one is kept.
void ScenarioManager::readWarZoneCenter() {
    TablesManager* t = tablesOf();
    if (!t) return;
    const int32_t h = t->findTable("AllOutWarExt");
    if (t->recordCount(h) != 1) return;
    Vec3 c = _warZoneCenter;
    t->getFloatByName(h, "WarZoneCenterX", 0, c.x);
    t->getFloatByName(h, "WarZoneCenterY", 0, c.y);
    t->getFloatByName(h, "WarZoneCenterZ", 0, c.z);
    _warZoneCenter = c;
}

// The delay and the guns-only flag come from the first row of however many there are, while the
// centre has the stricter test above: with two rows the first two are read and the centre stays.
void ScenarioManager::readAllOutWarExt() {
    TablesManager* t = tablesOf();
    if (!t) return;
    const int32_t h = t->findTable("AllOutWarExt");
    if (t->recordCount(h) > 0) {
        t->getFloatByName(h, "RevivalDelay", 0, _allOutWarRevivalDelay);
        t->getBoolByName(h, "IsGunsOnly", 0, _allOutWarGunsOnly);
    }
    readWarZoneCenter();
}

// Answers from the multiplayer manager, not from the delay that readAllOutWarExt stored; 0 without
// a manager.
int ScenarioManager::revivalDelay() const {
    return theMultiplayerGameManager ? theMultiplayerGameManager->revivalDelay() : 0;
}

bool ScenarioManager::reloadsWeapons() const {
    return theMultiplayerGameManager && theMultiplayerGameManager->reloadSettingIs7();
}

// An active multiplayer game's own setting takes precedence over the mission's tables. Otherwise a
// mission is guns-only when it is marked neither air-to-air nor air-to-ground: false and false
// give true, false and true give false. Without a UserMissionExt row both stay true, so the answer
// is false.
bool ScenarioManager::isGunsOnlyMission() const {
    if (theMultiplayerGameManager && theMultiplayerGameManager->isGameActive())
        return theMultiplayerGameManager->isGunsOnlySetting();
    bool air = true, ground = true;
    TablesManager* t = tablesOf();
    if (t && t->recordCount(t->findTable("UserMissionExt")) > 0) {
        t->getBoolInTable("UserMissionExt", "IsAirToAir", 0, air);
        t->getBoolInTable("UserMissionExt", "IsAirToGround", 0, ground);
    }
    return !air && !ground;
}
