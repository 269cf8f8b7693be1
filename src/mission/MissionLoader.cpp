// MissionLoader: the mission context (construction, lookups, pilot, messages, scenario events).
#include "mission/MissionLoader.h"

#include <cstdio>

#include "CEntity/CEntity.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/WeaponStation.h"
#include "MMotion/Path.h"
#include "MStatus/MStatus.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessage.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/MissionStatistics.h"
#include "debrief/PilotCareerStats.h"
#include "gamedb/CampaignManager.h"
#include "gamedb/EnumRegistry.h"
#include "gamedb/MissionDllLoader.h"
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioEvent.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/FileHelpers.h"
#include "kernel/FileStamp.h"
#include "kernel/PlayerNotice.h"
#include "kernel/SimSettings.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionTableReader.h"
#include "mission/QuickMissionGenerator.h"
#include "SimUnit/MultiplayerSession.h"
#include "multiplayer/NetMessageRouter.h"
#include "multiplayer/ScenarioEventMessage.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "radio/PhraseKeywordRegistry.h"
#include "tables/TablesManager.h"
#include "visuals/GraphicRepRegistry.h"
#include "visuals/ModelRegistry.h"

MissionLoader* theMissionLoader = nullptr;

namespace {
MissionContext* currentMissionLoader() { return theMissionLoader; }
// The floors below the loader reach the running mission through SimUnit/MissionContext.h; linking
// this library in tells them where it is.
[[maybe_unused]] const bool missionContextRegistered = (registerMissionContext(&currentMissionLoader), true);
}  // namespace
bool missionUnloaded = false;

bool MissionLoader::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return plat::crt::stricmp(a.c_str(), b.c_str()) < 0;
}

bool MissionLoader::NoCaseLess::equal(const std::string& a, const std::string& b) {
    return a.size() == b.size() && plat::crt::stricmp(a.c_str(), b.c_str()) == 0;
}

MissionLoader::MissionLoader() {
    _loadouts = std::make_unique<LoadoutManager>(this);
    _keywordDictionary = buildEnumRegistry();
    _campaignManager = new CampaignManager;
    _pilotManager = new PilotManager;
    _careerRecorder = new PilotCareerStats;
    setCockpitSharedData(&cockpitStaticRecord());
    _missionLoaded = _loadInProgress = _databasesOpened = false;
    missionUnloaded = false;
    if (theModelRegistry) theModelRegistry->loadDefaults();
    _missionLibraryEnabled = readSimSettingBool("Debug", "IsValidWithoutDll", true, 0);
}

MissionLoader::~MissionLoader() {
    if (theModelRegistry) theModelRegistry->clearModels();
    _quickMissionGenerator.reset();
    _tables.reset();
    unloadMission();
    delete _missionStatistics;
    delete _messageLog;
    delete _debrief;
    delete _careerRecorder;
    delete _missionLibrary;
    delete _keywordDictionary;
    delete _campaignManager;
    delete _pilotManager;
    if (theMissionLoader == this) theMissionLoader = nullptr;
}

QuickMissionGenerator* MissionLoader::quickMissionGenerator() {
    if (!_quickMissionGenerator) _quickMissionGenerator = std::make_unique<QuickMissionGenerator>(this);
    return _quickMissionGenerator.get();
}

MissionDllCharacter* MissionLoader::globalCharacter() const {
    return _missionLibrary ? _missionLibrary->globalCharacter() : nullptr;
}

MissionDllCharacter* MissionLoader::characterByName(const std::string& name) const {
    return _missionLibrary ? _missionLibrary->getCharacter(name) : nullptr;
}

bool MissionLoader::entityBrainName(const std::string& entity, std::string& brain) const {
    MissionTableSelection rows(tables(), "Entity", "Name", entity);
    if (rows.rows.count() <= 0) return false;
    brain = rows.rows.text(0, "BrainPtr");
    return true;
}

int MissionLoader::colorByName(const std::string& name) { return _colors[name]; }

BrainRuleList* MissionLoader::brainRulesByName(const std::string& name) const {
    auto it = _brainRules.find(name);
    return it == _brainRules.end() ? nullptr : it->second;
}

Path* MissionLoader::findPath(const std::string& name) const {
    auto it = _paths.find(name);
    return it == _paths.end() ? nullptr : it->second;
}

