/*
 * Reads the debrief's texts, scores, medals and ranks from the database by table and column name.
 * Searches by key go through lookup, which opens a view of the matching records, insists on
 * exactly one and closes the view again; walks over a pilot's records read by index. Both leave
 * the output alone on failure, so a getter can preset an empty or zero value and return it
 * whatever happens. The table set is asked for anew on each call, and only the override and the
 * remembered rank, with its pilot load, outlive a call.
 */
#include "debrief/DebriefRecords.h"

#include <cctype>
#include <cmath>

#include "gamedb/CampaignManager.h"
#include "mission/MissionLoader.h"
#include "tables/ColumnValues.h"
#include "tables/TablesManager.h"

namespace {

// While set, it replaces the mission loader's tables for every read here. It is only borrowed, so
// it must stay alive until setTables is called with another set or null.
TablesManager* g_override = nullptr;
std::string g_rankName;
// Which pilot load g_rankName was read for: a remembered rank belongs to that pilot, so a pilot
// with no promotion logged in after a promoted one does not inherit his rank.
uint64_t g_rankPilotLoad = 0;

struct Set {
    const char* name;
    const char* shortName;
};
// The first name is compared exactly, case included, with a mission's CampaignPtr; the second is
// the one handed out as the short name. The order fixes the indexes that missionSetName and
// missionSetShortName take.
constexpr Set kSets[DebriefRecords::kMissionSetCount] = {
    {"Training - Basic", "Basic Training"},   {"Training - Weapon School", "Weapon School"},
    {"Red Flag", "Red Flag"},                 {"Historical - Vietnam", "Vietnam War"},
    {"Historical - Gulf War", "Desert Storm"}, {"Future - Grand Canyon", "Canyon Strike"},
    {"Future - Germany", "Iron Watch"},       {"Single Missions", "Single"},
};

constexpr const char* kCallsignMark = "<callsign>";

// A view of the records whose key column holds the key, closed when it goes out of scope.
class View {
public:
    // On a missing table set, table or key column the handle stays -1, which single and the
    // destructor both test. Only the view's handle is kept for closing; the table's own handle is
    // not closed.
    View(TablesManager* t, const std::string& table, const std::string& keyColumn, const std::string& key) : _t(t) {
        if (!t) return;
        const int32_t h = t->findTable(table);
        if (h <= 0 || t->getColumnIndex(h, keyColumn) < 0) return;
        _h = t->findRecordStringByName(h, keyColumn, key);
    }
    ~View() {
        if (_t && _h >= 0) _t->closeHandle(_h);
    }
    // A copy would close the same handle a second time.
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // The view holds exactly one record and it has the column.
    bool single(const std::string& column) const {
        // Two records with the same key fail just as none does, since there is no telling which of
        // them is meant.
        return _h >= 0 && _t->recordCount(_h) == 1 && _t->getColumnIndex(_h, column) >= 0;
    }
    int32_t handle() const { return _h; }

private:
    TablesManager* _t;
    int32_t _h = -1;
};

// The getter is passed as a member pointer, so one body serves all four value types. The value is
// read into a local first, and out changes only on success. Record 0 is the view's single record,
// not the table's first.
template <typename T, typename Get>
bool lookup(const std::string& table, const std::string& keyColumn, const std::string& key, const std::string& column,
            T& out, Get get) {
    TablesManager* t = DebriefRecords::tables();
    View v(t, table, keyColumn, key);
    if (!v.single(column)) return false;
    T value{};
    if (!(t->*get)(v.handle(), column, 0, value)) return false;
    out = value;
    return true;
}

// A table's own handle and a valid index into it with the column; 0 otherwise.
int32_t tableAt(TablesManager* t, const std::string& table, int32_t index, const std::string& column) {
    if (!t) return 0;
    const int32_t h = t->findTable(table);
    // Table handles are positive, which leaves 0 free to mean failure.
    if (h <= 0 || index < 0 || index >= t->recordCount(h) || t->getColumnIndex(h, column) < 0) return 0;
    return h;
}

bool isCategory(const std::string& c) { return c == "Aircraft" || c == "Vehicle" || c == "Stationary"; }

bool medalIcon(const std::string& medal, std::string& icon) {
    return DebriefRecords::lookupString("Medal", "Name", medal, "IconFileName", icon);
}

std::string lower(std::string s) {
    // The cast matters for letters beyond ASCII: a negative char passed to tolower is undefined
    // behaviour.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The keys are mission names in lower case and the values are short set names. A caller has to
// pass its own name through lower before searching, or a difference in case loses the mission.
std::unordered_map<std::string, std::string> DebriefRecords::countedMissionSets() {
    // One pass over the mission list, for the walks over every mission record of the pilot.
    std::unordered_map<std::string, std::string> out;
    TablesManager* t = tables();
    const int32_t h = t ? t->findTable("MissionList") : 0;
    if (h <= 0) return out;
    const int32_t name = t->getColumnIndex(h, "Name"), campaign = t->getColumnIndex(h, "CampaignPtr");
    const int32_t weapon = t->getColumnIndex(h, "IsWeaponSupplyMission"), aircraft = t->getColumnIndex(h, "IsAircraftSupplyMission");
    if (name < 0 || campaign < 0) return out;
    std::unordered_map<std::string, int> seen;
    for (int32_t r = 0, n = t->recordCount(h); r < n; ++r) {
        std::string m, c;
        bool w = false, a = false;
        t->getString(h, name, r, m);
        t->getString(h, campaign, r, c);
        // The two supply columns are optional: without one its flag stays false and does not
        // exclude the mission.
        if (weapon >= 0) t->getBool(h, weapon, r, w);
        if (aircraft >= 0) t->getBool(h, aircraft, r, a);
        const std::string key = lower(m);
        // A name listed twice is no one mission: its lookups find nothing, so it never counts.
        if (++seen[key] > 1) {
            // The first listing may already have put the name in the map. The second takes it out,
            // and the continue keeps later ones from putting it back.
            out.erase(key);
            continue;
        }
        for (const Set& set : kSets)
            if (c == set.name && !w && !a) out[key] = set.shortName;
    }
    for (const auto& [key, n] : seen)
        if (n > 1) out.erase(key);
    return out;
}

bool DebriefRecords::init() {
    // An override counts as ready, and no database is opened for it.
    if (g_override) return true;
    if (!theMissionLoader || !theMissionLoader->tables()) return false;
    return theMissionLoader->scenarioManager().openDatabases();
}

void DebriefRecords::setTables(TablesManager* tables) { g_override = tables; }

TablesManager* DebriefRecords::tables() {
    if (g_override) return g_override;
    return theMissionLoader ? theMissionLoader->tables() : nullptr;
}

bool DebriefRecords::lookupString(const std::string& table, const std::string& keyColumn, const std::string& key,
                                  const std::string& column, std::string& out) {
    return lookup(table, keyColumn, key, column, out, &TablesManager::getStringByName);
}
bool DebriefRecords::lookupLong(const std::string& table, const std::string& keyColumn, const std::string& key,
                                const std::string& column, int32_t& out) {
    return lookup(table, keyColumn, key, column, out, &TablesManager::getLongByName);
}
bool DebriefRecords::lookupFloat(const std::string& table, const std::string& keyColumn, const std::string& key,
                                 const std::string& column, float& out) {
    return lookup(table, keyColumn, key, column, out, &TablesManager::getFloatByName);
}
bool DebriefRecords::lookupBool(const std::string& table, const std::string& keyColumn, const std::string& key,
                                const std::string& column, bool& out) {
    return lookup(table, keyColumn, key, column, out, &TablesManager::getBoolByName);
}

// The index counts from 0 over the whole table. The read uses the table's own handle, so there is
// no view to close.
bool DebriefRecords::getStringAt(const std::string& table, int32_t index, const std::string& column, std::string& out) {
    TablesManager* t = tables();
    const int32_t h = tableAt(t, table, index, column);
    std::string v;
    if (!h || !t->getStringByName(h, column, index, v)) return false;
    out = v;
    return true;
}

bool DebriefRecords::getLongAt(const std::string& table, int32_t index, const std::string& column, int32_t& out) {
    TablesManager* t = tables();
    const int32_t h = tableAt(t, table, index, column);
    int32_t v = 0;
    if (!h || !t->getLongByName(h, column, index, v)) return false;
    out = v;
    return true;
}

int32_t DebriefRecords::recordCount(const std::string& table) {
    TablesManager* t = tables();
    const int32_t h = t ? t->findTable(table) : 0;
    // A table that is not loaded counts as empty, so a loop over it simply does not run.
    return h > 0 ? t->recordCount(h) : 0;
}

std::string DebriefRecords::replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    if (text.empty() || pattern.empty() || pattern.size() > text.size()) return text;
    std::string out = text;
    // The search goes on behind the inserted text, so a replacement that contains the pattern
    // cannot loop for ever: replacing "a" by "aa" in "aba" gives "aabaa" and stops.
    for (size_t p = out.find(pattern); p != std::string::npos; p = out.find(pattern, p + replacement.size()))
        out.replace(p, pattern.size(), replacement);
    return out;
}

std::string DebriefRecords::getSubcategory(const std::string& baseObject) {
    std::string s;
    lookupString("BaseObject", "Name", baseObject, "DebriefSubcategoryPtr", s);
    return s;
}

std::string DebriefRecords::getSubcategoryIcon(const std::string& baseObject, bool blueSide) {
    std::string icon;
    // Two steps: the base object gives its subcategory, and that record holds one icon for each
    // side.
    lookupString("DebriefSubcategoryEnum", "Category", getSubcategory(baseObject),
                 blueSide ? "BlueIconFileName" : "RedIconFileName", icon);
    return icon;
}

int32_t DebriefRecords::getScoreBonus(const std::string& baseObject, int kind) {
    int32_t bonus = 0;
    // Kind 1 reads the bonus for a loss; any other value reads the one for a kill.
    lookupLong("BaseObject", "Name", baseObject, kind == 1 ? "LossScoreBonus" : "KillScoreBonus", bonus);
    return bonus;
}

std::string DebriefRecords::getEventText(const std::string& eventName) {
    std::string text;
    lookupString("DebriefEvent", "Name", eventName, "Text", text);
    // The table writes a line break as a backslash and an n, two characters that become one real
    // break here.
    return replaceAll(text, "\\n", "\n");
}

std::string DebriefRecords::getObjectCategory(const std::string& baseObject) {
    std::string c;
    lookupString("BaseObject", "Name", baseObject, "DebriefCategoryPtr", c);
    // Any other word in the table is turned into an empty category, which categoryNumber then
    // counts as 3.
    return isCategory(c) ? c : std::string();
}

std::string DebriefRecords::getWeaponCategory(const std::string& weaponName) {
    // The mode suffix is part of the weapon's text, so it is tested before the table is asked;
    // such a name does not need a record in WeaponExt.
    if (weaponName.find(" AG Mode") != std::string::npos) return "AG Gun";
    std::string c;
    lookupString("WeaponExt", "Name", weaponName, "DebriefCategoryPtr", c);
    return c;
}

int DebriefRecords::categoryNumber(const std::string& category) {
    if (category == "Aircraft") return 1;
    if (category == "Vehicle") return 2;
    // "Stationary" and an empty category share this number.
    return 3;
}

bool DebriefRecords::getMissionMedal(std::string& medal, int32_t& minScore, std::string& message, std::string& icon) {
    TablesManager* t = tables();
    std::string name, msg;
    {
        // The inner block closes the view before the searches that follow. The minimum score is
        // written straight to the caller, so it can change even when a missing medal icon makes
        // the result false; medal and message are set only on success.
        View v(t, "MissionSide", "Side", "Blue");
        if (!v.single("MedalPtr")) return false;
        t->getStringByName(v.handle(), "MedalPtr", 0, name);
        t->getLongByName(v.handle(), "MinMedalScore", 0, minScore);
        t->getStringByName(v.handle(), "MedalMsg", 0, msg);
    }
    if (!medalIcon(name, icon)) return false;
    medal = name;
    message = replaceAll(msg, kCallsignMark, getPilotCallsign());
    return true;
}

// The result is true whatever was found, unlike that of getMissionMedal. A failed search leaves
// the caller's string as it was, so pass in empty strings and test the medal's name afterwards.
bool DebriefRecords::getCampaignMedal(std::string& medal, std::string& message, std::string& icon) {
    const std::string campaign = theMissionLoader ? theMissionLoader->campaignName() : std::string();
    lookupString("Campaign", "Name", campaign, "CampaignMedalPtr", medal);
    lookupString("Campaign", "Name", campaign, "CampaignMedalMsg", message);
    medalIcon(medal, icon);
    message = replaceAll(message, kCallsignMark, getPilotCallsign());
    return true;
}

bool DebriefRecords::getGameMedal(std::string& medal, std::string& message, std::string& icon) {
    // The game's medal has no key to search by: it is read from the first record of Game.
    getStringAt("Game", 0, "GameMedalPtr", medal);
    getStringAt("Game", 0, "GameMedalMsg", message);
    medalIcon(medal, icon);
    message = replaceAll(message, kCallsignMark, getPilotCallsign());
    return true;
}

std::string DebriefRecords::getCurrentRankName() {
    if (MissionLoader::pilotLoads() != g_rankPilotLoad) {
        g_rankName.clear();
        g_rankPilotLoad = MissionLoader::pilotLoads();
    }
    // While the mission administration is marked dirty the table is not read, and the name
    // remembered for this pilot is returned.
    if (!TablesManager::isMissionAdminDirty()) {
        // An empty RankData leaves the name remembered before it for the same pilot.
        const int32_t n = recordCount("RankData");
        // The last record is taken as the current rank, so RankData has to keep its promotions in
        // the order they were earned.
        if (n > 0) getStringAt("RankData", n - 1, "RankName", g_rankName);
    }
    return g_rankName;
}

// Ranks are chained by their Index: from a rank with index 3 the one with index 4 is sought. A
// current rank that cannot be found leaves the index at 0, so the search is for 1. At the top of
// the list nothing matches and the name is empty.
std::string DebriefRecords::getNextRankName() {
    int32_t index = 0;
    lookupLong("RankEnum", "Name", getCurrentRankName(), "Index", index);
    TablesManager* t = tables();
    const int32_t h = t ? t->findTable("RankEnum") : 0;
    if (h <= 0 || t->getColumnIndex(h, "Index") < 0) return {};
    const int32_t v = t->findRecordIntByName(h, "Index", index + 1);
    if (v < 0) return {};
    std::string name;
    if (t->recordCount(v) > 0) t->getStringByName(v, "Name", 0, name);
    // View searches by text only, so this view by number is closed by hand. A return added between
    // the search and this line would leave it open.
    t->closeHandle(v);
    return name;
}

int32_t DebriefRecords::getNextRankScore() {
    const std::string next = getNextRankName();
    // -1 says that there is no higher rank, while 0 can also mean that the next rank's score could
    // not be read.
    if (next.empty()) return -1;
    int32_t score = 0;
    lookupLong("RankEnum", "Name", next, "Score", score);
    return score;
}

std::string DebriefRecords::getRankIcon(const std::string& rank) {
    std::string icon;
    lookupString("RankEnum", "Name", rank, "IconFileName", icon);
    return icon;
}

std::string DebriefRecords::getPilotCallsign() {
    std::string callsign;
    // Without a mission loader or a single matching pilot the callsign is empty, and the medal
    // messages then simply lose their mark.
    if (theMissionLoader) lookupString("PlayerData", "PilotName", theMissionLoader->pilotName(), "PilotCallsign", callsign);
    return callsign;
}

std::string DebriefRecords::getMissionCampaign(const std::string& mission) {
    std::string c;
    lookupString("MissionList", "Name", mission, "CampaignPtr", c);
    return c;
}

bool DebriefRecords::isMissionSetName(const std::string& name) {
    for (const Set& s : kSets)
        if (name == s.name) return true;
    return false;
}

std::string DebriefRecords::getMissionSetShortName(const std::string& mission) {
    const std::string c = getMissionCampaign(mission);
    for (const Set& s : kSets)
        if (c == s.name) return s.shortName;
    // A mission outside the eight sets, or one whose name is listed twice, has no short name.
    return {};
}

// Applies the rule of countedMissionSets to a single mission with a few searches. For a walk over
// many records the map is cheaper, as it reads the mission list once.
bool DebriefRecords::isCountedMission(const std::string& mission) {
    if (!isMissionSetName(getMissionCampaign(mission))) return false;
    bool aircraft = false, weapon = false;
    lookupBool("MissionList", "Name", mission, "IsAircraftSupplyMission", aircraft);
    lookupBool("MissionList", "Name", mission, "IsWeaponSupplyMission", weapon);
    return !aircraft && !weapon;
}

int32_t DebriefRecords::getMissionTotalScore(const std::string& mission) {
    int32_t played = 0;
    // A separate value marks a mission without a play, so that it is not mistaken for one played
    // with a score of 0.
    if (!lookupLong("MissionData", "MissionPtr", mission, "MissionPlayed", played) || played <= 0) return kNeverPlayed;
    int32_t score = 0;
    lookupLong("MissionData", "MissionPtr", mission, "TotalScore", score);
    return score;
}

int32_t DebriefRecords::getCountedTotalScore() {
    const auto counted = countedMissionSets();
    // Summed in 64 bits, since two scores of 2,000,000,000 already pass the 32-bit range; the
    // total is narrowed once at the end.
    int64_t total = 0;
    const int32_t n = recordCount("MissionData");
    for (int32_t i = 0; i < n; ++i) {
        std::string mission;
        int32_t score = 0;
        if (!getStringAt("MissionData", i, "MissionPtr", mission) || !counted.count(lower(mission))) continue;
        if (getLongAt("MissionData", i, "TotalScore", score)) total += score;
    }
    return ColumnValues::truncate(double(total));
}

int32_t DebriefRecords::countPlayedMissions() {
    const auto counted = countedMissionSets();
    int32_t count = 0;
    const int32_t n = recordCount("MissionData");
    for (int32_t i = 0; i < n; ++i) {
        std::string mission;
        int32_t played = 0;
        getStringAt("MissionData", i, "MissionPtr", mission);
        getLongAt("MissionData", i, "MissionPlayed", played);
        // Counts missions, not flights: one played five times adds 1. A failed read leaves played
        // at 0, so that record is passed over.
        if (played > 0 && counted.count(lower(mission))) ++count;
    }
    return count;
}

int32_t DebriefRecords::countMissionSetMissions() {
    int32_t sum = 0;
    CampaignManager* campaigns = theMissionLoader ? theMissionLoader->campaignManager() : nullptr;
    for (const Set& s : kSets)
        if (campaigns) sum += static_cast<int32_t>(campaigns->getCampaignMissions(s.name).size());
    return sum - 4;
}

int32_t DebriefRecords::getTotalPlayerControlTime() {
    TablesManager* t = tables();
    const int32_t n = recordCount("ObjectData");
    if (!t || n <= 0) return 0;
    const int32_t h = t->findTable("ObjectData");
    if (t->getColumnIndex(h, "TotalPlayerControlTime") < 0) return 0;
    // Summed with their fractions, then cut to whole seconds once.
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        float v = 0.0f;
        // A single NaN would turn the whole sum into NaN, so such a record is left out. Keeping
        // the fractions matters too: three times 0.6 gives 1.8 and then 1, where cutting each
        // first would give 0.
        if (t->getFloatByName(h, "TotalPlayerControlTime", i, v) && std::isfinite(v)) total += v;
    }
    return ColumnValues::truncate(total);
}

// An index out of range gives an empty string and not null, so the result can go straight into a
// std::string.
const char* DebriefRecords::missionSetName(int i) { return i >= 0 && i < kMissionSetCount ? kSets[i].name : ""; }
const char* DebriefRecords::missionSetShortName(int i) { return i >= 0 && i < kMissionSetCount ? kSets[i].shortName : ""; }
