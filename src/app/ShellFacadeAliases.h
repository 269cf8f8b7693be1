/*
 * Forwards each call in one inline line, without a check or any state, and turns a few int results
 * into bool. What a call needs from its arrays and counts is therefore set by the function behind
 * it, and a change of meaning there reaches the screens unnoticed by the compiler.
 */
#pragma once
// The screens' names for facades that the shell facade calls otherwise; each forwards to the
// facade of ShellFacades.h under its own name.
#include "app/ShellFacades.h"

// --- Missions, campaigns, supply ---
inline bool canRequestSupply(const std::string& campaign) { return needsWeaponSupply(campaign); }
// Deploying stands for aircraft supply here, as the pair of canRequestSupply, which asks about
// weapons.
inline bool canRequestDeploy(const std::string& campaign) { return needsAircraftSupply(campaign); }
// The two values are the supply missions still left for the campaign, weapons first and aircraft
// second.
inline void countSupplyMissionsPlayed(const std::string& campaign, int& weapon, int& aircraft) {
    getSupplyMissionsLeft(campaign, weapon, aircraft);
}
inline std::string getWeaponSupplyMission(std::string& name, const std::string& campaign) {
    return getNextWeaponSupplyMission(name, campaign);
}
inline std::string getAircraftSupplyMission(std::string& name, const std::string& campaign) {
    return getNextAircraftSupplyMission(name, campaign);
}
inline bool getLoadedMissionFileName(std::string& name) { return getSelectedMissionName(name); }
// Differs from getLoadedMissionFileName in a multiplayer session: once the host's mission has
// arrived, this gives that one and not the mission selected here.
inline bool getPlannedMissionName(std::string& name) { return getActiveMissionName(name); }

// --- Pilots ---
inline bool listPilots(PilotInfo* pilots, int& count) { return getPilotList(pilots, count); }
// The career calls further down report on the current pilot, so this choice decides whose figures
// they return.
inline bool selectPilot(const std::string& name) { return setCurrentPilot(name); }
// The record is passed on as given; nothing here checks that it belongs to the current pilot.
inline bool updateCurrentPilot(const PilotInfo& info) { return updatePilot(info); }

// --- Loadouts ---
inline bool applyDefaultLoadout() { return loadMissionLoadout() != 0; }
// Station and quantity are both int, so a call with the two swapped still compiles.
inline bool setLoadoutStation(int station, int quantity, const std::string& weapon) {
    return assignStationWeapon(station, quantity, weapon);
}
// The array needs room for 11 stations. With a count of 5 the result is false, nothing is filled
// and the count comes back as 11.
inline bool getLoadoutStations(LoadoutManager::WeaponOption* stations, int& count) { return getStations(stations, count); }
inline bool getLoadoutWeapons(LoadoutManager::WeaponOption* weapons, int& count) {
    return listLoadableWeapons(weapons, count) != 0;
}
// Each value is the number of units of the named weapon at one station, under the same rule of 11
// as getLoadoutStations.
inline bool getStationCapacities(int32_t* capacities, int& count, const std::string& weapon) {
    return listStoresEntries(capacities, count, weapon);
}
inline bool loadLoadoutFile(const std::string& path) { return loadLoadout(path); }
inline bool saveLoadoutFile(const std::string& path) { return saveLoadout(path); }
inline bool releaseLoadoutWork() { return resetStoresConfig(); }

// --- Simulation, views, formations ---
inline double currentSimulationTime() { return getSimulationTime(); }
// This is the scale of the simulation clock. Leaving 1.0 mutes speech groups 0..3 until the scale
// returns to 1.0, and the result is true whatever scale the clock took.
inline bool setPlaybackSpeed(float speed) { return setTimeScale(speed); }
// The answer is the render detail flag; no processor is examined here.
inline bool hasKatmaiCpu() { return renderDetailFlag(); }
inline bool visitEntity(uint32_t packedId) { return viewEntity(packedId); }
inline bool visitEntityCockpit(uint32_t packedId) { return viewFromAircraft(packedId); }
inline bool visitPlayer() { return viewOwnAircraft(); }
inline bool formationHasMembers(int formationId) { return isFormationManned(formationId); }
// The label is the name of the formation's leader.
inline bool getFormationLabel(int formationId, std::string& text) { return getFormationLeaderName(formationId, text); }
// The position becomes the slot of the first member the player may take, or -1. The result is true
// in both cases, so callers have to test the position.
inline bool setSwitchTargetFormation(int formationId, int& position) {
    return selectSwitchFormation(formationId, position);
}

