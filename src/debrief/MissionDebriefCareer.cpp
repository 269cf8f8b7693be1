// MissionDebrief: what a finished mission changes in the pilot's career — how often each mission
// was flown and passed, its best score, kills and losses per object and weapon, kills and deaths
// per flight hour, promotions and medals, and the pilot's totals — and the score report.
#include <cmath>

#include "debrief/CareerTable.h"
#include "debrief/DebriefRecords.h"
#include "debrief/MissionDebrief.h"
#include "debrief/PilotCareerStats.h"
#include "gamedb/CampaignManager.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/FileStamp.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/ScoreReportClient.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "tables/ColumnValues.h"

using career::addTo;

namespace {

// A medal name equal to this text counts as no medal, just as an empty name does; the mission,
// campaign and game decisions below test for both.
constexpr const char* kNone = "[None]";
constexpr const char* kCallsignMark = "<callsign>";

// May be null. writeCareer stops early in that case, so the decide and record methods it calls use
// the result without testing it again.
TablesManager* tablesOf() { return DebriefRecords::tables(); }

std::string pilotName() { return theMissionLoader ? theMissionLoader->pilotName() : std::string(); }
std::string campaignName() { return theMissionLoader ? theMissionLoader->campaignName() : std::string(); }

// The record of the key when there is exactly one; appended when there is none and asked to.
int32_t soleRecord(career::Table& t, const char* column, const std::string& key, bool append) {
    // The lookup reports through n how many records hold the key. With several, the answer is -1,
    // so that callers leave them alone rather than change one of them at random. Without append a
    // missing key also gives a negative number, so a caller that must tell the two cases apart has
    // to look up the key again, as recordObjects does.
    int32_t n = 0;
    int32_t r = t.find(column, key, &n);
    if (n > 1) return -1;
    if (r < 0 && append) {
        r = t.append();
        t.setText(r, column, key);
    }
    return r;
}

// The pilot's own identity record: the one logged in (and so marked for the next log-in).
int32_t pilotRecord(career::Table& players) { return players.findInt("DefaultPilotForLogin", 1); }

bool isRequiredForCampaign(career::Table& list, int32_t r) {
    // The table's column; the shorter name of older tables when it lacks that one.
    if (list.has("RequiredForCampaignMedal")) return list.flag(r, "RequiredForCampaignMedal");
    return list.flag(r, "RequiredForCampaign");
}

// Needs exactly one record: a mission that is missing from the table or is stored twice counts as
// not passed, which keeps its campaign open.
bool passedOnce(const std::string& mission) {
    career::Table data(tablesOf(), "MissionData");
    int32_t n = 0;
    const int32_t r = data.find("MissionPtr", mission, &n);
    return n == 1 && data.flag(r, "MissionPassed");
}

}  // namespace

