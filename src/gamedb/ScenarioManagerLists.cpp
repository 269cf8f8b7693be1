// ScenarioManager: the mission lists per category and the pilot's status of a mission.
#include <algorithm>

#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tables/TablesManager.h"

namespace {

// Null until a mission loader exists, so the callers test the result before they use it.
TablesManager* tablesOf() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

bool showAllMissions() { return readSimSettingBool("misc", "ShowAllMissions", false, 0); }

bool inSession() { return theMultiplayerGameManager && theMultiplayerGameManager->isInSession(); }

// A column of the MissionList record named name (record 0 of its view); empty without one.
std::string catalogueText(const std::string& name, int32_t column) {
    // The table may hold no such record, so the view is read only when it has records and closed
    // only when its handle is not negative. The text is copied into out first, because the view is
    // gone by the return.
    TablesManager* t = tablesOf();
    const MissionTableHandles& h = missionTableHandles;
    if (!t || h.missionList <= 0) return {};
    const int32_t view = t->findRecordString(h.missionList, h.missionListName, name);
    std::string out;
    if (t->recordCount(view) > 0) t->getString(view, column, 0, out);
    if (view >= 0) t->closeHandle(view);
    return out;
}

}  // namespace

std::string ScenarioManager::missionFileOf(const std::string& name) const {
    return catalogueText(name, missionTableHandles.missionListMissionFileName);
}

// A received user mission has no catalogue lookup: its file name is the fixed constant.
std::string ScenarioManager::selectedMissionFile() const {
    return _selectedMission == kUserMission ? std::string(kReceivedMissionFile) : missionFileOf(_selectedMission);
}

std::string ScenarioManager::campaignOfMission(const std::string& name) const {
    return catalogueText(name, missionTableHandles.missionListCampaignPtr);
}

// Missing tables or an unknown mission give 0 and 0, and the result is true even then, so callers
// cannot use it as a test of existence. Either pointer may be null.
bool ScenarioManager::getControllablePlanes(const std::string& name, int* blue, int* red) const {
    TablesManager* t = tablesOf();
    const MissionTableHandles& h = missionTableHandles;
    int32_t b = 0, r = 0;
    if (t && h.missionList > 0) {
        const int32_t view = t->findRecordString(h.missionList, h.missionListName, name);
        if (t->recordCount(view) > 0) {
            t->getLong(view, h.missionListBlueControllable, 0, b);
            t->getLong(view, h.missionListRedControllable, 0, r);
        }
        if (view >= 0) t->closeHandle(view);
    }
    if (blue) *blue = b;
    if (red) *red = r;
    return true;
}

// Works out the status from two tables: the catalogue names the mission required before this one,
// and MissionData holds the pilot's flights and passes. Asking has side effects, since it can mark
// the required mission as passed and can add a MissionData record. Without a MissionData table all
// three answers are false. Each output pointer may be null.
void ScenarioManager::getMissionStatus(const std::string& name, bool* available, bool* played, bool* passed,
                                       bool isWeapon, bool isAircraft) {
    bool avail = false, wasPlayed = false, wasPassed = false;
    TablesManager* t = tablesOf();
    const int32_t data = t ? t->findTable("MissionData") : 0;
    if (t && data > 0) {
        std::string required;
        const MissionTableHandles& h = missionTableHandles;
        const int32_t list = h.missionList > 0 ? t->findRecordString(h.missionList, h.missionListName, name) : -1;
        if (t->recordCount(list) > 0) t->getStringByName(list, "RequiredPrevMissionPtr", 0, required);
        if (list >= 0) t->closeHandle(list);

        // A mission is open unless its prerequisite says otherwise; an empty text or "[None]"
        // means there is none.
        avail = true;
        if (!required.empty() && required != "[None]") {
            const int32_t req = t->findRecordStringByName(data, "MissionPtr", required);
            if (t->recordCount(req) > 0) {
                bool reqPassed = false;
                int32_t reqPlayed = 0;
                t->getBoolByName(req, "MissionPassed", 0, reqPassed);
                t->getLongByName(req, "MissionPlayed", 0, reqPlayed);
                avail = reqPassed;
                // With the required mission failed twice this one stays locked; after the third
                // flight it opens, and the pass is stored through the view.
                if (!reqPassed && reqPlayed >= 3) {
                    // Three flights of the previous mission count as passing it.
                    avail = true;
                    t->setBoolByName(req, "MissionPassed", 0, true);
                }
            }
            if (req >= 0) t->closeHandle(req);
        }

        int32_t playedCount = 0;
        const int32_t own = t->findRecordStringByName(data, "MissionPtr", name);
        if (t->recordCount(own) > 0) {
            t->getLongByName(own, "MissionPlayed", 0, playedCount);
            t->getBoolByName(own, "MissionPassed", 0, wasPassed);
        } else {
            // A mission asked about for the first time gets a record with no flights and no pass.
            // Code that walks MissionData must therefore expect the table to grow during a status
            // call.
            const int32_t record = t->addRecord(data);
            if (record >= 0) {
                t->setStringByName(data, "MissionPtr", record, name);
                t->setLongByName(data, "MissionPlayed", record, 0);
                t->setBoolByName(data, "MissionPassed", record, false);
            }
        }
        // Closed whichever branch ran, because a search that found nothing may still have returned
        // a valid handle.
        if (own >= 0) t->closeHandle(own);
        wasPlayed = playedCount > 0;
        // A supply mission is flown three times at most.
        if ((isWeapon || isAircraft) && playedCount > 2) avail = false;
    }
    if (available) *available = avail;
    if (played) *played = wasPlayed;
    if (passed) *passed = wasPassed;
}

