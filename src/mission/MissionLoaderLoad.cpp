// MissionLoader: the load driver (one step per call) and the unload.
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MMotion/Path.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "Weapons/CraterManager.h"
#include "Weapons/EjectionManager.h"
#include "app/DownloadThreads.h"
#include "debrief/MissionDebrief.h"
#include "gamedb/MissionDllCharacter.h"
#include "gamedb/MissionDllLoader.h"
#include "gamedb/ScenarioEvent.h"
#include "kernel/FileHelpers.h"
#include "kernel/PlayerNotice.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "platform/fs.h"
#include "multiplayer/MissionRecorder.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"
#include "tables/TablesManager.h"
#include "visuals/GraphicRepRegistry.h"
#include "visuals/ModelRegistry.h"

namespace {
// Progress after each load step; step 4 reports 10 + 65 / (n + 1) while n models remain.
constexpr int kProgressAfterStep[MissionLoader::kLoadStepCount + 1] = {0,  5,  5,  10, 75, 75, 75, 77, 81,
                                                                       83, 84, 90, 92, 94, 96, 98, 100};
}  // namespace

// Runs one load step and returns the progress, so the caller repeats the call with the same id
// until it gets 100. A different id throws away whatever is loaded or half loaded and starts again
// at step 1. Step 4 can take many calls, because it sets the counter back while models remain.
int MissionLoader::loadMission(int missionId, const std::string& side) {
    // Has to come before the step counter moves: the unload sets _loadStep to 0 and _missionId to
    // -1, so the increment below lands on step 1.
    if (missionId != _missionId) unloadAborted();
    if (!_tables) openDatabases();
    // Raised before the step runs, so that an unload between two calls knows there may be
    // half-built objects to delete.
    _loadInProgress = true;
    missionUnloaded = false;
    ++_loadStep;
    // The id and side are stored on the first step only. A different side passed on a later call
    // has no effect; readMissionSide uses the stored one in step 15.
    if (_loadStep == 1) {
        _missionId = missionId;
        _loadArgument = side;
    }
    if (_loadStep >= 1 && _loadStep <= kLoadStepCount) runLoadStep(_loadStep);
    return _progress;
}

// Performs one numbered step and records its progress from the table, except in step 4, which
// computes its own. The steps build on each other, so a new one has to go after whatever it looks
// up, and the progress table needs an entry for it.
void MissionLoader::runLoadStep(int step) {
    int progress = kProgressAfterStep[step];
    switch (step) {
    case 1:
        if (theSimGameEventHandler && theSimGameEventHandler->missionRecorder())
            theSimGameEventHandler->missionRecorder()->onMissionLoad();
        _scenarioManager.setPlayerAircraft("");
        if (_tables) _tables->releaseTables(false);
        readMission(_missionId);
        releaseDownloadThreads();
        _resourceManager.load(_campaignName, false);
        _resourceManager.allocateFormationMembers();
        if (_missionLibraryEnabled) loadMissionLibrary();
        break;
    case 2:
        // Without its terrain the mission still flies, over the flat fallback ground.
        if (theCLTgenAPI && !theCLTgenAPI->openTerrain(_terrainName) && theCLTgenAPI->objectsLayerUp())
            playerNotice("the terrain \"" + _terrainName + "\" could not be opened (see error.c); flying over flat ground");
        // Every representation is marked unused first and this mission's are read next, so that
        // step 3 can unload what the mission does not need and keep what it shares with the one
        // before.
        if (theModelRegistry) theModelRegistry->graphicReps().markAllUnused();
        readGraphicReps();
        break;
    case 3:
        registerEntityGraphicReps();
        if (theModelRegistry) theModelRegistry->graphicReps().unloadUnused();
        break;
    case 4: {
        const int remaining = theModelRegistry ? theModelRegistry->graphicReps().loadNext() : 0;
        // Undoes the increment made by loadMission, so the next call comes back to step 4 for the
        // next model.
        if (remaining > 0) --_loadStep;
        // Integer division: with 4 models left the progress is 65 / 5 + 10 = 23, with 1 left it is
        // 42, and with none left it is 75, the value the table holds for this step.
        progress = 65 / (remaining + 1) + 10;
        break;
    }
    case 5:
        readBaseObjects();
        break;
    case 6:
        readColorEnum();
        readWeaponExtensions();
        break;
    case 7:
        // Script commands look up paths, and the messages of step 8, by name while they are being
        // built, so both have to be read before any script is loaded.
        readPaths();
        break;
    case 8:
        readMessages();
        break;
    case 9:
        readActions();
        break;
    case 10:
        readBrains();
        break;
    case 11:
        // The entities have to exist before step 15, which looks up the player's aircraft by name
        // in the entity registry.
        readMissionEntities();
        break;
    case 12:
        readFormations();
        break;
    case 13:
        readReactionEvents();
        break;
    case 14:
        if (_debrief) _debrief->beginMission();
        break;
    case 15:
        readMissionSide();
        break;
    case 16:
        markMissionStarted();
        // The next load begins at step 1 again, while _progress still ends at 100 because it is
        // written after the switch.
        _loadStep = 0;
        if (_missionLibraryEnabled && _missionLibrary) {
            _missionLibrary->attachGlobalCharacter();
            _missionLibrary->startGlobalCharacter();
        }
        TablesManager::setMissionAdminDirty(true);
        SimGlobals::instance().renderViews().resetFrameState();
        // The flight opens from black.
        SimGlobals::instance().renderViews().startFadeIn();
        break;
    default:
        break;
    }
    _progress = progress;
}

