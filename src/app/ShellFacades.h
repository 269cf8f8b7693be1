#pragma once
// The flat functions through which the front end's screens reach the game core. Each finds its
// target through the mission context, the preferences singleton or a process-wide object and
// forwards; none keeps state of its own. A missing target answers the neutral value (false, 0,
// -1 or an empty out value); exceptions of the game database pass through to the screen.
// Split by target: ShellFacadesGameDb.cpp (missions, campaigns, quick missions, pilots,
// preferences, loadouts) and ShellFacadesSimulation.cpp (simulation, player switch, formations,
// recorder, debrief, career, files, web). The screens' other names for these calls are in
// ShellFacadeAliases.h.
//
// Lists follow one rule: with no array only the count is set; with an array the count is its
// capacity on entry and the number of records on return.
#include <cstdint>
#include <string>

struct AircraftInfo;
struct ControlPrefs;
struct GameplayPrefs;
struct GraphicsPrefs;
struct KeyMapping;
struct MissionListRow;
struct PlaneChoice;
struct QmeObjectInfo;
struct QuickFlight;
struct QuickMissionSettings;
struct ScoreAdjustments;
struct SoundPrefs;
struct SystemProfile;
struct FormationWaypoint;
// Records of the career statistics and the mission debrief; the facades pass them untouched.
#include "debrief/CareerRecords.h"
// Records of the recorder and the formation editor.
struct RecordingEvent;
using RecorderEntry = RecordingEvent;
struct FormationEdit;
struct SwitchCandidate;
struct SwitchFormation;

// The campaign, stock and pilot records of the game database.
#include "gamedb/CampaignManager.h"
#include "gamedb/CampaignResourceManager.h"
#include "gamedb/PilotManager.h"
// The loadout records (the stores configuration of the mission context).
#include "mission/LoadoutManager.h"

// ---------------------------------------------------------------------------------------------
// Game database: missions and selection
// ---------------------------------------------------------------------------------------------
// Keeps only the available rows (at most 200), packed from the start in their order.
bool getMissionList(MissionListRow* rows, int& count, const std::string& category);
// Selects with the chosen aircraft; the multiplayer host then sends the name to everyone.
bool selectMission(const std::string& missionName);
// The last selection stopped at a mission that cannot be flown, after its loading had begun.
bool missionLoadRefused();
bool abortMission();
// The brief file of the player's side of the loaded mission; the first argument is not read.
bool getPlayerSideInfo(const std::string& unused, std::string& briefFile);
// The multiplayer side request, then the scenario manager's side; that result (false).
bool selectPlayerSide(const std::string& entryName, const std::string& sideName);
// In a session the aircraft request and true; else the scenario manager's result.
bool selectPlayerAircraft(const std::string& entryName, const std::string& aircraftName);
bool getMissionAircraftChoices(const std::string& missionName, PlaneChoice* choices, int& count);
bool findMissionFile(std::string& missionName);
bool getSelectedMissionName(std::string& name);
// The host's mission in a session once it arrived, else the selected mission.
bool getActiveMissionName(std::string& name);
bool getCurrentCampaignName(std::string& name);
bool registerMissionFile(const std::string& fileName);
bool removeMission(const std::string& missionName);
bool selectMissionFile(const std::string& fileName);
bool getTerrainList(int& disc);
bool isSupplyMission();
void getSupplyMissionsLeft(const std::string& campaign, int& weaponSupplyLeft, int& aircraftSupplyLeft);
bool needsWeaponSupply(const std::string& campaign);
bool needsAircraftSupply(const std::string& campaign);
std::string getNextWeaponSupplyMission(std::string& missionName, const std::string& campaign);
std::string getNextAircraftSupplyMission(std::string& missionName, const std::string& campaign);
// Blue limit from the mission's Blue planes, Green from its Red; an unknown mission changes
// nothing. True.
bool applyMissionSideLimits(const std::string& missionName);
// `selectMission` with the mission selected now; before any, the latest open single mission.
bool reselectMission();
// The mission's name as its mission-list record gives it; empty when unknown.
std::string lookupMissionEntryName(const std::string& missionName);
// Ends the player's campaign of that mission set.
bool quitCampaign(const std::string& campaign);

// ---------------------------------------------------------------------------------------------
// Campaigns
// ---------------------------------------------------------------------------------------------
// 0 not started, 1 active, 2 failed, 3 completed.
int getCampaignStatus(const std::string& campaign);
bool startCampaign(const std::string& campaign);
int restartCampaign(const std::string& campaign);
bool getCampaignText1(std::string& text);
bool getCampaignText2(std::string& text);
bool getCampaignInfo(const std::string& campaign, CampaignInfo& info);
bool getMissionCampaignName(const std::string& missionName, std::string& campaign);
bool hasMinimumResources(const std::string& missionName);
int listCampaignResources(CampaignResourceEntry* entries, int& count, const std::string& category,
                          const std::string& campaign);

