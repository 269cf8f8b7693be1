/*
 * Turns the stored career records into the lists and totals of a pilot's career. Most lists are
 * built by a fill method on the first request, kept in a member and marked by a flag, and later
 * queries copy from there; promotions, usage totals and flight levels are read from the tables
 * each time. reset() drops what was kept, so changed records show up in the kept lists only after
 * it has run. A caller normally asks a list query twice, first with a null array for the size and
 * then with an array that large.
 */
#include "debrief/PilotCareerStats.h"

#include <algorithm>
#include <cctype>

#include "debrief/CareerTable.h"
#include "debrief/DebriefRecords.h"
#include "gamedb/CampaignManager.h"
#include "mission/MissionLoader.h"
#include "tables/ColumnValues.h"

using career::addTo;

namespace {

// Sum of all death cause counts, written by fillDeathCauses() and used by getDeathCauses() as the
// base of the percentages.
int32_t g_causesTotal = 0;

// The common copy rule of the list queries; reportNeeded: a short array learns the size.
template <typename T, typename Range>
bool copyOut(T* out, int& count, const Range& entries, bool reportNeeded) {
    // On entry count is the room in the array. With 5 entries and room for 3 nothing is copied and
    // the answer is false; with room for 8 the first 5 places are written and count stays 8, so
    // the caller must remember the size from the null call.
    const int n = int(entries.size());
    if (!out) {
        count = n;
        return true;
    }
    if (count < n) {
        if (reportNeeded) count = n;
        return false;
    }
    int i = 0;
    for (const auto& e : entries) out[i++] = e;
    return true;
}

// Values come out in the order of the map's keys, which is therefore the order of the lists built
// from it.
template <typename K, typename V>
std::vector<V> values(const std::map<K, V>& m) {
    std::vector<V> out;
    out.reserve(m.size());
    for (const auto& [k, v] : m) out.push_back(v);
    return out;
}

int32_t seconds(double v) { return ColumnValues::truncate(v); }

}  // namespace

void PilotCareerStats::reset() {
    _tables = DebriefRecords::tables();
    DebriefRecords::init();
    _medals.clear();
    _results.clear();
    _kills.clear();
    _losses.clear();
    _usage.clear();
    _causes.clear();
    _weapons.clear();
    _sets.clear();
    // Each flag must fall together with its list. A flag left set would make an emptied list pass
    // for a finished one, and a list not emptied would receive its entries a second time.
    _medalsFilled = _resultsFilled = _killsFilled = _lossesFilled = _usageFilled = false;
    _causesFilled = _weaponsFilled = _setsFilled = _scoreFilled = false;
    _valid = true;
}

// --- medals and promotions ---

AwardEntry& PilotCareerStats::addMedal(const std::string& name) {
    AwardEntry e;
    e.name = name;
    DebriefRecords::lookupString("Medal", "Name", name, "IconFileName", e.iconFile);
    _medals.push_back(e);
    // The reference points into the vector and holds only until the next medal is added, so
    // callers set the message at once.
    return _medals.back();
}

// Collects medals in a fixed order: those of missions, then those of campaigns, then the one for
// the whole game. A medal granted by two missions appears twice, as nothing here merges equal
// names.
void PilotCareerStats::fillMedals() {
    career::Table missions(_tables, "MissionData");
    for (int32_t r = 0; r < missions.count(); ++r)
        if (missions.flag(r, "MedalGranted"))
            addMedal(missions.text(r, "MedalPtr")).message = missions.text(r, "MedalMsg");
    career::Table campaigns(_tables, "CampaignData");
    for (int32_t r = 0; r < campaigns.count(); ++r) {
        if (!campaigns.flag(r, "MedalGranted")) continue;
        // The record only says that the medal was granted; its name and message come from the
        // campaign's own entry.
        const std::string campaign = campaigns.text(r, "CampaignPtr");
        std::string medal, message;
        DebriefRecords::lookupString("Campaign", "Name", campaign, "CampaignMedalPtr", medal);
        DebriefRecords::lookupString("Campaign", "Name", campaign, "CampaignMedalMsg", message);
        addMedal(medal).message = message;
    }
    // The logged-in pilot's record, as the debrief writes it: another pilot's medal is not his.
    career::Table player(_tables, "PlayerData");
    const int32_t me = player.findInt("DefaultPilotForLogin", 1);
    // A negative index means that no pilot is marked for login, and then the game medal is left
    // out.
    if (me >= 0 && player.flag(me, "MedalGranted")) {
        std::string medal, message;
        DebriefRecords::getStringAt("Game", 0, "GameMedalPtr", medal);
        DebriefRecords::getStringAt("Game", 0, "GameMedalMsg", message);
        addMedal(medal).message = message;
    }
    _medalsFilled = true;
}

