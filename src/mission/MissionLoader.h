#pragma once
// The mission context that the whole program reads (table set, message log, debrief, pilot,
// scenario manager, campaign objects, keyword dictionary, mission library), and the loader
// that turns one mission of the tables database into entities, one step per call.
// Split by topic: MissionLoader.cpp (context), MissionLoaderLoad.cpp (steps and unload),
// MissionLoaderDatabases.cpp (databases and the mission read), MissionLoaderCatalogues.cpp
// (models, base objects, weapons, paths), MissionLoaderSide.cpp (side, weather, start).
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CEntity/EntityId.h"
#include "SimUnit/MissionContext.h"
#include "gamedb/CampaignResourceManager.h"
#include "gamedb/ScenarioManager.h"
#include "platform/fs.h"
#include "platform/ini.h"

class BAction;
class BrainActionList;
class BrainRuleList;
class CEntity;
class CampaignManager;
class DataStream;
struct EntityDescription;
class EnumRegistry;
class LoadoutManager;
class MCockpit;
class MissionDebrief;
class MissionDllCharacter;
class MissionDllLoader;
class MissionMessageLog;
class MissionStatistics;
class Path;
class PilotCareerStats;
class PilotManager;
class QuickMissionGenerator;
class RuleOperator;
class RuleValue;
class ScenarioEvent;
class ScriptCommand;
class TablesManager;

class MissionLoader : public MissionContext {
public:
    static constexpr int kLoadStepCount = 16;
    static constexpr double kNoon = 43200.0;
    static constexpr int kDefaultModelId = 30002;

    // A base object of the mission's "BaseObject" table: what an object type is, how it looks,
    // how tough and visible it is; kept for the entities built from that type.
    struct BaseObjectDescription {
        BaseObjectDescription() = default;
        BaseObjectDescription(int32_t number, int32_t type, int32_t subType, int32_t normalRep, int32_t secondRep,
                              int32_t destroyedRep, int32_t fuelAmount, float vulnerabilityValue, float armor,
                              int32_t isCollidable, int32_t isVisible, float cubeLength, int32_t personnelCount,
                              int32_t rcs, std::string display, std::string dust)
            : recordIndex(number), objectType(type), objectSubType(subType), normalGraphicRep(normalRep),
              secondGraphicRep(secondRep), destroyedGraphicRep(destroyedRep), fuel(fuelAmount),
              vulnerability(vulnerabilityValue), armorFactor(armor), collidable(isCollidable), visible(isVisible),
              boundingCubeLength(cubeLength), personnel(personnelCount), rcsValue_(rcs),
              displayName_(std::move(display)), dustLevel_(std::move(dust)) {}
        int32_t rcsValue() const { return rcsValue_; }
        std::string displayName() const { return displayName_; }
        std::string dustLevel() const { return dustLevel_; }  // its keyword text

        int32_t recordIndex = 0;
        int32_t objectType = 0;
        int32_t objectSubType = 0;
        int32_t normalGraphicRep = kDefaultModelId;
        int32_t secondGraphicRep = kDefaultModelId;
        int32_t destroyedGraphicRep = kDefaultModelId;
        int32_t one = 1;
        int32_t minusOne = -1;
        int32_t fuel = 0;
        float vulnerability = 0.0f;
        float armorFactor = 0.0f;
        int32_t collidable = 0;
        int32_t visible = 0;
        float boundingCubeLength = 0.0f;
        int32_t personnel = 0;