// ---------------------------------------------------------------------------------------------
// Quick missions
// ---------------------------------------------------------------------------------------------
int getQuickMissionSettings(QuickMissionSettings& settings);
int setQuickMissionSettings(const QuickMissionSettings& settings);
int getQuickMissionFormation(QuickFlight& flight);
int setQuickMissionFormation(const QuickFlight& flight);
int addQuickMissionTemplate(const std::string& templateName);
bool removeQuickMissionTemplate(const std::string& templateName);
// The template at index (0 first); 0 when there is none there.
int getQuickMissionTemplate(std::string& templateName, int& index);
int buildQuickMission(const std::string& fileName);
int shellQuickMissionCall(const std::string& missionName);
// randomizeMission(flag, 4).
int generateRandomQuickMission(int flag);
int shellQuickMissionQuery();
int getQuickMissionObjects(QmeObjectInfo* objects, int& count);
bool flyNowMission();

// ---------------------------------------------------------------------------------------------
// Pilots
// ---------------------------------------------------------------------------------------------
bool createPilot(const std::string& name, const std::string& callsign);
bool deletePilot(const std::string& name);
bool getCurrentPilot(PilotInfo& info);
bool updatePilot(const PilotInfo& info);
bool setCurrentPilot(const std::string& name);
bool getPilotList(PilotInfo* pilots, int& count);
bool loginDefaultPilot();

// ---------------------------------------------------------------------------------------------
// Preferences (all true)
// ---------------------------------------------------------------------------------------------
bool executeMappedAction(int action);
bool setSoundPrefs(const SoundPrefs& prefs);
bool setGraphicsPrefs(const GraphicsPrefs& prefs);
bool setControlPrefs(const ControlPrefs& prefs);
bool setGameplayPrefs(const GameplayPrefs& prefs);
bool setKeyMappings(const KeyMapping* mappings, const int& count);
bool getSoundPrefs(SoundPrefs& prefs, int level);
bool getGraphicsPreset(GraphicsPrefs& prefs, int level);
bool getControlPrefs(ControlPrefs& prefs, int level);
bool getGameplayPreset(GameplayPrefs& prefs, int level);
bool getScoreAdjustments(ScoreAdjustments& adjustments);
// The list holds up to 150 mappings.
bool getKeyMappings(KeyMapping* mappings, int& count, int level);
bool savePreferences();

// ---------------------------------------------------------------------------------------------
// Loadouts (the stores configuration, LoadoutManager)
// ---------------------------------------------------------------------------------------------
bool resetStoresConfig();
int getStoresSummary(LoadoutManager::LoadoutSummary& summary);
int listLoadableWeapons(LoadoutManager::WeaponOption* weapons, int& count);
// Count becomes 11; filled and true only with an array of at least 11.
bool getStations(LoadoutManager::WeaponOption* stations, int& count);
bool assignStationWeapon(int station, int quantity, const std::string& weaponName);
int loadMissionLoadout();
bool saveLoadout(const std::string& fileName);
bool loadLoadout(const std::string& fileName);
// The units of the weapon each of the 11 stations carries (same count rule as getStations).
bool listStoresEntries(int32_t* entries, int& count, const std::string& weaponName);
// A chosen flight whose formation is known, and no generated quick mission active.
bool canChangeLoadout();
bool getLoadoutAircraftInfo(LoadoutManager::LoadoutSummary& info);

// ---------------------------------------------------------------------------------------------
// Simulation
// ---------------------------------------------------------------------------------------------
// Game event 128, refused (false) in a multiplayer session.
bool pauseSimulation();
bool resumeSimulation();
// Game event 127, then the game manager's end while in a session.
bool endMission();
int getSimulationState();
double getSimulationTime();
double getRawClockTime();
// Mutes the speech manager's groups 0..3 when leaving scale 1.0 and restores them on return,
// by the scale the clock actually took. True.
bool setTimeScale(float scale);
void showCockpitMessage(const std::string& text);
bool getSystemProfile(SystemProfile& profile);
bool renderDetailFlag();
// One chart point of the sample chart.
struct ChartPoint {
    int32_t x = 0;
    float y = 0.0f;
};
// The five sample points when the array holds 5; count is always 5.
bool getSampleChartPoints(ChartPoint* points, int& count);