bool PilotCareerStats::getMedals(AwardEntry* out, int& count) {
    ensureValid();
    if (!_medalsFilled) fillMedals();
    return copyOut(out, count, _medals, false);
}

bool PilotCareerStats::getPromotions(AwardEntry* out, int& count) {
    ensureValid();
    // A missing table is no list at all: 0 entries, never a negative count.
    career::Table ranks(_tables, "RankData");
    // Read afresh on each call. An array that is too small fails without telling the size through
    // count.
    const int n = ranks.count();
    if (!out) {
        count = n;
        return true;
    }
    if (count < n) return false;
    for (int32_t r = 0; r < n; ++r) {
        AwardEntry& e = out[r];
        // Clears whatever the caller's array held, so no old field shows through.
        e = AwardEntry();
        e.name = ranks.text(r, "RankName");
        e.mission = ranks.text(r, "GrantedInMission");
        // The stored marker for a rank not tied to a mission is given out as an empty name.
        if (e.mission == kNoMission) e.mission.clear();
        e.flightHours = ranks.integer(r, "FlightHoursAtPromotion");
        e.iconFile = DebriefRecords::getRankIcon(e.name);
    }
    return true;
}

bool PilotCareerStats::getCurrentRankIcon(std::string& icon) {
    ensureValid();
    const std::string rank = DebriefRecords::getCurrentRankName();
    // Without a current rank the caller's icon is left as it was.
    if (rank.empty()) return false;
    icon = DebriefRecords::getRankIcon(rank);
    return true;
}

// --- mission results ---

void PilotCareerStats::fillMissionResults() {
    // Without a campaign manager there are no missions to go through, and the list stays empty.
    CampaignManager* campaigns = theMissionLoader ? theMissionLoader->campaignManager() : nullptr;
    const auto counted = DebriefRecords::countedMissionSets();
    // The pilot's records by mission: a lookup finds a value only when one record matches.
    career::Table data(_tables, "MissionData");
    std::map<std::string, std::pair<int, int32_t>> records;  // lower-case name: matches, record
    for (int32_t r = 0; r < data.count(); ++r) {
        std::string key = data.text(r, "MissionPtr");
        for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        auto& e = records[key];
        // Counts the records under this name and keeps the position of the first; names that
        // differ only in case count as the same.
        if (e.first++ == 0) e.second = r;
    }
    for (int s = 0; campaigns && s < DebriefRecords::kMissionSetCount; ++s) {
        const std::string set = DebriefRecords::missionSetName(s);
        for (const std::string& mission : campaigns->getCampaignMissions(set)) {
            std::string key = mission;
            for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // Missions outside the counted sets get no entry; a counted one gets an entry even if
            // it was never played.
            if (!counted.count(key)) continue;
            auto it = records.find(key);
            // Two records for one mission count as none, so the mission is then shown as not
            // played.
            const bool found = it != records.end() && it->second.first == 1;
            MissionResultEntry e;
            e.missionSet = set;
            e.played = found && data.integer(it->second.second, "MissionPlayed") > 0;
            // A pass counts only together with a play, whatever the record says.
            e.passed = e.played && data.integer(it->second.second, "MissionPassed") != 0;
            _results.push_back(e);
        }
    }
    _resultsFilled = true;
}

bool PilotCareerStats::getMissionResults(MissionResultEntry* out, int& count) {
    ensureValid();
    if (!_resultsFilled) fillMissionResults();
    return copyOut(out, count, _results, true);
}

// --- kills and losses ---

SubcategoryTally& PilotCareerStats::tallyEntry(std::map<std::string, SubcategoryTally>& map, const std::string& baseObject,
                                               bool blue) {
    // Base objects of one subcategory share an entry. The first of them to arrive sets its
    // category number and icon; later ones only add to the counts.
    std::string sub;
    DebriefRecords::lookupString("BaseObject", "Name", baseObject, "DebriefSubcategoryPtr", sub);
    auto it = map.find(sub);
    if (it != map.end()) return it->second;
    SubcategoryTally t;
    t.categoryNumber = DebriefRecords::categoryNumber(DebriefRecords::getObjectCategory(baseObject));
    t.subcategory = sub;
    t.iconFile = DebriefRecords::getSubcategoryIcon(baseObject, blue);
    return map.emplace(sub, t).first->second;
}

