/*
 * Free functions that pass requests for missions, campaigns, quick missions, pilots and loadouts
 * on to the managers reached through theMissionLoader, and preference requests to the
 * PreferencesManager singleton. Small accessors look the loader up again on each call, so no
 * manager pointer is kept between calls. Without a loader the functions fall back to a plain
 * answer, mostly false, 0 or an empty string, though a number of them answer true whatever
 * happened. List functions take the array's capacity in count and give back the number of entries.
 * Mission selection ends in selectMission, which also tells the other players when this machine
 * hosts a multiplayer game.
 */
#include "app/ShellFacades.h"

#include <algorithm>
#include <array>

#include "gamedb/CampaignManager.h"
#include "gamedb/CampaignResourceManager.h"
#include "gamedb/PilotManager.h"
#include "gamedb/PreferencesManager.h"
#include "gamedb/ScenarioManager.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "mission/QuickMissionGenerator.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

// The loader hands out the scenario and loadout managers by reference, so these two exist whenever
// the loader does. The generator and the pilot manager come as pointers and can be null even with
// a loader, which is why callers test the accessor and not theMissionLoader.
ScenarioManager* scenario() { return theMissionLoader ? &theMissionLoader->scenarioManager() : nullptr; }
QuickMissionGenerator* generator() { return theMissionLoader ? theMissionLoader->quickMissionGenerator() : nullptr; }
PilotManager* pilots() { return theMissionLoader ? theMissionLoader->pilotManager() : nullptr; }
LoadoutManager* stores() { return theMissionLoader ? &theMissionLoader->loadoutManager() : nullptr; }

// One call serves at most this many available rows.
constexpr int kCompactionRows = 200;

}  // namespace

// --- Missions and selection -------------------------------------------------------------------

bool getMissionList(MissionListRow* rows, int& count, const std::string& category) {
    ScenarioManager* sm = scenario();
    // The comma expression clears count first and then returns false, so a caller that ignores the
    // result still walks an empty list.
    if (!sm) return count = 0, false;
    // Has to be read before the manager is called, because count goes in as the capacity and comes
    // back overwritten with the number of missions.
    const int capacity = count;
    const bool result = sm->getMissionList(rows, &count, category);
    // With no room or no array there is nothing to filter, so count stays as the manager reported
    // it and still includes missions that are not available.
    if (capacity <= 0 || !rows) return result;
    // The manager may report more missions than the caller's array holds; only the rows it
    // could have written are walked.
    const int walk = std::min({count, capacity, kCompactionRows});
    // Packs the available rows to the front in their old order. With capacity 5 and 8 missions
    // reported, 5 rows are walked; if rows 0, 2 and 3 are available, row 2 is copied to 1 and row
    // 3 to 2, and count ends as 3.
    int kept = 0;
    for (int i = 0; i < walk; ++i)
        if (rows[i].available) {
            // Copied, not moved: the rows past the count keep what they held.
            if (kept != i) rows[kept] = rows[i];
            ++kept;
        }
    // From here count means available rows among those walked, not missions known. The result is
    // still the manager's own, so true together with a count of 0 is possible.
    count = kept;
    return result;
}

bool selectMission(const std::string& missionName) {
    ScenarioManager* sm = scenario();
    if (!sm) return false;
    // The player aircraft object the scenario manager already holds is passed back in along with
    // the new mission name.
    const bool selected = sm->selectMission(missionName, sm->playerAircraftObject());
    // Sent only after the local selection succeeded and only by the host, so the other players are
    // never told of a mission that was refused here. The call relies on isMultiplayer() being true
    // only while theMultiplayerGameManager exists.
    if (selected && isMultiplayer() && isMultiplayerHost())
        theMultiplayerGameManager->sendSelectedMission(missionName, MultiplayerGameManager::kEveryPlayer);
    return selected;
}