void MissionLoader::addRecentEvent(int kind, const CEntity* entity, double time) {
    if (!entity || !entity->descriptor()) return;
    while (!_recentEvents.empty() && _recentEvents.front().time > time) _recentEvents.pop_front();
    // One event per entity and kind, its latest: a falling pilot renews his many times a second.
    const EntityId id = entity->descriptor()->id;
    for (auto it = _recentEvents.begin(); it != _recentEvents.end(); ++it)
        if (it->kind == kind && it->entity == id) {
            _recentEvents.erase(it);
            break;
        }
    _recentEvents.push_front(RecentEvent{time, kind, id});
    if (_recentEvents.size() > kMaxRecentEvents) _recentEvents.pop_back();
}

std::string MissionLoader::missionsDirectory() {
    const std::string cwd = plat::sys::workingDir();
    const std::string value = readSimSettingString("Scenario", "MissionsDirectory", "missions", 0);
    if (value.find(':') != std::string::npos) _missionsDirectory = value + "\\";
    else _missionsDirectory = cwd + "\\" + value + "\\";
    return _missionsDirectory;
}

void MissionLoader::readStartMissionSetting(int& missionId) {
    missionId = readSimSettingInt("Scenario", "MISSION", missionId, 0);
}

uint64_t MissionLoader::s_pilotLoads = 0;

bool MissionLoader::loadPilot(const std::string& name) {
    // The name becomes a file name: it must be one plain component of the Pilots folder.
    if (name.empty() || safeComponent(name) != name) {
        missionLog("pilot name \"" + name + "\" is not a plain file name; pilot not loaded");
        return false;
    }
    const std::string cwd = plat::sys::workingDir();
    const std::string path = cwd + "\\Pilots\\" + name + ".ini";
    const std::string master = cwd + "\\Pilots\\Master\\Player.ini";
    _pilotIniPath = path;
    const bool existed = fileExists(path);
    if (!existed) {
        // The whole master is copied (through a temporary file), whatever its size.
        if (!copyFile(master, path))
            missionLog("pilot file " + path + " could not be created from Pilots\\Master\\Player.ini");
    }
    if (!verifyStamp(path)) {
        const bool goOn = readSimSettingInt("Debug", "CheckVersion", 1, 0) == 0;
        std::string detail;
        if (existed && FileStamp(StampKey::builtIn()).verifyStamp(path)) {
            // The file is whole: the stamp values of the settings are what differ.
            playerNotice("the pilot file " + path + " is intact, but the [Stamp] values of sim.ibx do not match its "
                         "stamp; mend or remove the [Stamp] section of sim.ibx");
            detail = "The file is intact: the [Stamp] values of sim.ibx do not match it.";
        } else if (existed) {
            // Whatever the pilot does next rewrites the file: the damaged one is kept for him.
            const std::string bad = path + ".bad";
            const bool kept = copyFile(path, bad);
            std::string said = "the pilot file " + path + " is damaged (its stamp does not match its content)";
            if (kept) said += "; it is kept as Pilots\\" + name + ".ini.bad";
            playerNotice(said);
            detail = kept ? "It is kept as Pilots\\" + name + ".ini.bad." : std::string();
        }
        SimGlobals::instance().shellNotifier().notify(28, detail.empty() ? nullptr : &detail);
        // The box ends the program: the damaged pilot is not loaded, and nothing is saved into him.
        // Without the check ([Debug] CheckVersion=0) he is read as he is, the copy kept beside.
        if (existed && !goOn) return false;
    }
    _pilotName = name;
    ++s_pilotLoads;
    return true;
}

void MissionLoader::missionMessageSoundFile(std::string& out, int messageId) const {
    auto it = _missionMessages.find(messageId);
    out = (it == _missionMessages.end() ? std::string() : it->second.soundFile) + ".wav";
}

void MissionLoader::playMissionMessage(int messageId, int argument) {
    if (messageId == -1) return;
    auto it = _missionMessages.find(messageId);
    if (it == _missionMessages.end()) return;
    if (playerCockpit) playerCockpit->displayTextMessage(it->second.text.c_str(), 0, 0, 0);
    // The sound file's name comes from the mission: it must stay inside the sound folder.
    const std::string file = resolveUnder(_soundDirectory, it->second.soundFile);
    if (file.empty()) {
        if (!it->second.soundFile.empty())
            missionLog("message " + std::to_string(messageId) + " sound \"" + it->second.soundFile +
                       "\" lies outside the sound folder; not played");
        return;
    }
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->playFile(file, 0, argument);
}