// The first count holds all kills of the subcategory, the second the player's part of them. Two
// records with 3 and 2 kills in one subcategory give a first count of 5.
void PilotCareerStats::fillKills() {
    career::Table objects(_tables, "ObjectData");
    for (int32_t r = 0; r < objects.count(); ++r) {
        const int32_t kills = objects.integer(r, "Kills");
        if (kills <= 0) continue;
        SubcategoryTally& t = tallyEntry(_kills, objects.text(r, "BaseObject"), false);
        addTo(t.first, kills);
        addTo(t.second, objects.integer(r, "PlayerKills"));
    }
    _killsFilled = true;
}

void PilotCareerStats::fillLosses() {
    career::Table objects(_tables, "ObjectData");
    for (int32_t r = 0; r < objects.count(); ++r) {
        const int32_t losses = objects.integer(r, "Losses"), friendly = objects.integer(r, "FriendlyKills");
        // Either count is enough, so an object with friendly kills but no losses still appears.
        if (losses <= 0 && friendly <= 0) continue;
        SubcategoryTally& t = tallyEntry(_losses, objects.text(r, "BaseObject"), true);
        addTo(t.first, losses);
        addTo(t.second, friendly);
    }
    _lossesFilled = true;
}

bool PilotCareerStats::getKillsBySubcategory(SubcategoryTally* out, int& count) {
    ensureValid();
    if (!_killsFilled) fillKills();
    return copyOut(out, count, values(_kills), true);
}

bool PilotCareerStats::getLossesBySubcategory(SubcategoryTally* out, int& count) {
    ensureValid();
    if (!_lossesFilled) fillLosses();
    return copyOut(out, count, values(_losses), true);
}

// --- scores ---

void PilotCareerStats::computeScoreTotals() {
    static constexpr const char* kColumns[6] = {"PlayerAircraftScore", "PlayerGroundScore", "PlayerStructureScore",
                                                "EnemyAircraftScore",  "EnemyGroundScore",  "EnemyStructureScore"};
    // Summed in 64 bits and clamped only when stored, so a long career cannot overflow on the way.
    int64_t sums[6] = {}, total = 0;
    career::Table missions(_tables, "MissionData");
    for (int32_t r = 0; r < missions.count(); ++r) {
        for (int i = 0; i < 6; ++i) sums[i] += missions.integer(r, kColumns[i]);
        total += missions.integer(r, "TotalScore");
    }
    for (int i = 0; i < 3; ++i) _score[i] = career::clamp32(sums[i]);
    // The part of the total that the six columns do not explain. With a total of 1000 and columns
    // adding up to 600, it is 400.
    _score[3] = career::clamp32(total - (sums[0] + sums[1] + sums[2] + sums[3] + sums[4] + sums[5]));
    for (int i = 0; i < 3; ++i) _score[4 + i] = career::clamp32(sums[3 + i]);
    // The first four values belong to the player and the last four to the enemy; the enemy has no
    // remainder, so his last value is 0.
    _score[7] = 0;
    _scoreFilled = true;
}

bool PilotCareerStats::getPlayerScoreTotals(ScoreTotals& out) {
    ensureValid();
    if (!_scoreFilled) computeScoreTotals();
    std::copy(_score, _score + 4, out.values);
    return true;
}

bool PilotCareerStats::getEnemyScoreTotals(ScoreTotals& out) {
    ensureValid();
    if (!_scoreFilled) computeScoreTotals();
    std::copy(_score + 4, _score + 8, out.values);
    return true;
}

// --- usage ---