bool missionLoadRefused() { return scenario() && scenario()->loadRefused(); }
bool abortMission() { return scenario() && scenario()->abortMission(); }

// The first argument is ignored: the brief file comes from the scenario manager's own state,
// whatever name the caller passes.
bool getPlayerSideInfo(const std::string&, std::string& briefFile) {
    return scenario() && scenario()->getSideBriefFile(briefFile);
}

// The multiplayer manager is told whenever it exists, without asking isMultiplayer(), and its
// outcome is not looked at. The answer comes from the scenario manager alone, which never sees
// entryName.
bool selectPlayerSide(const std::string& entryName, const std::string& sideName) {
    if (theMultiplayerGameManager) theMultiplayerGameManager->selectSide(entryName, sideName);
    return scenario() && scenario()->setPlayerSide(sideName);
}

// In multiplayer the choice goes to the multiplayer manager only; the scenario manager is left
// alone and true says nothing about acceptance. In single player entryName plays no part and the
// scenario manager's answer is returned.
bool selectPlayerAircraft(const std::string& entryName, const std::string& aircraftName) {
    if (isMultiplayer()) {
        theMultiplayerGameManager->selectAircraft(entryName, aircraftName);
        return true;
    }
    return scenario() && scenario()->setPlayerAircraft(aircraftName);
}

// True is returned even without a scenario manager, so a caller has to go by count, which is then
// 0.
bool getMissionAircraftChoices(const std::string& missionName, PlaneChoice* choices, int& count) {
    if (scenario()) scenario()->getChangeablePlanes(missionName, choices, &count);
    else count = 0;
    return true;
}

bool findMissionFile(std::string& missionName) {
    return scenario() && scenario()->latestAvailableMission(missionName, std::string());
}

bool getSelectedMissionName(std::string& name) { return scenario() && scenario()->getSelectedMissionName(name); }

// In a multiplayer game the host's mission takes precedence. The local selection answers when
// there is no such game or when hostMission() returns false.
bool getActiveMissionName(std::string& name) {
    if (isMultiplayer() && theMultiplayerGameManager->hostMission(name)) return true;
    return getSelectedMissionName(name);
}

// A missing loader shows only as an empty name, since the result is true either way.
bool getCurrentCampaignName(std::string& name) {
    name = theMissionLoader ? theMissionLoader->campaignName() : std::string();
    return true;
}

bool registerMissionFile(const std::string& fileName) { return scenario() && scenario()->registerMissionFile(fileName); }

bool removeMission(const std::string& missionName) {
    if (scenario()) scenario()->removeMission(missionName);
    return true;
}

bool selectMissionFile(const std::string& fileName) { return scenario() && scenario()->selectMissionFile(fileName); }

bool getTerrainList(int& disc) { return scenario() && scenario()->checkTerrainFile(&disc); }

bool isSupplyMission() {
    const ScenarioManager* sm = scenario();
    return sm && (sm->isWeaponSupplyMission() || sm->isAircraftSupplyMission());
}

// Both outputs are zeroed before the manager is asked, so they are defined even when there is no
// loader.
void getSupplyMissionsLeft(const std::string& campaign, int& weaponSupplyLeft, int& aircraftSupplyLeft) {
    weaponSupplyLeft = aircraftSupplyLeft = 0;
    if (scenario()) scenario()->supplyMissionsLeft(campaign, &weaponSupplyLeft, &aircraftSupplyLeft);
}
bool needsWeaponSupply(const std::string& campaign) { return scenario() && scenario()->needsWeaponSupply(campaign); }
bool needsAircraftSupply(const std::string& campaign) { return scenario() && scenario()->needsAircraftSupply(campaign); }
// The same text goes out twice, through missionName and as the return value. Without a scenario
// manager both are empty, so a name the caller passed in does not survive.
std::string getNextWeaponSupplyMission(std::string& missionName, const std::string& campaign) {
    missionName = scenario() ? scenario()->nextWeaponSupplyMission(campaign) : std::string();
    return missionName;
}
std::string getNextAircraftSupplyMission(std::string& missionName, const std::string& campaign) {
    missionName = scenario() ? scenario()->nextAircraftSupplyMission(campaign) : std::string();
    return missionName;
}