// ---------------------------------------------------------------------------------------------
// Player switching and formations
// ---------------------------------------------------------------------------------------------
int switchToSelectedAircraft();
bool viewEntity(uint32_t packedId);
bool querySwitchTarget(std::string& formationName, int& member);
bool getSwitchTargetInfo(std::string& formationName);
bool listSwitchCandidates(AircraftInfo* list, int& count);
bool getSwitchCandidate(AircraftInfo& entry, int formationId, int member);
int listSwitchFormations(std::string* names, int& count);
// The slot of the formation's first member the player may take, or -1. True.
bool selectSwitchFormation(int formationId, int& memberSlot);
bool canSwitchAircraft();
// A waypoint edit of a formation: number, waypoint index, name, speed, position.
bool applyFormationEdit(int formationId, int waypoint, const std::string& name, float speed, float x, float y,
                        float z);
bool findFormationByName(const std::string& name, int& formationId);
bool getFormationLeaderName(int formationId, std::string& name);
bool isFormationManned(int formationId);
bool getFormationMemberInfo(AircraftInfo& info, int formationId, int position);
bool getFormationWaypoints(FormationWaypoint* waypoints, int& count, int formationId);
bool getMapEntities(AircraftInfo* entities, int& count);
bool getPlayerAircraftSlots(AircraftInfo* slots, int& count);

// ---------------------------------------------------------------------------------------------
// Mission recorder
// ---------------------------------------------------------------------------------------------
bool resetRecorder();
bool startPlayback();
bool stopMissionRecorder();
bool startRecording();
bool openRecording(const std::string& missionName, const std::string& fileName);
bool setRecordingFile(const std::string& fileName, bool overwrite);
bool seekPlayback(double& time, bool back);
bool listRecorderEntries(RecorderEntry* entries, int& count);
bool holdPlayback();
bool holdPlaybackView();
bool viewFromAircraft(uint32_t packedId);
bool viewOwnAircraft();
bool viewEntityExternal(uint32_t packedId);
void setRecorderFlag(uint8_t flag);
bool getRecorderSwitch();
double getRecorderTime();
bool isRecorderReady();
bool recorderPlayReverse();
bool recorderStartCameraRecording();
bool recorderStopCameraRecording();
double recordingLength();
bool saveRecordingAs(const std::string& path, int flag);
bool isLastMissionRecorded();
bool isReplayingRecording();

// ---------------------------------------------------------------------------------------------
// Debrief of the loaded mission
// ---------------------------------------------------------------------------------------------
bool isMissionPassed();
bool getCampaignEndMovie(std::string& movie);
bool getDebriefSummary(DebriefSummary& summary);
bool getDebriefEvents(DebriefEventLine* lines, int& count);
bool getDebriefResultList(ResultLine* lines, int& count);
bool getDebriefKillGroups(KillGroup* groups, int& count);
bool getDebriefLossGroups(KillGroup* groups, int& count);
bool getDebriefKillParts(int parts[4]);
bool getDebriefLossParts(int parts[4]);
bool getDebriefControlledObjects(ControlledObject* objects, int& count);
bool getDebriefControlTotals(ControlTotals& totals);
bool getDebriefLossCauses(LossCause* causes, int& count);
bool getDebriefAwards(DebriefAward* awards, int& count);
bool getDebriefPlayerScores(PlayerScore* scores, int& count);

// ---------------------------------------------------------------------------------------------
// Career statistics of the current pilot
// ---------------------------------------------------------------------------------------------
bool careerQuery(std::string& rankIcon);
bool getCareerMedals(AwardEntry* medals, int& count);
bool getCareerPromotions(AwardEntry* promotions, int& count);
bool getCareerMissionResults(MissionResultEntry* results, int& count);
bool getCareerKillsBySubcategory(SubcategoryTally* tallies, int& count);
bool getCareerLossesBySubcategory(SubcategoryTally* tallies, int& count);
bool getCareerDeathCauses(DeathCauseEntry* causes, int& count);
bool getCareerPlayerScoreTotals(ScoreTotals& totals);
bool getCareerEnemyScoreTotals(ScoreTotals& totals);
void getCareerUsageTotals(UsageTotals& totals);
bool getCareerUsageByObject(UsageEntry* entries, int& count);
void getCareerFlightLevelRatios(FlightLevelRatio* ratios, int& count);
bool getCareerWeaponStats(WeaponStatEntry* stats, int& count);
bool getCareerMissionSetStats(MissionSetStats* stats, int& count);
bool getCareerSummary(CareerSummary& summary);

// ---------------------------------------------------------------------------------------------
// Other services
// ---------------------------------------------------------------------------------------------
// Bytes, -1 when the file cannot be opened.
int64_t getFileLengthOf(const std::string& fileName);
// The web page into the local file; false after a connection error.
bool downloadPage(const std::string& address, const std::string& localFile, bool onThread);