void PilotCareerStats::getUsageTotals(UsageTotals& out) {
    ensureValid();
    double time = 0.0;
    int64_t kills = 0, losses = 0;
    career::Table objects(_tables, "ObjectData");
    for (int32_t r = 0; r < objects.count(); ++r) {
        time += objects.real(r, "TotalPlayerControlTime");
        kills += objects.integer(r, "PlayerKillsWhileUsing");
        losses += objects.integer(r, "PlayerLostWhileUsing");
    }
    // Times are added as fractions and converted once, while fillUsage() converts each record, so
    // its entries need not add up to this figure.
    out.controlTime = seconds(time);
    out.killsWhileUsing = career::clamp32(kills);
    out.lossesWhileUsing = career::clamp32(losses);
    // -1 marks a pilot without losses, where no ratio exists; 5 kills and 2 losses give 2.5.
    out.ratio = out.lossesWhileUsing == 0 ? -1.0f : float(double(out.killsWhileUsing) / out.lossesWhileUsing);
}

void PilotCareerStats::fillUsage() {
    career::Table objects(_tables, "ObjectData");
    for (int32_t r = 0; r < objects.count(); ++r) {
        const double time = objects.real(r, "TotalPlayerControlTime");
        // Written as a negated test so that a value that is not a number is skipped too.
        if (!(time > 0.0)) continue;
        const std::string base = objects.text(r, "BaseObject");
        auto it = _usage.find(base);
        // The display name is looked up only for the first record of an object; further records
        // add to the same entry.
        if (it == _usage.end()) {
            UsageEntry e;
            DebriefRecords::lookupString("BaseObject", "Name", base, "DisplayName", e.displayName);
            it = _usage.emplace(base, e).first;
        }
        addTo(it->second.controlTime, seconds(time));
        addTo(it->second.killsWhileUsing, objects.integer(r, "PlayerKillsWhileUsing"));
        addTo(it->second.lossesWhileUsing, objects.integer(r, "PlayerLostWhileUsing"));
    }
    _usageFilled = true;
}

bool PilotCareerStats::getUsageByObject(UsageEntry* out, int& count) {
    ensureValid();
    if (!_usageFilled) fillUsage();
    return copyOut(out, count, values(_usage), true);
}

// --- causes of death ---

void PilotCareerStats::fillDeathCauses() {
    // reset() does not touch this sum, so it has to start from zero here or a refill would add to
    // the old one.
    g_causesTotal = 0;
    career::Table weapons(_tables, "WeaponData");
    for (int32_t r = 0; r < weapons.count(); ++r) {
        const int32_t killed = weapons.integer(r, "PlayerKilled"), ejected = weapons.integer(r, "PlayerEjected");
        if (killed <= 0 && ejected <= 0) continue;
        // A weapon without its record is counted under the empty category.
        std::string category;
        career::Table ext(_tables, "WeaponExt");
        const int32_t at = ext.find("Name", weapons.text(r, "WeaponName"));
        if (at >= 0) category = ext.text(at, "DebriefCategoryPtr");
        DeathCauseEntry& e = _causes[category];
        e.category = category;
        // Killed and ejected both count as a death cause; they are widened first so that their sum
        // cannot overflow.
        addTo(e.count, int64_t(killed) + ejected);
        addTo(g_causesTotal, int64_t(killed) + ejected);
    }
    int64_t crashes = 0;
    career::Table objects(_tables, "ObjectData");
    for (int32_t r = 0; r < objects.count(); ++r) crashes += objects.integer(r, "PlayerCrashedWhileUsing");
    // Crashes come from the object records, not the weapons, and get an entry of their own only if
    // there were some. They also join the total, so the percentages cover both sources.
    if (crashes >= 1) {
        DeathCauseEntry& e = _causes[kCrash];
        e.category = kCrash;
        e.count = career::clamp32(crashes);
        addTo(g_causesTotal, crashes);
    }
    _causesFilled = true;
}

bool PilotCareerStats::getDeathCauses(DeathCauseEntry* out, int& count) {
    ensureValid();
    if (!_causesFilled) fillDeathCauses();
    // The percentages are set on a copy at each query, and the kept entries hold only counts. With
    // 3 deaths by one weapon category and 1 crash they are 75 and 25.
    std::vector<DeathCauseEntry> list = values(_causes);
    for (DeathCauseEntry& e : list)
        e.percentage = g_causesTotal != 0 ? float(double(e.count) * 100.0 / g_causesTotal) : 0.0f;
    return copyOut(out, count, list, true);
}

// --- flight levels ---