// --- Recorder ---
inline bool getRecordingEvents(RecorderEntry* events, int& count) { return listRecorderEntries(events, count); }
inline bool recorderPause() { return holdPlayback(); }
inline bool recorderPlayForward() { return startPlayback(); }
// seekPlayback takes the time by reference, but here it gets this function's own copy, so a time
// it changes does not come back to the caller.
inline bool seekRecording(double time, bool backOff) { return seekPlayback(time, backOff); }

// --- Debrief of the mission just flown ---
inline bool getAllOutWarScores(PlayerScore* scores, int& count) { return getDebriefPlayerScores(scores, count); }
inline bool getDebriefAnnouncements(DebriefAward* awards, int& count) { return getDebriefAwards(awards, count); }
inline bool getMissionAircraftStats(ControlledObject* objects, int& count) {
    return getDebriefControlledObjects(objects, count);
}
inline bool getMissionFlightTotals(ControlTotals& totals) { return getDebriefControlTotals(totals); }
inline bool getMissionKills(KillGroup* groups, int& count) { return getDebriefKillGroups(groups, count); }
// Kills and losses use the same record type, so the compiler does not notice when the two lists
// are mixed up.
inline bool getMissionLosses(KillGroup* groups, int& count) { return getDebriefLossGroups(groups, count); }
// The array is passed as a plain pointer, so the compiler does not check its size; it needs room
// for four values. The same holds for getMissionLossScores.
inline bool getMissionKillScores(int parts[4]) { return getDebriefKillParts(parts); }
inline bool getMissionLossScores(int parts[4]) { return getDebriefLossParts(parts); }
inline bool getMissionLog(ResultLine* lines, int& count) { return getDebriefResultList(lines, count); }
inline bool getMissionLossCauses(LossCause* causes, int& count) { return getDebriefLossCauses(causes, count); }
inline bool getMissionSummary(DebriefSummary& summary) { return getDebriefSummary(summary); }
// These lines are the debrief's events, while getMissionLog gives its result list.
inline bool getMissionSummaryLines(DebriefEventLine* lines, int& count) { return getDebriefEvents(lines, count); }

// --- Career ---
inline bool getCareerAircraftStats(UsageEntry* entries, int& count) { return getCareerUsageByObject(entries, count); }
inline void getCareerFlightTotals(UsageTotals& totals) { getCareerUsageTotals(totals); }
inline bool getCareerKills(SubcategoryTally* tallies, int& count) { return getCareerKillsBySubcategory(tallies, count); }
inline bool getCareerLosses(SubcategoryTally* tallies, int& count) {
    return getCareerLossesBySubcategory(tallies, count);
}
// Kill scores are the enemy's totals and loss scores the player's. Both come in a ScoreTotals, so
// a swap of the two would compile.
inline bool getCareerKillScores(ScoreTotals& totals) { return getCareerEnemyScoreTotals(totals); }
inline bool getCareerLossScores(ScoreTotals& totals) { return getCareerPlayerScoreTotals(totals); }
inline bool getCareerRanks(AwardEntry* ranks, int& count) { return getCareerPromotions(ranks, count); }
// Has no result to test, so a caller learns how many points there are from the count alone.
inline void getCareerRatioHistory(FlightLevelRatio* points, int& count) { getCareerFlightLevelRatios(points, count); }
inline bool getCareerLossCauses(DeathCauseEntry* causes, int& count) { return getCareerDeathCauses(causes, count); }
inline bool getMainMenuStatistics(CareerSummary& summary) { return getCareerSummary(summary); }
inline bool getMissionCategoryStats(MissionSetStats* stats, int& count) { return getCareerMissionSetStats(stats, count); }
inline bool getMissionResults(MissionResultEntry* results, int& count) { return getCareerMissionResults(results, count); }