// Called by finishMission once the score is known. The steps depend on each other through the
// tables: recordMissionPlayed comes first because the play count is read back a few lines later
// and the completion tests read the passed flag, and recordObjects comes before recordFlightLevel,
// which sums the object table. Keep that order when adding a step.
void MissionDebrief::writeCareer() {
    ScenarioManager* sm = theMissionLoader ? &theMissionLoader->scenarioManager() : nullptr;
    // The report is filled before the tests below, so it does not depend on the mission being a
    // counted one, and it is taken before this mission's promotion is recorded.
    if (sm && sm->scoreReporter() && sm->scoreReporter()->isEnabled()) fillScoreReport();
    if (!tablesOf()) return;
    // A supply mission changes only its play count and passed flag. This path returns before the
    // batch begins, so it relies on saveTable to write the table at once.
    if (sm && (sm->isWeaponSupplyMission() || sm->isAircraftSupplyMission())) {
        recordMissionPlayed();
        return;
    }
    if (!DebriefRecords::isCountedMission(_missionName)) return;
    MultiplayerGameManager* mp = theMultiplayerGameManager;
    // Someone who joined a session as a guest and never chose a side. Such a player gets no
    // flight, score or award booked, but the object and weapon counters further down are still
    // written. In all-out war nobody is treated this way.
    const bool spectator = mp && mp->isInSession() && !mp->isHost() && !mp->sideChosen() && !isAllOutWar();
    // While this is set, saveTable does nothing and the changes wait for the loop at the end. It
    // must be cleared again before returning, or later saves would be skipped.
    _batchSaves = true;
    if (!spectator) {
        recordMissionPlayed();
        int32_t played = 0;
        DebriefRecords::lookupLong("MissionData", "MissionPtr", _missionName, "MissionPlayed", played);
        const int32_t best = DebriefRecords::getMissionTotalScore(_missionName);
        // Only a better score touches the stored result and opens the way to awards: with 500
        // stored, a flight of 450 or 500 changes nothing here and one of 501 does. The count was
        // already raised above, so it is 1 on the first flight; that lets a first result of zero
        // or less be stored too.
        if (best < _score || played == 1) {
            recordMissionScore();
            // The decide methods only set flags and fill the award blocks; the record methods
            // after them write the tables from those flags. A record call moved ahead of its
            // decision would miss the award.
            decidePromotion();
            decideMissionMedal();
            decideCampaignCompletion();
            decideGameCompletion();
            recordMissionAwards();
            recordCampaign();
        }
    }
    // From here on the steps run for every counted mission, even when the score was not beaten,
    // because these tables add up over all flights. recordPromotion returns by itself when no
    // promotion was decided.
    recordObjects();
    recordWeapons();
    recordFlightLevel();
    recordPromotion();
    updatePlayerData();
    // The pilot's file is written once, with the whole mission in it: a failure part way leaves
    // the career as it was before the mission, never half of it.
    _batchSaves = false;
    // The list has to name every table that the record methods change: during the batch this loop
    // is the only place that saves them, so a table left out would keep its changes in memory
    // only. A table that cannot be saved is logged and the others are still tried.
    for (const char* table : {"MissionData", "CampaignData", "ObjectData", "WeaponData", "FlightLevelData", "RankData", "PlayerData"}) {
        career::Table t(tablesOf(), table);
        if (t.exists() && !t.save())
            plat::dbg::debugOut(("career: the table " + std::string(table) + " could not be saved\n").c_str());
    }
    if (theMissionLoader) {
        // Stamped only after the tables are saved. An empty path or a file that does not exist is
        // passed over silently, and a stamp that fails is logged without stopping the rest.
        const std::string file = theMissionLoader->pilotIniPath();
        if (!file.empty() && plat::fs::exists(file) && !stampFile(file))
            plat::dbg::debugOut(("career: the pilot file " + file + " could not be stamped\n").c_str());
        if (PilotCareerStats* stats = theMissionLoader->careerRecorder()) stats->reset();
    }
    plat::dbg::debugOut(("career: " + _missionName + " written for " + pilotName() + "\n").c_str());
}

// Record methods call this instead of saving directly, so that they work both alone and inside the
// batch of writeCareer: alone the table is written at once, in the batch it waits for the final
// loop.
void MissionDebrief::saveTable(career::Table& table) {
    if (!_batchSaves) table.save();
}

void MissionDebrief::recordMissionPlayed() {
    career::Table data(tablesOf(), "MissionData");
    int32_t n = 0;
    const int32_t r = data.find("MissionPtr", _missionName, &n);
    if (n > 1) return;
    if (r >= 0) {
        // The sum is made in 64 bits, so a counter already at the 32-bit maximum is held there
        // instead of overflowing. The other counters in this file are added up in the same way.
        data.setInteger(r, "MissionPlayed", career::clamp32(int64_t(data.integer(r, "MissionPlayed")) + 1));
        // The flag only ever goes from false to true: a mission passed once stays passed however
        // often it is failed later.
        if (!data.flag(r, "MissionPassed") && _passed) data.setFlag(r, "MissionPassed", true);
    } else {
        const int32_t a = data.append();
        data.setText(a, "MissionPtr", _missionName);
        data.setInteger(a, "MissionPlayed", 1);
        // Passed at its first flight: the completion tests of this same step read it.
        if (_passed) data.setFlag(a, "MissionPassed", true);
    }
    saveTable(data);
}