void PilotCareerStats::getFlightLevelRatios(FlightLevelRatio* out, int& count) {
    ensureValid();
    // The records present, in Index order: a level without a record is not shown as an empty one.
    career::Table levels(_tables, "FlightLevelData");
    std::vector<std::pair<int32_t, int32_t>> order;  // index, record
    for (int32_t r = 0; r < levels.count(); ++r) order.emplace_back(levels.integer(r, "Index"), r);
    // Stable, so records with the same Index stay in table order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int n = int(order.size());
    if (!out) {
        count = n;
        return;
    }
    // Nothing is returned or written here, so a caller sees a short array only by comparing with
    // the size asked for before.
    if (count < n) return;
    for (int i = 0; i < n; ++i) {
        const int32_t r = order[size_t(i)].second;
        const int32_t kills = levels.integer(r, "TotalKills"), deaths = levels.integer(r, "TotalDeaths");
        // The stored Index starts one lower than the level shown, so 0 becomes 1; widening keeps
        // the largest index from overflowing.
        out[i].level = career::clamp32(int64_t(order[size_t(i)].first) + 1);
        out[i].ratio = deaths == 0 ? -1.0f : float(double(kills) / deaths);
    }
}

// --- weapons ---

void PilotCareerStats::fillWeapons() {
    career::Table weapons(_tables, "WeaponData");
    for (int32_t r = 0; r < weapons.count(); ++r) {
        const int32_t fired = weapons.integer(r, "Fired");
        // A weapon that was never fired is left out, even if its record holds hits or kills.
        if (fired <= 0) continue;
        const std::string name = weapons.text(r, "WeaponName");
        auto it = _weapons.find(name);
        // The category is looked up once, when the weapon first appears; further records of the
        // same name only add to its counters.
        if (it == _weapons.end()) {
            WeaponCounters c;
            c.category = DebriefRecords::getWeaponCategory(name);
            it = _weapons.emplace(name, c).first;
        }
        addTo(it->second.fired, fired);
        addTo(it->second.kills, weapons.integer(r, "Kills"));
        addTo(it->second.hits, weapons.integer(r, "Hits"));
    }
    _weaponsFilled = true;
}

bool PilotCareerStats::getWeaponStats(WeaponStatEntry* out, int& count) {
    ensureValid();
    if (!_weaponsFilled) fillWeapons();
    std::vector<WeaponStatEntry> list;
    for (const auto& [name, c] : _weapons) {
        WeaponStatEntry e;
        e.name = name;
        e.category = c.category;
        e.fired = c.fired;
        e.kills = c.kills;
        e.hits = c.hits;
        // Whole percent, cut down: 7 hits from 12 shots give 58. The product is taken in 64 bits
        // because hits times 100 may not fit in 32.
        e.hitPercentage = c.hits == 0 || c.fired == 0 ? 0 : career::clamp32(int64_t(c.hits) * 100 / c.fired);
        // 12 shots and 5 kills give 2.4; without a kill it is 0, not the -1 used for ratios
        // elsewhere.
        e.shotsPerKill = c.kills == 0 ? 0.0f : float(double(c.fired) / c.kills);
        list.push_back(e);
    }
    return copyOut(out, count, list, false);
}

// --- mission sets ---

void PilotCareerStats::fillMissionSets() {
    // Creates an entry for each set up front, so a set with nothing played is still listed.
    for (int s = 0; s < DebriefRecords::kMissionSetCount; ++s) missionSetEntry(DebriefRecords::missionSetShortName(s));
    const auto counted = DebriefRecords::countedMissionSets();
    career::Table missions(_tables, "MissionData");
    for (int32_t r = 0; r < missions.count(); ++r) {
        std::string key = missions.text(r, "MissionPtr");
        for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        const auto set = counted.find(key);
        // A mission counts only if it was played and belongs to a counted set; the set's name then
        // picks the entry.
        if (!missions.flag(r, "MissionPlayed") || set == counted.end()) continue;
        SetCounters& c = missionSetEntry(set->second);
        addTo(c.played, 1);
        const int32_t time = missions.integer(r, "PlayedTime");
        if (missions.flag(r, "MissionPassed")) {
            addTo(c.passed, 1);
            addTo(c.passedTime, time);
            // -1 stands for no passed time yet, so the first pass always replaces it. Passes in
            // 300 and then 240 leave 240.
            if (c.best == -1 || time < c.best) c.best = time;
        }
        const int32_t aa = missions.integer(r, "AAKills"), ag = missions.integer(r, "AGKills");
        addTo(c.airKills, aa);
        addTo(c.groundKills, ag);
        c.mostAir = std::max(c.mostAir, aa);
        c.mostGround = std::max(c.mostGround, ag);
    }
    SetCounters& all = missionSetEntry(kAll);
    for (auto& [name, c] : _sets) {
        // The total lives among the sets, so it is recognised by its address and skipped;
        // otherwise it would be added to itself.
        if (&c == &all || c.played <= 0) continue;
        addTo(all.played, c.played);
        addTo(all.passed, c.passed);
        addTo(all.airKills, c.airKills);
        addTo(all.groundKills, c.groundKills);
        addTo(all.passedTime, c.passedTime);
        // The most kills in a single mission, so the sets' values are compared and not added.
        all.mostAir = std::max(all.mostAir, c.mostAir);
        all.mostGround = std::max(all.mostGround, c.mostGround);
        // A set played but never passed still holds -1, which would beat every real time without
        // the first test.
        if (c.passed > 0 && (all.best == -1 || c.best < all.best)) all.best = c.best;
    }
    _setsFilled = true;
}