bool applyMissionSideLimits(const std::string& missionName) {
    int blue = 0, red = 0;
    // The manager answers 0 and 0 for a mission it does not know; such a mission changes nothing.
    ScenarioManager* sm = scenario();
    // The file lookup comes first and stops the chain for an unknown mission. Without it the 0 and
    // 0 given for such a mission would be set as limits instead of leaving the earlier ones in
    // place.
    if (sm && !sm->missionFileOf(missionName).empty() && sm->getControllablePlanes(missionName, &blue, &red)) {
        setBlueLimit(blue);
        setGreenLimit(red);
    }
    return true;
}

// Takes the selected mission if there is one, otherwise the latest available one, and selects it
// again through selectMission, so a multiplayer host also sends it out again. The result of
// latestAvailableMission is dropped; whether name was filled decides.
bool reselectMission() {
    std::string name;
    // Nothing flown yet since the start: fly now takes the latest single mission open to the pilot.
    if (!getSelectedMissionName(name) && scenario()) scenario()->latestAvailableMission(name, "Single Missions - Single");
    return !name.empty() && selectMission(name);
}

// Works as a test for existence: a known mission gives back the very name that was passed in, not
// its file, and an unknown one gives an empty string.
std::string lookupMissionEntryName(const std::string& missionName) {
    if (!scenario()) return std::string();
    return scenario()->missionFileOf(missionName).empty() ? std::string() : missionName;
}

bool quitCampaign(const std::string& campaign) {
    // Fetched by hand because the campaigns() accessor is declared only further down.
    CampaignManager* cm = theMissionLoader ? theMissionLoader->campaignManager() : nullptr;
    return cm && cm->quitCampaign(campaign);
}

// --- Campaigns ----------------------------------------------------------------------------------

namespace {
CampaignManager* campaigns() { return theMissionLoader ? theMissionLoader->campaignManager() : nullptr; }
}  // namespace

int getCampaignStatus(const std::string& campaign) { return scenario() ? scenario()->campaignStatus(campaign) : 0; }
// Answers true whether or not a start was attempted, while restartCampaign hands back the
// manager's own number, or 0 without one.
bool startCampaign(const std::string& campaign) {
    if (scenario()) scenario()->startCampaign(campaign);
    return true;
}
int restartCampaign(const std::string& campaign) { return scenario() ? scenario()->restartCampaign(campaign) : 0; }
bool getCampaignText1(std::string& text) {
    text = campaigns() ? campaigns()->firstString() : std::string();
    return true;
}
bool getCampaignText2(std::string& text) {
    text = campaigns() ? campaigns()->secondString() : std::string();
    return true;
}
bool getCampaignInfo(const std::string& campaign, CampaignInfo& info) {
    return campaigns() && campaigns()->getCampaignInfo(campaign, info);
}
// The output is always overwritten: without a campaign manager it becomes empty and the result is
// still true, so test the text and not the result.
bool getMissionCampaignName(const std::string& missionName, std::string& campaign) {
    campaign = campaigns() ? campaigns()->getMissionCampaign(missionName) : std::string();
    return true;
}
// The fallback is reversed here: without a loader the answer is true, so a missing resource
// manager does not hold a mission back.
bool hasMinimumResources(const std::string& missionName) {
    return !theMissionLoader || theMissionLoader->resourceManager().hasMinimumResources(missionName);
}
int listCampaignResources(CampaignResourceEntry* entries, int& count, const std::string& category,
                          const std::string& campaign) {
    if (!theMissionLoader) return count = 0, 0;
    return theMissionLoader->resourceManager().listResources(entries, count, category, campaign) ? 1 : 0;
}