// Overwrites without comparing, since writeCareer calls it only for a better score or a first
// flight. Score, time and factor are replaced together, so the three belong to the same flight.
void MissionDebrief::recordMissionScore() {
    career::Table data(tablesOf(), "MissionData");
    const int32_t r = soleRecord(data, "MissionPtr", _missionName, true);
    if (r < 0) return;
    data.setInteger(r, "TotalScore", _score);
    data.setInteger(r, "PlayedTime", ColumnValues::truncate(_endTime));
    data.setReal(r, "ScoreFactor", _scoreFactor);
    saveTable(data);
}

void MissionDebrief::decidePromotion() {
    _promoted = false;
    // Only a failure rules out a promotion. A mission that ended neither passed nor failed can
    // still earn one, and the same test guards the medal, campaign and game decisions.
    if (_failed) return;
    const int32_t next = DebriefRecords::getNextRankScore();
    // A next score of -1 means that there is no promotion to reach. Reaching the threshold exactly
    // is enough: with 1000 asked for, a total of 1000 promotes and 999 does not. Only the next
    // rank is granted, even when the total would be enough for a later one.
    if (next == -1 || DebriefRecords::getCountedTotalScore() < next) return;
    _promoted = true;
    const std::string rank = DebriefRecords::getNextRankName();
    std::string message;
    DebriefRecords::lookupString("RankEnum", "Name", rank, "RankMsg", message);
    // recordPromotion and updatePlayerData read the rank name back from this first text, so it
    // must stay in this place. The medal blocks are laid out differently, with the medal's name in
    // the second text.
    _rankBlock.texts[0] = rank;
    _rankBlock.texts[1].clear();
    _rankBlock.texts[2] = _rankBlock.texts[3] = pilotName();
    _rankBlock.texts[4] = DebriefRecords::replaceAll(message, kCallsignMark, pilotName());
    _rankBlock.texts[5] = DebriefRecords::getRankIcon(rank);
}

void MissionDebrief::decideMissionMedal() {
    _missionMedal = false;
    if (_failed) return;
    bool granted = false;
    // The stored flag makes the medal a one-time award: recordMissionAwards sets it, and from then
    // on a better flight of the same mission ends here. A score equal to the minimum is enough to
    // earn it.
    DebriefRecords::lookupBool("MissionData", "MissionPtr", _missionName, "MedalGranted", granted);
    if (granted) return;
    std::string medal, message, icon;
    int32_t minimum = 0;
    if (!DebriefRecords::getMissionMedal(medal, minimum, message, icon) || medal.empty() || medal == kNone ||
        _score < minimum)
        return;
    _missionMedal = true;
    _medalBlock = DebriefAward{{"", medal, DebriefRecords::getPilotCallsign(), "", message, icon}};
}

void MissionDebrief::decideCampaignCompletion() {
    _campaignCompleted = false;
    if (_failed) return;
    const std::string campaign = campaignName();
    bool granted = false;
    DebriefRecords::lookupBool("CampaignData", "CampaignPtr", campaign, "MedalGranted", granted);
    std::string medalName;
    DebriefRecords::lookupString("Campaign", "Name", campaign, "CampaignMedalPtr", medalName);
    if (granted || medalName.empty() || medalName == kNone) return;
    CampaignManager* campaigns = theMissionLoader ? theMissionLoader->campaignManager() : nullptr;
    if (!campaigns) return;
    career::Table list(tablesOf(), "MissionList");
    // Every mission of the campaign that the list marks as required must have been passed; one
    // that is not in the list is not asked for. The flight just ended counts as well, because
    // recordMissionPlayed has already set its flag. The first gap ends the search, and a campaign
    // that requires no mission at all runs through and is completed.
    for (const std::string& mission : campaigns->getCampaignMissions(campaign)) {
        const int32_t r = list.find("Name", mission);
        if (r >= 0 && isRequiredForCampaign(list, r) && !passedOnce(mission)) return;
    }
    _campaignCompleted = true;
    std::string medal, message, icon;
    DebriefRecords::getCampaignMedal(medal, message, icon);
    _campaignBlock = DebriefAward{{"", medal, DebriefRecords::getPilotCallsign(), "", message, icon}};
}