bool PilotCareerStats::getMissionSetStats(MissionSetStats* out, int& count) {
    ensureValid();
    if (!_setsFilled) fillMissionSets();
    std::vector<MissionSetStats> list;
    // Adds a set's figures if it has an entry. The total goes in first and the sets follow in
    // their fixed order.
    auto add = [&](const std::string& name) {
        auto it = _sets.find(name);
        if (it == _sets.end()) return;
        const SetCounters& c = it->second;
        MissionSetStats e;
        e.name = name;
        e.played = c.played;
        // Whole percent, cut down: 2 passed of 3 played give 66. A set not played shows -1 here
        // and in the two averages per mission.
        e.passPercentage = c.played == 0 ? -1 : career::clamp32(int64_t(c.passed) * 100 / c.played);
        // The average covers passed missions only, as failed ones add nothing to passedTime.
        e.averagePassedTime = c.passed == 0 ? -1 : c.passedTime / c.passed;
        e.bestPassedTime = c.best;
        e.airKillsPerMission = c.played == 0 ? -1.0f : float(double(c.airKills) / c.played);
        e.mostAirKills = c.mostAir;
        e.groundKillsPerMission = c.played == 0 ? -1.0f : float(double(c.groundKills) / c.played);
        e.mostGroundKills = c.mostGround;
        list.push_back(e);
    };
    add(kAll);
    for (int s = 0; s < DebriefRecords::kMissionSetCount; ++s) add(DebriefRecords::missionSetShortName(s));
    return copyOut(out, count, list, false);
}

bool PilotCareerStats::getCareerSummary(CareerSummary& out) {
    ensureValid();
    UsageTotals u;
    getUsageTotals(u);
    // The total entry has numbers only after the sets are filled, so this must come before it is
    // read; the same holds for the weapons below.
    if (!_setsFilled) fillMissionSets();
    const SetCounters& a = missionSetEntry(kAll);
    if (!_weaponsFilled) fillWeapons();
    int64_t fired = 0, hits = 0;
    for (const auto& [name, c] : _weapons)
        if (c.category == kAirMissile) fired += c.fired, hits += c.hits;
    out.flightTime = u.controlTime;
    out.airKills = a.airKills;
    out.losses = u.lossesWhileUsing;
    // The ratio comes from kills made while using an object, so it need not equal the air kills
    // above divided by the losses.
    out.ratio = u.ratio;
    out.missionsPlayed = a.played;
    out.missionsPassed = a.passed;
    out.missionsFailed = a.played - a.passed;
    // 40 missions in the sets and 12 played leave 28; the lower bound keeps the number from going
    // negative.
    out.missionsRemaining = std::max(0, career::clamp32(int64_t(DebriefRecords::countMissionSetMissions()) - a.played));
    out.missilesFired = career::clamp32(fired);
    out.missileHits = career::clamp32(hits);
    out.missilesMissed = career::clamp32(fired - hits);
    out.missileHitPercentage = fired == 0 ? 0 : career::clamp32(hits * 100 / fired);
    out.bestPassedTime = a.best;
    // A pilot who has played nothing gets 0 here, while getMissionSetStats() gives -1 for the same
    // case.
    out.airKillsPerMission = a.played == 0 ? 0.0f : float(double(a.airKills) / a.played);
    return true;
}