// --- Quick missions -------------------------------------------------------------------------------

int getQuickMissionSettings(QuickMissionSettings& settings) { return generator() && generator()->readSettings(settings); }
// The && turns the generator's answer into a bool, so the int result here is exactly 0 or 1. The
// neighbouring functions built the same way share this.
int setQuickMissionSettings(const QuickMissionSettings& settings) {
    return generator() && generator()->writeSettings(settings);
}
int getQuickMissionFormation(QuickFlight& flight) { return generator() && generator()->readFlight(flight); }
int setQuickMissionFormation(const QuickFlight& flight) { return generator() && generator()->writeFlight(flight); }
int addQuickMissionTemplate(const std::string& templateName) {
    return generator() && generator()->addTargetTemplate(templateName);
}
bool removeQuickMissionTemplate(const std::string& templateName) {
    if (generator()) generator()->removeTargetTemplate(templateName);
    return true;
}
// Lists the templates into a local array and copies out the one at index. With three templates,
// index 2 gives the last name and index 3 returns 0. On failure templateName keeps its old value.
int getQuickMissionTemplate(std::string& templateName, int& index) {
    QuickMissionGenerator* g = generator();
    // A negative index has to be refused here, since the later cast to size_t would turn -1 into a
    // huge position.
    if (!g || index < 0) return 0;
    std::array<std::string, 64> names;
    // Goes in as the array's capacity of 64 and is then read as the number of names listed.
    int count = int(names.size());
    if (!g->listTargetTemplates(names.data(), count) || index >= count) return 0;
    templateName = names[size_t(index)];
    return 1;
}
int buildQuickMission(const std::string& fileName) { return generator() && generator()->buildMission(fileName); }
int shellQuickMissionCall(const std::string& missionName) {
    return generator() && generator()->saveMissionFile(missionName);
}
int generateRandomQuickMission(int flag) { return generator() && generator()->randomizeMission(flag != 0, 4); }
int shellQuickMissionQuery() { return generator() && generator()->closeMissionFile(); }
int getQuickMissionObjects(QmeObjectInfo* objects, int& count) {
    if (!generator()) return count = 0, 0;
    return generator()->listQmeObjects(objects, count);
}
// Goes through selectMission and not straight to the scenario manager, so a multiplayer host sends
// the mission out as with any other selection. An empty name from the generator counts as nothing
// to fly.
bool flyNowMission() {
    QuickMissionGenerator* g = generator();
    if (!g) return false;
    const std::string name = g->flyNowMissionName();
    return !name.empty() && selectMission(name);
}

// --- Pilots -----------------------------------------------------------------------------------------
// Names that are no plain file name are refused by the pilot manager (false).

bool createPilot(const std::string& name, const std::string& callsign) { return pilots() && pilots()->createPilot(name, callsign); }
bool deletePilot(const std::string& name) { return pilots() && pilots()->deletePilot(name); }
// Without a pilot manager info is left untouched and the result is still true, so the caller
// should fill it with sensible values beforehand.
bool getCurrentPilot(PilotInfo& info) {
    if (pilots()) pilots()->getCurrentPilot(info);
    return true;
}
bool updatePilot(const PilotInfo& info) { return pilots() && pilots()->updatePilot(info); }
bool setCurrentPilot(const std::string& name) {
    if (pilots()) pilots()->setCurrentPilot(name);
    return true;
}
bool getPilotList(PilotInfo* list, int& count) {
    if (pilots()) pilots()->getPilotList(list, count);
    else count = 0;
    return true;
}
bool loginDefaultPilot() { return pilots() && pilots()->loginDefaultPilot(); }

// --- Preferences -----------------------------------------------------------------------------------