void MissionDebrief::decideGameCompletion() {
    _gameCompleted = false;
    if (_failed) return;
    // The pilot's own record: the medal belongs to him, not to whoever comes first in the table.
    career::Table players(tablesOf(), "PlayerData");
    const int32_t me = pilotRecord(players);
    // Without a record for the logged-in pilot there is nobody to award. In this table the grant
    // is kept as a number, which updatePlayerData sets to 1 when the game is completed, so the
    // medal is given once.
    if (me < 0 || players.integer(me, "MedalGranted") != 0) return;
    std::string medal, message, icon;
    DebriefRecords::getGameMedal(medal, message, icon);
    // A game without a medal has nothing to award.
    if (medal.empty() || medal == kNone) return;
    career::Table list(tablesOf(), "MissionList"), data(tablesOf(), "MissionData");
    // Goes through the whole mission list, not just the current campaign. A required mission
    // without a record was never flown and stops the award just like one that was flown but not
    // passed.
    for (int32_t r = 0; r < list.count(); ++r) {
        if (!list.flag(r, "RequiredForGameMedal")) continue;
        const int32_t d = data.find("MissionPtr", list.text(r, "Name"));
        if (d < 0 || !data.flag(d, "MissionPassed")) return;
    }
    _gameCompleted = true;
    _gameBlock = DebriefAward{{"", medal, DebriefRecords::getPilotCallsign(), "", message, icon}};
}

// The kill counts replace those of the earlier flight, in step with the score stored before. The
// medal columns are written only when the medal was won just now, so a better flight later on
// keeps the medal already there.
void MissionDebrief::recordMissionAwards() {
    career::Table data(tablesOf(), "MissionData");
    const int32_t r = soleRecord(data, "MissionPtr", _missionName, true);
    if (r < 0) return;
    data.setInteger(r, "AAKills", countAirKills());
    data.setInteger(r, "AGKills", countGroundKills());
    if (_missionMedal) {
        std::string medal, message, icon;
        int32_t minimum = 0;
        DebriefRecords::getMissionMedal(medal, minimum, message, icon);
        data.setFlag(r, "MedalGranted", true);
        data.setText(r, "MedalPtr", medal);
        data.setText(r, "MedalMsg", message);
    }
    saveTable(data);
}

// The campaign gets its record at the first flight that reaches this step, completed or not. The
// two flags are only set, never cleared, and MedalGranted keeps decideCampaignCompletion from
// awarding the campaign again.
void MissionDebrief::recordCampaign() {
    career::Table data(tablesOf(), "CampaignData");
    const int32_t r = soleRecord(data, "CampaignPtr", campaignName(), true);
    if (r < 0) return;
    if (_campaignCompleted) {
        data.setFlag(r, "CampaignCompleted", true);
        data.setFlag(r, "MedalGranted", true);
    }
    saveTable(data);
}

void MissionDebrief::recordObjects() {
    career::Table data(tablesOf(), "ObjectData");
    for (const auto& [key, o] : _objects) {
        // A negative result can mean no record or several. The second lookup further down
        // separates them, so that only a key that is really absent gets a new record.
        const int32_t r = soleRecord(data, "BaseObject", key, false);
        if (r >= 0) {
            const struct {
                const char* column;
                int value;
            } adds[] = {{"Kills", o.kills},
                        {"PlayerKills", o.playerKills},
                        {"Losses", o.losses},
                        {"FriendlyKills", o.friendlyKills},
                        {"PlayerLostWhileUsing", o.playerLostWhileUsing},
                        {"PlayerKillsWhileUsing", o.playerKillsWhileUsing},
                        {"PlayerCrashedWhileUsing", o.playerCrashedWhileUsing}};
            for (const auto& a : adds) data.setInteger(r, a.column, career::clamp32(int64_t(data.integer(r, a.column)) + a.value));
            // The stored time read with its fractions: whole seconds lost on every mission add up.
            data.setReal(r, "TotalPlayerControlTime", data.real(r, "TotalPlayerControlTime") + o.totalPlayerControlTime);
            continue;
        }
        if (data.find("BaseObject", key) >= 0) continue;  // several records: left as they are
        const int32_t a = data.append();
        data.setText(a, "BaseObject", key);
        data.setInteger(a, "Kills", o.kills);
        data.setInteger(a, "PlayerKills", o.playerKills);
        data.setInteger(a, "Losses", o.losses);
        data.setInteger(a, "FriendlyKills", o.friendlyKills);
        data.setReal(a, "TotalPlayerControlTime", o.totalPlayerControlTime);
        data.setInteger(a, "PlayerLostWhileUsing", o.playerLostWhileUsing);
        data.setInteger(a, "PlayerKillsWhileUsing", o.playerKillsWhileUsing);
        data.setInteger(a, "PlayerCrashedWhileUsing", o.playerCrashedWhileUsing);
    }
    saveTable(data);
}

