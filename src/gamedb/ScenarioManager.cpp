#include "gamedb/ScenarioManager.h"

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"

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
    if (theSimGameEventHandler) {
        GameEventPayload startPaused;
        startPaused.word1 = 1;
        theSimGameEventHandler->postGameEvent(126, &startPaused);
        GameEventPayload none;
        theSimGameEventHandler->postGameEvent(128, &none);
    }
    if (!isMultiplayerSession()) shell.notify(4, nullptr);
    return true;
}
