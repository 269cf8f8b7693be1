#include "mission/MissionLoader.h"

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

#include "CEntity/CollisionManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "debrief/MissionMessageLog.h"
#include "multiplayer/MissionRecorder.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"

MissionLoader* theMissionLoader = nullptr;
CEntity* playerEntity = nullptr;
MCockpit* playerCockpit = nullptr;
bool missionUnloaded = false;

namespace {
// Progress after each load step; step 4 repeats while models remain (none are pending yet).
constexpr int kProgressAfterStep[MissionLoader::kLoadStepCount + 1] = {
    0, 5, 5, 10, 75, 75, 75, 77, 81, 83, 84, 90, 92, 94, 96, 98, 100};
}  // namespace

MissionLoader::MissionLoader() { missionUnloaded = false; }

MissionLoader::~MissionLoader() {
    unloadMission();
    delete _messageLog;
}

int MissionLoader::loadMission(int missionId, const std::string& side) {
    if (missionId != _missionId) discardMission();
    _loadInProgress = true;
    missionUnloaded = false;
    ++_loadStep;
    if (_loadStep >= 1 && _loadStep <= kLoadStepCount) {
        if (_loadStep == 1) _loadArgument = side;
        runLoadStep(_loadStep, missionId);
    }
    return _progress;
}

void MissionLoader::runLoadStep(int step, int missionId) {
    switch (step) {
    case 1:
        if (theSimGameEventHandler && theSimGameEventHandler->missionRecorder())
            theSimGameEventHandler->missionRecorder()->onMissionLoad();
        _scenarioManager.setPlayerAircraft("");
        readMission(missionId);
        break;
    case kLoadStepCount:
        _missionLoaded = true;
        _loadInProgress = false;
        _loadStep = 0;
        break;
    default:
        break;
    }
    _progress = kProgressAfterStep[step];
}

void MissionLoader::readMission(int missionId) {
    _missionId = missionId;
    if (_missionLoaded) unloadMission();
    delete _messageLog;
    _messageLog = new MissionMessageLog;
    _startTimeOfDay = kNoon;
}

void MissionLoader::discardMission() {
    missionUnloaded = true;
    unloadMission();
}

void MissionLoader::unloadMission() {
    if (theTowersManager) theTowersManager->reset();
    if (theFlightController) theFlightController->deactivate();
    if (theCollisionManager) theCollisionManager->clear();
    _missionEntities.clear();
    if (_missionLoaded) {
        playerEntity = nullptr;
        playerCockpit = nullptr;
    }
    missionUnloaded = true;
    _loadInProgress = false;
    _missionLoaded = false;
    _missionId = -1;
    _loadStep = 0;
    _progress = 0;
}

void MissionLoader::onMissionStart() { setMusicState(0); }

void MissionLoader::setMusicState(int state) { _musicState = state; }

void MissionLoader::raiseScenarioEvent(int scenarioEventId, bool) {
    if (scenarioEventId == -1) return;
    // Scenario events come with the reaction-event step of the load; until a mission has one
    // of this id there is nothing to run.
}

bool MissionLoader::acceptsSide(const CEntity* entity) const {
    // Blue (side 1) is the side the single-player missions score for.
    return entity && entity->descriptor() && entity->descriptor()->side == 1;
}

void MissionLoader::applyPlayerLoadout(CEntity*) {}