// Picks the library by mission name, or the shared name QME for user-created missions. Each
// failure is logged and the load goes on, since the library is optional.
void MissionLoader::loadMissionLibrary() {
    // The library's name comes from mission data: only a plain name of a library in the
    // missions' library folder is loaded.
    const std::string name = _scenarioManager.isUserCreatedMission() ? std::string("QME") : _missionName;
    // A name that safeComponent would change is refused outright, not loaded under its changed
    // form.
    if (name.empty() || safeComponent(name) != name) {
        missionLog("mission name \"" + _missionName + "\" names no library file; the mission runs without one");
        return;
    }
    const std::string path = "Resource\\Missions\\Dlls\\" + name + ".dll";
    // With the libraries asked for, a missing one means a mission without its AI: say so.
    if (!plat::fs::exists("Resource\\Missions\\Dlls\\" + name + ".so")) {
        missionLog("mission library " + path + " not found; the mission runs without one");
        return;
    }
    if (!_missionLibrary->load(path))
        missionLog("mission library " + path + " not loaded (the reason is the line before); the mission runs without one");
}

// Starts a load in which the chosen aircraft replaces a placeholder. It discards any load under
// way and runs only step 1, so the remaining steps have to come from loadMission with the same id;
// calling this method again would start over.
int MissionLoader::loadMissionWithAircraft(int missionId, const std::string& aircraft, const std::string& side) {
    unloadAborted();
    const int progress = loadMission(missionId, side);
    if (!_tables) return progress;
    const int32_t entity = _tables->findTable("Entity");
    // The tables are filled by step 1 and the entities are read from them in step 11, so the rows
    // have to be changed in between. Only rows whose BaseObjectPtr is Changeable1 are touched.
    const int32_t view = _tables->findRecordStringByName(entity, "BaseObjectPtr", "Changeable1");
    MissionTableReader rows(_tables.get(), view, "Entity");
    // The aircraft name goes into both columns, so the loadout has to carry the same name as the
    // aircraft.
    const int32_t base = rows.column("BaseObjectPtr"), loadout = rows.column("LoadoutPtr");
    for (int32_t i = 0; i < rows.count(); ++i) {
        _tables->setString(view, base, i, aircraft);
        _tables->setString(view, loadout, i, aircraft);
    }
    if (view >= 0) _tables->closeHandle(view);
    return progress;
}

void MissionLoader::unloadAborted() {
    // Aborted, the mission records no results; its characters still end like any other's.
    _unloadingAborted = true;
    unloadMission();
    _unloadingAborted = false;
}