// Adds this mission's weapon counters to the career. A name held by several records is skipped, as
// with the objects.
void MissionDebrief::recordWeapons() {
    career::Table data(tablesOf(), "WeaponData");
    for (auto& [key, w] : _weapons) {
        // Guns are logged in bursts, and weaponRecord notes how many rounds one counted shot
        // stands for: 50 counted at 4 rounds become 200. The product is stored back into the
        // mission's own record, so a second run would multiply again; finishMission lets this
        // happen only once. The score report was filled earlier and holds the counts before this
        // step.
        if (w.shotsPerMessage > 0) {
            w.fired = career::clamp32(int64_t(w.fired) * w.shotsPerMessage);
            w.hits = career::clamp32(int64_t(w.hits) * w.shotsPerMessage);
        }
        int32_t r = soleRecord(data, "WeaponName", key, false);
        if (r < 0) {
            if (data.find("WeaponName", key) >= 0) continue;
            r = data.append();
            data.setText(r, "WeaponName", key);
        }
        const struct {
            const char* column;
            int value;
        } adds[] = {{"Fired", w.fired}, {"Hits", w.hits}, {"Kills", w.kills}, {"PlayerKilled", w.playerKilled},
                    {"PlayerEjected", w.playerEjected}};
        for (const auto& a : adds) data.setInteger(r, a.column, career::clamp32(int64_t(data.integer(r, a.column)) + a.value));
    }
    saveTable(data);
}

// Keeps one record per full hour of flight, holding the career's kills and deaths so far. Within
// the same hour each mission overwrites the record, so it ends up with the last totals of that
// hour.
void MissionDebrief::recordFlightLevel() {
    const int32_t t = DebriefRecords::getTotalPlayerControlTime();
    career::Table objects(tablesOf(), "ObjectData");
    int64_t kills = 0, deaths = 0;
    for (int32_t r = 0; r < objects.count(); ++r) {
        kills += objects.integer(r, "PlayerKills");
        deaths += objects.integer(r, "PlayerLostWhileUsing");
    }
    // Whole hours only: 7199 seconds belong to hour 1 and 7200 to hour 2. An hour that passes
    // without a finished mission gets no record.
    const int32_t hours = t / 3600;
    career::Table levels(tablesOf(), "FlightLevelData");
    int32_t r = levels.findInt("Index", hours);
    if (r < 0) {
        r = levels.append();
        levels.setInteger(r, "Index", hours);
    }
    levels.setInteger(r, "TotalDeaths", career::clamp32(deaths));
    levels.setInteger(r, "TotalKills", career::clamp32(kills));
    saveTable(levels);
}

// Appends without looking for an earlier record, so the table keeps one entry for each promotion
// together with the mission that brought it.
void MissionDebrief::recordPromotion() {
    if (!_promoted) return;
    career::Table ranks(tablesOf(), "RankData");
    const int32_t r = ranks.append();
    ranks.setText(r, "RankName", _rankBlock.texts[0]);
    ranks.setText(r, "GrantedInMission", _missionName);
    ranks.setInteger(r, "FlightHoursAtPromotion", DebriefRecords::getTotalPlayerControlTime());
    saveTable(ranks);
}