bool ScenarioManager::isMissionPassed(const std::string& name) {
    bool available = false, played = false, passed = false;
    // The two supply flags affect only the availability, which is dropped here, so passing true
    // for both cannot change the answer.
    getMissionStatus(name, &available, &played, &passed, true, true);
    return passed;
}

// Writes rows from index start on and leaves the total, including the start rows already there, in
// count. On entry count is the capacity of the whole array, not the space left. A null rows
// pointer asks for the size only.
bool ScenarioManager::appendPassedMissions(MissionListRow* rows, int start, int* count, const std::string& filter) {
    TablesManager* t = tablesOf();
    if (!count) return true;
    const int32_t data = t ? t->findTable("MissionData") : 0;
    if (!t || data <= 0) {
        *count = start;
        return true;
    }
    const bool all = showAllMissions();
    // With all missions shown the source is the MissionData table itself, not a view of it, which
    // is why the closes below first compare it with data.
    const int32_t source = all ? data : t->findRecordIntByName(data, "MissionPassed", 1);
    const int32_t n = std::max(t->recordCount(source), 0);
    // The size is checked before the campaign filter, so it is an upper bound. With start 5, 10
    // source records and room for 12, count becomes 15 and no row is written. Once this test is
    // passed, the loop below cannot run over the array.
    if (!rows || start + n > *count) {
        *count = start + n;
        if (source != data && source >= 0) t->closeHandle(source);
        return true;
    }
    const MissionTableHandles& h = missionTableHandles;
    // Read the names first: the status may append MissionData records, and views of the
    // source must not be held across it.
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        t->getStringByName(source, "MissionPtr", i, name);
        names.push_back(name);
    }
    if (source != data && source >= 0) t->closeHandle(source);
    for (const std::string& name : names) {
        const int32_t view = t->findRecordString(h.missionList, h.missionListName, name);
        if (t->recordCount(view) > 0) {
            std::string campaign;
            t->getString(view, h.missionListCampaignPtr, 0, campaign);
            // "Single Missions" entries are skipped because getMissionList lists that campaign
            // itself before appending, and they would appear twice. An empty filter accepts the
            // other campaigns.
            if (campaign != "Single Missions" && (filter.empty() || filter == campaign)) {
                MissionListRow& row = rows[start];
                row = MissionListRow{};
                t->getBoolByName(view, "isWeaponSupplyMission", 0, row.isWeaponSupplyMission);
                t->getBoolByName(view, "isAircraftSupplyMission", 0, row.isAircraftSupplyMission);
                t->getString(view, h.missionListBriefSummeryFileName, 0, row.briefSummaryFile);
                t->getLong(view, h.missionListMissionId, 0, row.missionId);
                row.name = name;
                // The view is closed before the status call, which opens views of its own; the
                // continue then keeps the close at the end of the loop from running a second time.
                t->closeHandle(view);
                getMissionStatus(name, &row.available, &row.played, &row.passed, row.isWeaponSupplyMission,
                                 row.isAircraftSupplyMission);
                ++start;
                continue;
            }
        }
        if (view >= 0) t->closeHandle(view);
    }
    *count = start;
    return true;
}

