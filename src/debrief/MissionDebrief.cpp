#include "debrief/MissionDebrief.h"

#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"

void MissionDebrief::prepare() {
    if (theMissionLoader) theMissionLoader->scenarioManager().getSelectedMissionName(_missionName);
    if (isMultiplayerSession() && theMultiplayerGameManager)
        _playerSide = theMultiplayerGameManager->getPlayerSide(theMultiplayerGameManager->localPlayer());
    _prepared = true;
}

void MissionDebrief::writeResults() { _resultsWritten = true; }