    private:
        int32_t rcsValue_ = 0;
        std::string displayName_;
        std::string dustLevel_;
    };
    using BaseObjectRecord = BaseObjectDescription;
    // A weapon of the mission's "WeaponExt" table.
    struct WeaponExtension {
        int32_t recordIndex = 0;
        std::string name;
        int32_t subType = 0;
        float pressure = 0.0f;
        float radius = 0.0f;
        float weight = 0.0f;
        int32_t drag = 0;
        float penetrationFactor = 0.0f;
        float maxRange = 0.0f;
        int32_t graphicRep = kDefaultModelId;
    };
    struct MessageRecord {
        std::string name;
        int32_t id = -1;
        std::string soundFile;  // the "AudioFileName"
        std::string text;
    };
    // A brain action of the "Action" table.
    struct ActionDefinition {
        int32_t row = 0;
        int32_t type = 0;
        int32_t weaponCategory = 0;
        int32_t rippleSize = 0;
        int32_t rippleSpace = 0;
        int32_t fireIntervals = 0;
    };
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
        static bool equal(const std::string& a, const std::string& b);
    };

    MissionLoader();
    virtual ~MissionLoader();
    MissionLoader(const MissionLoader&) = delete;
    MissionLoader& operator=(const MissionLoader&) = delete;

    // --- Load driver ---
    // Runs one load step and returns the progress 0 to 100; another mission id discards the
    // current mission first.
    int loadMission(int missionId, const std::string& side);
    // Discards, runs the first step and puts the chosen aircraft in place of "Changeable1".
    int loadMissionWithAircraft(int missionId, const std::string& aircraft, const std::string& side);
    // A mission file loaded in place of the mission list's file of the id (a mission received
    // from the host or taken out of a recording, which the list does not hold); empty: the
    // list's file. Kept until set again, so that a reload flies the same file.
    void setMissionFileOverride(const std::string& fileName) { _missionFileOverride = fileName; }
    const std::string& missionFileOverride() const { return _missionFileOverride; }
    void unloadAborted();
    void unloadMission();
    void clearMissionObjects();
    void deleteAllEntities();
    void clearMissionMessages();
    void clearScenarioEvents();
    void clearPaths();
    void clearBrains();
    void clearActions();
    void clearBaseObjects();
    void clearWeaponExtensions();

    // --- Databases and the mission read ---
    void openDatabases();
    void loadStandardTables(bool excludeListed);
    // A table of the tables list's [StandardLoad] section and the fields it is read with.
    struct ListedTable {
        std::string name;
        std::vector<std::string> fields;
    };
    void loadStandardTable(const ListedTable& table, bool excludeListed);
    void loadDataFile(const std::string& fileName);
    bool loadGroupFromFile(const std::string& fileName, const std::string& group);
    void releaseGroup(const std::string& group);
    void readMission(int missionId);
    void readStartMissionSetting(int& missionId);

    // --- Catalogues ---
    void readGraphicReps();
    void registerEntityGraphicReps();
    void registerGraphicRepByName(const std::string& name);
    void registerGraphicRep(const std::string& name, const std::string& file, float sizeFactor);
    void readBaseObjects();
    void readBaseObject(int32_t table, int32_t record);
    void readColorEnum();
    void readWeaponExtensions();
    void readWeaponExtension(int32_t table, int32_t record);
    void readPaths();
    void readPath(const std::string& name);
    int32_t findRecordIndex(const std::string& table, const std::string& column, const std::string& value);
    int32_t findRecordIndexInTable(int32_t table, int32_t column, const std::string& value);
    std::string shortNameOf(const std::string& name);
    void applyPlaneExtension(CEntity* entity, const std::string& planeName);
    // The registry id of a graphic representation name; the default model when unknown.
    int32_t graphicRepId(const std::string& name) const;

    // --- Messages, actions, entities, formations, reaction events, equipment ---
    void readMessages();
    MessageRecord findMessage(const std::string& name) const;
    void readActions();
    // --- Brains and rules (step 10) ---
    void readBrains();
    // Reads the rules of a brain into list unless the brain is known already (also while it is
    // being read, which ends a cycle of brain switches).
    void loadBrain(BrainRuleList* list, const std::string& brainName);
    RuleOperator* loadRuleCondition(const std::string& brainName, const std::string& ruleName);
    RuleOperator* makeCondition(int conditionCode, int operatorCode, const std::string& param1);
    RuleOperator* makeComparison(int operatorCode, RuleValue* left, RuleValue* right);
    BrainActionList* loadRuleActions(const std::string& brainName, const std::string& ruleName);
    BAction* makeBrainAction(const std::string& actionName, const std::string& brainName);
    // The rule list made for an Entity row by the brain step; null when none.
    BrainRuleList* brainOfRow(int32_t row) const;
    const std::map<std::string, BrainRuleList*, NoCaseLess>& brainRules() const { return _brainRules; }

    // --- Entity scripts (with each entity) ---
    void loadMotionScript(CEntity* entity);
    void loadTriggerScript(CEntity* entity);
    // The command of a motion (trigger) keyword code from the row's five parameter texts; null
    // for a code that makes none.
    ScriptCommand* makeMotionCommand(int code, const std::vector<std::string>& params, double delay, int entryNumber,
                                     int nextEntry);
    ScriptCommand* makeTriggerCommand(int code, const std::vector<std::string>& params, double delay, int entryNumber,
                                      int nextEntry);

    void readMissionEntities();
    CEntity* createEntity(const EntityDescription& description);
    EntityId entityIdByName(const std::string& name);
    CEntity* newEntityOfKind(const EntityId& id, bool armed, DataStream& init, const BaseObjectRecord& base,
                             const std::string& baseObjectName);
    void setEntityRepresentations(CEntity* entity, const BaseObjectRecord& base);
    void applyEntityLoadout(CEntity* entity, const BaseObjectRecord& base);
    void setEntityCollision(CEntity* entity, const BaseObjectRecord& base);
    void readFormations();
    void loadFormation(int number, const std::string& name, const std::string& pathName, bool controllable, int colour);
    void readReactionEvents();
    ScenarioEvent* makeReactionEvent(int32_t row, int32_t maxExecutions, const std::string& name,
                                     const std::string& msgName, const std::string& debriefName);
    // Tests fix the entity step's draws; -1 seeds from the clock.
    void setEntitySeed(int64_t seed) { _entitySeed = seed; }
    const std::map<std::string, ActionDefinition*, NoCaseLess>& actions() const { return _actions; }

    // --- Side, weather, revival and start ---
    void readMissionSide();
    void markMissionStarted();

    // --- Context ---
    TablesManager* tables() const { return _tables.get(); }
    MissionMessageLog* messageLog() const { return _messageLog; }
    MissionDebrief* debriefManager() const { return _debrief; }
    PilotCareerStats* careerRecorder() const { return _careerRecorder; }
    MissionStatistics* missionStatistics() const { return _missionStatistics; }
    MissionDllLoader* missionLibrary() const { return _missionLibrary; }
    std::string pilotIniPath() const { return _pilotIniPath; }
    std::string pilotName() const { return _pilotName; }
    // Counts every pilot file loaded in this process: whatever was remembered of one pilot's
    // career belongs to one load (a name may be loaded again from another folder).
    static uint64_t pilotLoads() { return s_pilotLoads; }
    CampaignManager* campaignManager() const { return _campaignManager; }
    PilotManager* pilotManager() const { return _pilotManager; }
    CampaignResourceManager& resourceManager() { return _resourceManager; }
    // Set once a campaign resource came from the host (the loadout messages' rule reads it).
    void setResourcesReceived(bool on) { _resourcesReceived = on; }
    bool resourcesReceived() const { return _resourcesReceived; }
    ScenarioManager& scenarioManager() { return _scenarioManager; }
    // The quick mission generator, made on the first call and deleted with the context.
    QuickMissionGenerator* quickMissionGenerator();
    // The flights' loadouts being planned; the unload forgets them.
    LoadoutManager& loadoutManager() { return *_loadouts; }
    EnumRegistry* keywordDictionary() const { return _keywordDictionary; }
    std::string soundDirectory() const { return _soundDirectory; }
    std::string campaignName() const { return _campaignName; }
    std::string terrainName() const { return _terrainName; }
    MissionDllCharacter* globalCharacter() const;
    MissionDllCharacter* characterByName(const std::string& name) const;
    bool isUserCreatedMission() const { return _scenarioManager.isUserCreatedMission(); }
    bool entityBrainName(const std::string& entity, std::string& brain) const;
    int colorByName(const std::string& name);
    // The rule list of a brain name; null when absent. Filled by the brain step.
    BrainRuleList* brainRulesByName(const std::string& name) const;
    // Selects or creates the pilot's file; false (logged) for a name that is no plain file name.
    bool loadPilot(const std::string& name);
    std::string missionsDirectory();
    void playMissionMessage(int messageId, int argument);
    void missionMessageSoundFile(std::string& out, int messageId) const;
    // Runs the scenario event of that id when the mission has one; fromNetwork: it came from
    // another player and is not sent on.
    virtual void raiseScenarioEvent(int scenarioEventId, bool fromNetwork);
    // The player's aircraft (object type 28) found in the registry when not known yet, and kept
    // with its descriptor and cockpit for the simulation.
    void resetMissionState();
    // The running program's folder, ending with its separator: paths beside the program start here.
    static std::string programFolder();
    // Game event 126: every mission entity revived, music state 0.
    void onMissionStart();
    void reviveMissionEntities();
    void setMusicState(int state);
    void restartMusic() { setMusicState(_musicState); }
    void* findNamedValue(const std::string&) const { return nullptr; }
    void* findNamedObject(const std::string&) const { return nullptr; }

    const std::map<std::string, BaseObjectRecord, NoCaseLess>& baseObjects() const { return _baseObjects; }
    const std::map<std::string, WeaponExtension*, NoCaseLess>& weaponExtensions() const { return _weaponExtensions; }
    const std::map<std::string, Path*, NoCaseLess>& paths() const { return _paths; }
    const std::map<std::string, int32_t, NoCaseLess>& graphicReps() const { return _graphicReps; }
    const std::map<std::string, int32_t, NoCaseLess>& colors() const { return _colors; }
    const std::map<int32_t, MessageRecord>& missionMessages() const { return _missionMessages; }
    const std::map<int32_t, ScenarioEvent*>& scenarioEvents() const { return _scenarioEvents; }
    const std::unordered_map<EntityId, CEntity*, EntityIdHash>& missionEntities() const { return _missionEntities; }
    Path* findPath(const std::string& name) const;
    // Newest first (the kinds and the record are the mission context's).
    void addRecentEvent(int kind, const CEntity* entity, double time);
    const std::deque<RecentEvent>& recentEvents() const { return _recentEvents; }
    static constexpr size_t kMaxRecentEvents = 64;
    // The entity rows by name of the last entity step (first row of a name).
    const std::map<std::string, int32_t, NoCaseLess>& entityRows() const { return _entityRows; }

    double startTimeOfDay() const { return _startTimeOfDay; }
    // The time of day the Mission record gives ("SimTime"), kept for a reload of the mission.
    double missionTimeOfDay() const { return _missionTimeOfDay; }
    void setMissionTimeOfDay(double seconds) { _missionTimeOfDay = seconds; }

    bool loadInProgress() const { return _loadInProgress; }
    bool isMissionReady() const { return _missionLoaded; }
    bool databasesOpened() const { return _databasesOpened; }
    // After the first load step: why the mission's tables cannot be flown (a database or the
    // mission file that did not read cleanly, a Mission record, entities or base objects
    // missing); empty when they pass.
    std::string missionTablesProblem() const;
    bool missionLibraryEnabled() const { return _missionLibraryEnabled; }
    void setMissionLibraryEnabled(bool on) { _missionLibraryEnabled = on; }
    int missionId() const { return _missionId; }
    int loadStep() const { return _loadStep; }
    int progress() const { return _progress; }
    int entityCounter() const { return _entityCounter; }
    const std::string& loadArgument() const { return _loadArgument; }
    int musicState() const { return _musicState; }

    // The name of the mission read last; empty before one is read.
    const std::string& missionName() const { return _missionName; }
    void setMissionName(const std::string& name) { _missionName = name; }
    // Non-zero while a quick mission runs; its score counters follow the losses.
    int quickMissionMode() const { return _quickMissionMode; }
    void setQuickMissionMode(int mode) { _quickMissionMode = mode; }
    // The mission's side test: the entity is on the side the mission scores for.
    bool acceptsSide(const CEntity* entity) const;
    // A flag of the mission data: the player's mission goes on after the loss of the aircraft.
    bool keepsPlayerAfterLoss() const { return _keepsPlayerAfterLoss; }
    void setKeepsPlayerAfterLoss(bool on) { _keepsPlayerAfterLoss = on; }
    // The player's chosen stores onto the aircraft the player takes.
    void applyPlayerLoadout(CEntity* aircraft);
    void applyPlannedLoadouts();
    bool keepsMissionMessages() const { return _messageLog != nullptr; }
    void postMissionMessage(MissionMessage* message);
    // The player's aircraft gets back every store the mission loaded onto it (a replay's start).
    void reloadPlayerLoadout();