void MissionDebrief::updatePlayerData() {
    career::Table players(tablesOf(), "PlayerData");
    const int32_t r = pilotRecord(players);
    if (r < 0) return;
    players.setInteger(r, "BestScore", DebriefRecords::getCountedTotalScore());
    players.setInteger(r, "NumberOfFlownMissions", DebriefRecords::countPlayedMissions());
    players.setReal(r, "TotalFlightTime", DebriefRecords::getTotalPlayerControlTime());
    // A rank won in this mission is taken from the award block; otherwise the current one is asked
    // for. An empty name leaves the stored rank as it is.
    const std::string rank = _promoted ? _rankBlock.texts[0] : DebriefRecords::getCurrentRankName();
    if (!rank.empty()) players.setText(r, "RankPtr", rank);
    if (_gameCompleted) {
        players.setInteger(r, "GameCompleted", 1);
        players.setInteger(r, "MedalGranted", 1);
    }
    saveTable(players);
}

// Fills the fixed slots of the report from the mission's counters: fired and hit pairs first, then
// the player's kills by group, then totals and the end time. The slot numbers are the layout the
// report is read by, so they must not be shifted.
void MissionDebrief::fillScoreReport() {
    ScoreReportClient* client = theMissionLoader ? theMissionLoader->scenarioManager().scoreReporter() : nullptr;
    if (!client) return;
    ScoreReportClient::Results r;
    int* c = r.counters;
    for (const auto& [key, w] : _weapons) {
        const std::string category = w.category.empty() ? DebriefRecords::getWeaponCategory(key) : w.category;
        // Each of the three categories owns two neighbouring slots, shots in the even one and hits
        // in the one after it: bombs fill 2 and 3. Other weapons are left out of the report.
        const int slot = category == "AA Missile" ? 0 : category == "Bomb" ? 2 : category == "AA Gun" ? 4 : -1;
        if (slot < 0) continue;
        c[slot] = career::clamp32(int64_t(c[slot]) + w.fired);
        c[slot + 1] = career::clamp32(int64_t(c[slot + 1]) + w.hits);
    }
    // Kills by the object's subcategory, in the report's groups.
    static const struct {
        const char* subcategory;
        int slot;
    } kGroups[] = {{"Advanced Fighters", 6}, {"Fighters", 6}, {"Transports", 7},      {"Bombers", 8},
                   {"Helicopters", 9},       {"Naval", 10},   {"Ground Defence", 11}, {"Tanks", 12},
                   {"Vehicles", 13},         {"Armed Vehicles", 13}, {"Buildings", 14}};
    for (const auto& [key, o] : _objects) {
        const std::string sub = o.subcategory.empty() ? DebriefRecords::getSubcategory(key) : o.subcategory;
        // Two subcategories may share a slot, as both kinds of fighters do in 6, and then add up
        // there. An object that matches no group still counts in the totals below.
        for (const auto& g : kGroups)
            if (sub == g.subcategory) c[g.slot] = career::clamp32(int64_t(c[g.slot]) + o.playerKills);
        c[15] = career::clamp32(int64_t(c[15]) + o.playerKills);
        // Own-side kills that were not the player's: with 5 kills, 2 of them by the player, slot
        // 15 grows by 2 and this one by 3.
        c[16] = career::clamp32(int64_t(c[16]) + o.kills - o.playerKills);
        c[17] = career::clamp32(int64_t(c[17]) + o.friendlyKills);
        // The player's losses without those that ended in an ejection, which bookEjection counts
        // in both fields.
        c[18] = career::clamp32(int64_t(c[18]) + o.playerLostWhileUsing - o.playerEjected);
    }
    c[19] = ColumnValues::truncate(_endTime);
    if (!isAllOutWar()) {
        r.flags[0] = _passed;
        r.flags[1] = _failed;
    }
    r.text = DebriefRecords::getCurrentRankName() + " " + DebriefRecords::getPilotCallsign();
    client->storeResults(r);
}

// Answers only when this very mission completed the campaign; otherwise out is not touched. A true
// result can still carry an empty name, so the caller has to test for that.
bool MissionDebrief::getEndMovie(std::string& out) const {
    if (!queriesAnswer() || !_campaignCompleted) return false;
    std::string movie;
    DebriefRecords::lookupString("Campaign", "Name", campaignName(), "EndMovie", movie);
    out = movie;
    return true;
}