// Tears down a finished or a partial load and resets the step state so that the next loadMission
// begins at step 1. Calling it with nothing loaded is expected: loadMission does so on its way to
// a new mission.
void MissionLoader::unloadMission() {
    if (_tables) TablesManager::setMissionAdminDirty(false);
    // Guards against ending the same characters and debrief twice. The characters are ended here,
    // while their entities, brains and library still exist, because all of these go further down.
    if (!missionUnloaded) {
        for (auto& [id, entity] : _missionEntities)
            if (entity && entity->brain() && entity->brain()->getCharacter()) entity->brain()->getCharacter()->end();
        if (_missionLibrary) _missionLibrary->endGlobalCharacter();
        if (_debrief && !_unloadingAborted) _debrief->finishMission();
    }
    // Only a mission that reached its last step settles its resources; a load dropped part way
    // leaves them unsettled.
    if (_missionLoaded) _resourceManager.settleMission();
    if (_loadouts) _loadouts->reset();
    // This drops only the map. The entities themselves are deleted later by deleteAllEntities,
    // which walks the registry and does not need it.
    _missionEntities.clear();
    _recentEvents.clear();
    clearBaseObjects();
    clearWeaponExtensions();
    clearCockpitSharedData();
    delete theFormationsManager;
    theFormationsManager = nullptr;
    if (theTowersManager) theTowersManager->reset();
    if (theFlightController) theFlightController->deactivate();
    CraterManager::destroyInstance();
    EjectionManager::destroyInstance();
    if (theCollisionManager) theCollisionManager->clear();
    _graphicReps.clear();
    if (_missionLibrary) _missionLibrary->unload();
    // A load discarded part way has built objects too; they go the same way.
    if (_missionLoaded || _loadInProgress) clearMissionObjects();
    if (_tables) _tables->releaseTables(false);
    missionUnloaded = true;
    // Both flags are tested just above to decide whether objects need deleting, so they can be
    // lowered only now.
    _loadInProgress = false;
    _missionLoaded = false;
    _missionId = -1;
    _loadStep = 0;
    _progress = 0;
}

void MissionLoader::clearMissionObjects() {
    deleteAllEntities();
    clearMissionMessages();
    clearBrains();
    clearActions();
    clearScenarioEvents();
    _missionEntities.clear();
    _recentEvents.clear();
    clearPaths();
    _colors.clear();
    _entityRows.clear();
    playerEntity = nullptr;
    playerCockpit = nullptr;
    _missionLoaded = false;
}

// Deletes each registered entity exactly once, even though deleting one may delete others.
void MissionLoader::deleteAllEntities() {
    // Works on a copy, because the removals below and the entities' own destructors change the
    // registry during the loop.
    std::vector<std::pair<EntityId, CEntity*>> all(EntityRegistry::instance().begin(), EntityRegistry::instance().end());
    for (auto& [id, entity] : all) {
        // An entity deletes what it owns (a launcher its weapons): those are gone already.
        if (EntityRegistry::findById(id) != entity) continue;
        EntityRegistry::remove(id, entity);
        delete entity;
    }
    playerEntity = nullptr;
    playerCockpit = nullptr;
}

void MissionLoader::clearMissionMessages() { _missionMessages.clear(); }

// The map owns its events through raw pointers, so they are deleted before it is emptied, and a
// second call finds nothing left to delete. Paths, actions and weapon extensions below follow the
// same rule.
void MissionLoader::clearScenarioEvents() {
    for (auto& [id, event] : _scenarioEvents) delete event;
    _scenarioEvents.clear();
}

void MissionLoader::clearPaths() {
    for (auto& [name, path] : _paths) delete path;
    _paths.clear();
}

void MissionLoader::clearActions() {
    for (auto& [name, action] : _actions) delete action;
    _actions.clear();
}

void MissionLoader::clearBaseObjects() { _baseObjects.clear(); }

void MissionLoader::clearWeaponExtensions() {
    for (auto& [name, weapon] : _weaponExtensions) delete weapon;
    _weaponExtensions.clear();
}
