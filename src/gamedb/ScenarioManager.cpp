#include "gamedb/ScenarioManager.h"

#include "SimUnit/GameEvent.h"
#include "CEntity/CEntity.h"
#include "MStatus/MStatus.h"
#include "SimUnit/ShellNotifier.h"
#include "kernel/FileHelpers.h"
#include "kernel/PlayerNotice.h"
#include "kernel/SimSettings.h"
#include "mission/MissionTableHandles.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "tables/TablesManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/MissionRecorder.h"

ScenarioManager::ScenarioManager() = default;
ScenarioManager::~ScenarioManager() = default;

bool ScenarioManager::setPlayerAircraft(const std::string& displayName) {
    _playerAircraft = displayName;
    return true;
}

bool ScenarioManager::getSelectedMissionName(std::string& out) const {
    out = _selectedMission;
    return !_selectedMission.empty();
}

bool ScenarioManager::continueLoading() {
    if (!theMissionLoader || !theMissionLoader->loadInProgress()) return false;
    int progress = theMissionLoader->loadMission(_missionId, _sideName);
    ShellNotifier& shell = SimGlobals::instance().shellNotifier();
    if (progress < 100) {
        int percent = progress;
        shell.notify(5, &percent);
        if (progress > 90) {
            percent = 100;
            shell.notify(5, &percent);
        }
        return true;
    }
    // Outside a session and a replay the player's aircraft is his to fly from the start.
    const bool inSession = theMultiplayerGameManager && !theMultiplayerGameManager->isNotInSession();
    const MissionRecorder* recorder = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    if (!inSession && !(recorder && recorder->isPlayingBack()) && playerEntity && playerEntity->status())
        playerEntity->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    if (theSimGameEventHandler) {
        GameEventPayload startPaused;
        startPaused.word1 = 1;
        theSimGameEventHandler->postGameEvent(GameEvent::MissionStart, &startPaused);
        GameEventPayload none;
        theSimGameEventHandler->postGameEvent(GameEvent::PauseSimulation, &none);
    }
    if (!isMultiplayerSession()) shell.notify(4, nullptr);
    return true;
}

bool ScenarioManager::selectMission(const std::string& name) {
    _selectedMission = name;
    if (!theMissionLoader) return false;
    if (!theMissionLoader->databasesOpened()) theMissionLoader->openDatabases();
    if (theMissionLoader->loadInProgress()) return false;
    TablesManager* t = theMissionLoader->tables();
    if (!t) return false;
    const int32_t view = t->findRecordString(missionTableHandles.missionList, missionTableHandles.missionListName, name);
    const int32_t n = t->recordCount(view);
    int32_t id = 0;
    std::string campaign;
    if (n == 1) {
        t->getLong(view, missionTableHandles.missionListMissionId, 0, id);
        t->getString(view, missionTableHandles.missionListCampaignPtr, 0, campaign);
    }
    if (view >= 0) t->closeHandle(view);
    if (n != 1) {
        playerNotice("the mission \"" + name + "\" is " +
                     (n == 0 ? "not in the mission list" : "in the mission list more than once") + "; nothing selected");
        return false;
    }
    _missionId = id;
    if (theSimGameEventHandler) {
        theSimGameEventHandler->createClock();
        theSimGameEventHandler->setClockOffset(theMissionLoader->startTimeOfDay());
    }
    int progress = 1;
    SimGlobals::instance().shellNotifier().notify(5, &progress);
    theMissionLoader->loadMission(_missionId, _sideName);
    const std::string problem = theMissionLoader->missionTablesProblem();
    if (!problem.empty()) {
        playerNotice("the mission \"" + name + "\" cannot be flown: " + problem);
        theMissionLoader->discardMission();
        return false;
    }
    progress = 2;
    SimGlobals::instance().shellNotifier().notify(5, &progress);
    return true;
}

bool ScenarioManager::selectMissionFile(const std::string& fileName) {
    if (!theMissionLoader) return false;
    if (fileName.empty()) {
        playerNotice("no mission file was named");
        return false;
    }
    if (!theMissionLoader->databasesOpened()) theMissionLoader->openDatabases();
    TablesManager* t = theMissionLoader->tables();
    if (!t) {
        playerNotice("the tables database is not open; no mission can be flown");
        return false;
    }
    const std::string resolved = resolveMissionPath(fileName);
    if (!fileExists(resolved)) {
        playerNotice("the mission file \"" + fileName + "\" was not found");
        return false;
    }
    auto folded = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    };
    const std::string wanted = folded(fileNamePart(resolved));
    const int32_t rows = t->recordCount(missionTableHandles.missionList);
    for (int32_t i = 0; i < rows; ++i) {
        std::string file, name;
        if (!t->getString(missionTableHandles.missionList, missionTableHandles.missionListMissionFileName, i, file)) continue;
        if (folded(fileNamePart(file)) != wanted) continue;
        if (!t->getString(missionTableHandles.missionList, missionTableHandles.missionListName, i, name)) return false;
        return selectMission(name);
    }
    playerNotice("the mission file \"" + fileName + "\" is not in the mission list");
    return false;
}

std::vector<std::string> ScenarioManager::searchDirectories() const {
    std::string path = readSimSettingString("ScenarioManager", "MissionSearchPath",
                                            "resource\\missions;resource\\missions\\qme;resource\\missions\\ume;", 0);
    std::vector<std::string> out;
    std::string part;
    for (char c : path) {
        if (c == ';') {
            if (!part.empty()) out.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

std::string ScenarioManager::resolveMissionPath(const std::string& fileName) const {
    if (fileExists(fileName)) return fileName;
    std::string name = fileName;
    if (plat::fs::isAbsolute(name)) name = fileNamePart(name);
    if (theMissionLoader) {
        const std::string inMissions = theMissionLoader->missionsDirectory() + name;
        if (fileExists(inMissions)) return inMissions;
    }
    for (const std::string& dir : searchDirectories()) {
        const std::string p = dir + "\\" + name;
        if (fileExists(p)) return p;
    }
    return name;
}

void ScenarioManager::readWarZoneCenter() {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return;
    const int32_t h = t->findTable("AllOutWarExt");
    if (t->recordCount(h) != 1) return;
    Vec3 c = _warZoneCenter;
    t->getFloatByName(h, "WarZoneCenterX", 0, c.x);
    t->getFloatByName(h, "WarZoneCenterY", 0, c.y);
    t->getFloatByName(h, "WarZoneCenterZ", 0, c.z);
    _warZoneCenter = c;
}

void ScenarioManager::readAllOutWarExt() {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return;
    const int32_t h = t->findTable("AllOutWarExt");
    if (t->recordCount(h) > 0) {
        t->getFloatByName(h, "RevivalDelay", 0, _allOutWarRevivalDelay);
        t->getBoolByName(h, "IsGunsOnly", 0, _allOutWarGunsOnly);
    }
    readWarZoneCenter();
}

bool ScenarioManager::isGunsOnly() const {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return true;
    const int32_t h = t->findTable("UserMissionExt");
    if (t->recordCount(h) <= 0) return true;
    bool air = true, ground = true;
    t->getBoolByName(h, "IsAirToAir", 0, air);
    t->getBoolByName(h, "IsAirToGround", 0, ground);
    return !air && !ground;
}