void MissionLoader::raiseScenarioEvent(int scenarioEventId, bool fromNetwork) {
    if (globalCharacter()) return;
    if (scenarioEventId == -1) return;
    auto it = _scenarioEvents.find(scenarioEventId);
    if (it == _scenarioEvents.end()) return;
    handleScenarioEvent(it->second);
    if (isMultiplayerSession() && !fromNetwork && theNetMessageRouter)
        theNetMessageRouter->send(new ScenarioEventMessage(scenarioEventId), 0, 0);
}

std::string MissionLoader::programFolder() { return programFolderFile(""); }

void MissionLoader::resetMissionState() {
    if (!playerEntity) {
        for (auto& [id, entity] : EntityRegistry::instance())
            if (id.objectType == 28) {
                playerEntity = entity;
                break;
            }
    }
    if (!playerEntity) return;
    playerEntityId = playerEntity->descriptor() ? playerEntity->descriptor()->id : nullEntityId;
    playerCockpit = playerEntity->cockpit();
    // The player's aircraft collides with the aircraft and the ground it meets.
    if (playerEntity->collision()) playerEntity->collision()->registerEntity(1);
}

void MissionLoader::onMissionStart() {
    reviveMissionEntities();
    setMusicState(0);
}

void MissionLoader::reviveMissionEntities() {
    for (auto& [id, entity] : _missionEntities)
        if (entity && entity->status()) entity->status()->revive(false, zeroPose());
}

void MissionLoader::setMusicState(int state) {
    // The speech manager's music operations are empty: the state is only recorded.
    _musicState = state;
}

bool MissionLoader::acceptsSide(const CEntity* entity) const {
    // Blue (side 1) is the side the single-player missions score for.
    return entity && entity->descriptor() && entity->descriptor()->side == 1;
}

void MissionLoader::applyPlayerLoadout(CEntity*) {}

void MissionLoader::applyPlannedLoadouts() {
    if (_loadouts && _loadouts->hasChanges()) _loadouts->applyAll();
}

void MissionLoader::postMissionMessage(MissionMessage* message) {
    if (_messageLog)
        _messageLog->post(message);
    else
        delete message;
}

void MissionLoader::reloadPlayerLoadout() {
    CEntity* aircraft = playerEntity;
    MCockpit* cockpit = aircraft ? aircraft->cockpit() : nullptr;
    if (!cockpit) return;
    // Every station full again with what the mission loaded onto it. One that still holds all
    // of it keeps its weapons: a recording names them by the numbers they got when the mission
    // loaded, and loading them again would number them on, so that no fire, launch or kill of
    // the player's weapons found them in the replay.
    bool loaded = false;
    for (int s = 0; s < kMissionStationCount; ++s) {
        const StationRecord record = cockpit->loadedStation(s);
        if (record.quantity <= 0) continue;
        const WeaponStation* held = cockpit->getSms()->storesList().station(s);
        if (held && !held->lastReleased() && held->count() == held->loadedCount() && held->record().objectType == record.objectType &&
            held->record().subType == record.subType && held->record().quantity == record.quantity)
            continue;
        cockpit->loadStation(record, s);
        loaded = true;
    }
    if (!loaded) return;
    cockpit->getSms()->computeStoresLoad();
    LoadoutManager::sendStoresToMotion(aircraft);
}

void MissionLoader::selectLoadoutFormation(int number) {
    _loadoutFormation = number;
    if (_loadouts) _loadouts->selectFlight(number);
}

int weaponObjectTypeForCode(unsigned code) {
    switch (code) {
    case 500: case 510: case 520: return 22;
    case 540: case 550: case 560: case 565: return 23;
    case 570: case 580: case 590: case 600: case 610: case 620: case 630: case 635: return 24;
    case 640: case 650: case 655: return 25;
    case 660: case 670: case 680: case 690: case 700: return 26;
    default: return 0;
    }
}

void MissionLoader::registerMissionEntity(CEntity* entity) {
    if (entity && entity->descriptor()) _missionEntities[entity->descriptor()->id] = entity;
}