bool executeMappedAction(int action) {
    // The preference calls from here on do not depend on theMissionLoader. Their true says only
    // that the manager's call returned, not that a value was accepted or changed.
    PreferencesManager::instance().executeAction(action);
    return true;
}
bool setSoundPrefs(const SoundPrefs& prefs) {
    PreferencesManager::instance().applySoundPrefs(prefs);
    return true;
}
bool setGraphicsPrefs(const GraphicsPrefs& prefs) {
    PreferencesManager::instance().applyGraphicsPrefs(prefs);
    return true;
}
bool setControlPrefs(const ControlPrefs& prefs) {
    PreferencesManager::instance().applyControlPrefs(prefs);
    return true;
}
bool setGameplayPrefs(const GameplayPrefs& prefs) {
    PreferencesManager::instance().applyGameplayPrefs(prefs);
    return true;
}
// count is only read here, unlike in getKeyMappings, where it is also an output.
bool setKeyMappings(const KeyMapping* mappings, const int& count) {
    PreferencesManager::instance().applyKeyMappings(mappings, count);
    return true;
}
bool getSoundPrefs(SoundPrefs& prefs, int level) {
    PreferencesManager::instance().getSoundPrefs(prefs, level);
    return true;
}
bool getGraphicsPreset(GraphicsPrefs& prefs, int level) {
    PreferencesManager::instance().getGraphicsPreset(prefs, level);
    return true;
}
bool getControlPrefs(ControlPrefs& prefs, int level) {
    PreferencesManager::instance().getControlPrefs(prefs, level);
    return true;
}
bool getGameplayPreset(GameplayPrefs& prefs, int level) {
    PreferencesManager::instance().getGameplayPreset(prefs, level);
    return true;
}
bool getScoreAdjustments(ScoreAdjustments& adjustments) {
    PreferencesManager::instance().getScoreAdjustments(adjustments);
    return true;
}
bool getKeyMappings(KeyMapping* mappings, int& count, int level) {
    PreferencesManager::instance().getKeyMappings(mappings, count, level);
    return true;
}
bool savePreferences() {
    PreferencesManager::instance().save();
    return true;
}

// --- Loadouts -----------------------------------------------------------------------------------------

bool resetStoresConfig() {
    if (stores()) stores()->reset();
    return true;
}
int getStoresSummary(LoadoutManager::LoadoutSummary& summary) { return stores() && stores()->summary(summary); }
int listLoadableWeapons(LoadoutManager::WeaponOption* weapons, int& count) {
    if (!stores()) return count = 0, 0;
    return stores()->allOptions(weapons, count);
}
bool getStations(LoadoutManager::WeaponOption* stations, int& count) {
    // Without a loadout manager count is set to the number of stations and not to 0, although no
    // entry was written. Check the result before reading the array; listStoresEntries behaves the
    // same way.
    if (!stores()) return count = LoadoutManager::kStations, false;
    return stores()->currentStations(stations, count);
}
bool assignStationWeapon(int station, int quantity, const std::string& weaponName) {
    return stores() && stores()->setStation(station, quantity, weaponName);
}
// No file is read here: the manager goes back to its default loadout. Reading one from a file is
// left to loadLoadout.
int loadMissionLoadout() { return stores() && stores()->resetToDefault(); }
bool saveLoadout(const std::string& fileName) { return stores() && stores()->saveFile(fileName); }
bool loadLoadout(const std::string& fileName) { return stores() && stores()->loadFile(fileName); }
bool listStoresEntries(int32_t* entries, int& count, const std::string& weaponName) {
    if (!stores()) return count = LoadoutManager::kStations, false;
    return stores()->stationLimitsOf(weaponName, entries, count);
}
// Uses the success of summary() as the test: the loadout counts as changeable when a summary can
// be given. The filled summary itself is thrown away.
bool canChangeLoadout() {
    LoadoutManager::LoadoutSummary summary;
    return stores() && stores()->summary(summary);
}
bool getLoadoutAircraftInfo(LoadoutManager::LoadoutSummary& info) { return stores() && stores()->summary(info); }