// Lists one campaign, or the whole catalogue for "All Missions". With null rows it only stores the
// size and returns false. Otherwise count gives the capacity on entry and the number of rows on
// return. An unusable catalogue or a failed search throws CampaignNameInvalid.
bool ScenarioManager::listCampaign(MissionListRow* rows, int* count, const std::string& campaign, bool appendPassed) {
    TablesManager* t = tablesOf();
    const MissionTableHandles& h = missionTableHandles;
    if (!t || h.missionList <= 0) throw CampaignNameInvalid();
    const bool whole = campaign == "All Missions";
    const int32_t view = whole ? h.missionList : t->findRecordString(h.missionList, h.missionListCampaignPtr, campaign);
    // For the whole catalogue the view is the shared missionList handle, which must stay open for
    // later callers.
    auto close = [&] {
        if (!whole && view >= 0) t->closeHandle(view);
    };
    const int32_t n = t->recordCount(view);
    if (!rows) {
        *count = std::max(n, 0);
        close();
        return false;
    }
    if (n < 0) {
        close();
        throw CampaignNameInvalid();
    }
    const int capacity = *count;
    // The needed size is stored before the throw, so a caller that catches it can allocate and try
    // again.
    if (n > capacity) {
        *count = n;
        close();
        throw BufferSizeInvalid();
    }
    // The view's names first: the status opens views of its own.
    struct Entry {
        MissionListRow row;
        int32_t blue = 0, red = 0;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        Entry& e = entries[size_t(j)];
        t->getString(view, h.missionListName, j, e.row.name);
        t->getString(view, h.missionListBriefSummeryFileName, j, e.row.briefSummaryFile);
        t->getLong(view, h.missionListMissionId, j, e.row.missionId);
        t->getBoolByName(view, "IsWeaponSupplyMission", j, e.row.isWeaponSupplyMission);
        t->getBoolByName(view, "IsAircraftSupplyMission", j, e.row.isAircraftSupplyMission);
        t->getLong(view, h.missionListBlueControllable, j, e.blue);
        t->getLong(view, h.missionListRedControllable, j, e.red);
    }
    close();
    // Only these two campaigns keep the availability found by getMissionStatus. In the others each
    // mission is open, and the status call matters for played and passed.
    const bool unlocking = campaign == "Future - Germany" || campaign == "Future - Grand Canyon";
    const bool session = inSession();
    const int maxPlayers = theMultiplayerGameManager ? theMultiplayerGameManager->maxPlayers() : 0;
    for (Entry& e : entries) {
        MissionListRow& r = e.row;
        getMissionStatus(r.name, &r.available, &r.played, &r.passed, r.isWeaponSupplyMission,
                         r.isAircraftSupplyMission);
        if (!unlocking) r.available = true;
        // In a session a mission needs a plane for each possible player: 4 blue and 2 red planes
        // serve 6, so a limit of 8 makes it unavailable. This comes after the unlocking rule so
        // that it has the last word.
        if (session && maxPlayers > e.blue + e.red) r.available = false;
    }
    // Missions with equal ids keep their table order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.row.missionId < b.row.missionId; });
    for (int32_t j = 0; j < n; ++j) rows[j] = entries[size_t(j)].row;
    // Outside a session the mission with the lowest id is open, so a campaign can be started. This
    // has to follow the sort.
    if (n > 0 && !session) rows[0].available = true;
    *count = n;
    if (appendPassed) {
        // The full capacity is passed, not what is left, because appendPassedMissions counts the
        // first n rows too. The appended rows stay behind the sorted ones.
        int room = capacity;
        appendPassedMissions(rows, n, &room, "");
        *count = room;
    }
    return true;
}

// Picks the listing from the category text. A name that does not begin with "Single Missions" is
// taken as a campaign name, and exactly that text also appends the passed missions of other
// campaigns. Returns false for a null count and for size queries answered by listCampaign, whose
// exceptions pass through.
bool ScenarioManager::getMissionList(MissionListRow* rows, int* count, const std::string& category) {
    if (!count) return false;
    openDatabases();  // also brings the catalogue up to date when the pilot code opened the tables first
    removeMission(kFlyNowMission);
    const std::string prefix = "Single Missions";
    if (category.compare(0, prefix.size(), prefix) != 0 || category.size() == prefix.size())
        return listCampaign(rows, count, category, category == prefix);
    const std::string rest = category.substr(prefix.size());
    if (rest == " - My Missions") {
        const int capacity = *count;
        listCampaign(rows, count, "QME", false);
        const int first = *count;
        // A null pointer turns the second listing into a size query, and room then receives its
        // size instead of being a limit.
        MissionListRow* next = rows && capacity != 0 ? rows + first : nullptr;
        int room = capacity - first;
        bool result = false;
        try {
            result = listCampaign(next, &room, "UME", false);
        } catch (const BufferSizeInvalid&) {
            // The caller learns the size of the whole category, not of its second part.
            *count = first + room;
            throw;
        }
        *count = first + room;
        return result;
    }
    if (rest == " - Single") return listCampaign(rows, count, prefix, false);
    // The 18 characters are the prefix and " - ", so "Single Missions - Future - Germany" gives
    // "Future - Germany".
    const std::string campaign = category.size() > 18 ? category.substr(18) : std::string();
    if (showAllMissions()) {
        const bool result = listCampaign(rows, count, campaign, false);
        if (rows)
            for (int j = 0; j < *count; ++j) rows[j].available = true;
        return result;
    }
    // Normally only missions already passed can be flown singly, so the list comes from the
    // pilot's records rather than the catalogue.
    return appendPassedMissions(rows, 0, count, campaign);
}

// Each match overwrites out, so the last available mission in list order that is not a supply
// mission wins. Without a match out keeps its old value, and the result is still true.
bool ScenarioManager::latestAvailableMission(std::string& out, const std::string& campaign) {
    std::string which = campaign;
    if (which.empty() && theMissionLoader) which = theMissionLoader->campaignName();
    std::vector<MissionListRow> rows(100);
    int count = 100;
    getMissionList(rows.data(), &count, which);
    // The count can come back larger than the array, so the loop stops at 100.
    for (int j = 0; j < std::min(count, 100); ++j)
        if (rows[size_t(j)].available && !rows[size_t(j)].isWeaponSupplyMission &&
            !rows[size_t(j)].isAircraftSupplyMission)
            out = rows[size_t(j)].name;
    return true;
}