public:
    // The loadout screens' selection: the formation whose aircraft they show; its loadout
    // becomes the loadout manager's current flight.
    void selectLoadoutFormation(int number);
    int loadoutFormation() const { return _loadoutFormation; }
    // An entity made outside the mission read joins the mission's map (benchmarks, tools); the
    // caller keeps it alive while the mission refers to it.
    void registerMissionEntity(CEntity* entity);

private:
    int _loadoutFormation = -1;

private:
    void runLoadStep(int step);
    void loadScript(CEntity* entity, bool motion);
    void loadMissionLibrary();
    std::string tableListFile() const;
    // The tables list as last read; read again when its file is another or has changed.
    const std::vector<ListedTable>& standardTableList();

    std::string _missionsDirectory;
    std::string _missionFileOverride;
    std::unique_ptr<TablesManager> _tables;
    // Every mission load walks the tables list, which names hundreds of fields and changes only
    // with the installation: kept with the name, size, time and identity of the file read.
    std::vector<ListedTable> _standardList;
    std::string _standardListFile;
    plat::fs::FileInfo _standardListStamp;
    bool _standardListRead = false;
    std::map<std::string, BaseObjectRecord, NoCaseLess> _baseObjects;
    std::map<std::string, WeaponExtension*, NoCaseLess> _weaponExtensions;
    std::map<int32_t, MessageRecord> _missionMessages;
    std::map<std::string, ActionDefinition*, NoCaseLess> _actions;
    // Every rule list made by the brain step (owned), the list of each Entity row, and the list
    // of each brain name (the first one made for it).
    std::vector<BrainRuleList*> _ruleLists;
    std::map<int32_t, BrainRuleList*> _brains;
    std::map<std::string, BrainRuleList*, NoCaseLess> _brainRules;
    // Entity rows by name (first row wins), built by the entity step.
    std::map<std::string, int32_t, NoCaseLess> _entityRows;
    int64_t _entitySeed = -1;
    MissionMessageLog* _messageLog = nullptr;
    MissionDebrief* _debrief = nullptr;
    PilotCareerStats* _careerRecorder = nullptr;
    MissionStatistics* _missionStatistics = nullptr;
    MissionDllLoader* _missionLibrary = nullptr;
    std::map<int32_t, ScenarioEvent*> _scenarioEvents;
    std::map<std::string, Path*, NoCaseLess> _paths;
    std::map<std::string, int32_t, NoCaseLess> _colors;
    std::map<std::string, int32_t, NoCaseLess> _graphicReps;
    std::unordered_map<EntityId, CEntity*, EntityIdHash> _missionEntities;
    std::deque<RecentEvent> _recentEvents;
    double _startTimeOfDay = 0.0;
    double _missionTimeOfDay = kNoon;
    std::string _soundDirectory;
    int _musicState = 0;
    std::string _pilotName;
    static uint64_t s_pilotLoads;
    std::string _pilotIniPath;
    bool _missionLoaded = false;
    bool _loadInProgress = false;
    bool _unloadingAborted = false;  // the unload under way records no debrief results
    bool _databasesOpened = false;
    int _missionId = -1;
    int _loadStep = 0;
    int _entityCounter = 0;
    int _progress = 0;
    std::string _missionName;
    std::string _campaignName;
    std::string _terrainName;
    CampaignResourceManager _resourceManager;
    bool _resourcesReceived = false;
    ScenarioManager _scenarioManager;
    EnumRegistry* _keywordDictionary = nullptr;
    CampaignManager* _campaignManager = nullptr;
    PilotManager* _pilotManager = nullptr;
    std::string _loadArgument;
    bool _missionLibraryEnabled = true;
    int _quickMissionMode = 0;
    bool _keepsPlayerAfterLoss = false;
    std::string _databaseProblem, _missionFileProblem;
    std::unique_ptr<QuickMissionGenerator> _quickMissionGenerator;
    std::unique_ptr<LoadoutManager> _loadouts;
};

extern MissionLoader* theMissionLoader;

// Set by every unload, cleared by every load step: the debrief writes its results only for a
// mission that ended rather than being discarded.
extern bool missionUnloaded;

// The object type of weapons of a subtype code; 0 for a code that is no weapon.
int weaponObjectTypeForCode(unsigned code);
