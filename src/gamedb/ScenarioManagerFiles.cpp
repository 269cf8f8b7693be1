// ScenarioManager: the search path, the registration of mission files, removal, and the
// reads of a mission file's header and changeable aircraft.
#include <algorithm>

#include "gamedb/ScenarioManager.h"
#include "kernel/FileHelpers.h"
#include "kernel/PlayerNotice.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "mission/MissionTableReader.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "tables/TablesManager.h"

namespace {

// Used when the setting is missing. The closing semicolon adds no directory, because
// searchDirectories drops empty parts.
constexpr const char* kDefaultSearchPath = "resource\\missions;resource\\missions\\qme;resource\\missions\\ume;";

// The Mission columns a catalogue record copies as text (MissionID is given its own value).
constexpr const char* kCopiedColumns[] = {
    "Name", "TerrainPtr", "CampaignPtr", "SimTime", "StartTime", "BriefSummeryFileName",
    "NumberOfBlueControllablePlanes", "NumberOfRedControllablePlanes", "IsAircraftSupplyMission",
    "IsWeaponSupplyMission", "RequiredRank", "Date", "RequiredForGameMedal", "MissionBonus",
    "RequiredForCampaignMedal", "RequiredPrevMissionPtr"};

TablesManager* tablesOf() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

// Folds only the letters A to Z, independent of the locale; bytes outside that range must match
// exactly.
bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A table of the mission file just loaded, with the columns named.
int32_t openLookTable(TablesManager* t, const char* table, std::initializer_list<const char*> columns) {
    const int32_t h = t->openTable(table, false);
    if (h <= 0) return -1;
    for (const char* c : columns) t->addColumn(h, c);
    t->loadRecords(h);
    return h;
}

}  // namespace

// Reads the setting anew on every call, so a changed path takes effect at the next search. Empty
// parts are dropped: "a;;b;" gives a and b.
std::vector<std::string> ScenarioManager::searchDirectories() const {
    const std::string path = readSimSettingString("ScenarioManager", "MissionSearchPath", kDefaultSearchPath, 0);
    std::vector<std::string> out;
    std::string part;
    for (char c : path) {
        if (c == ';') {
            if (!part.empty()) out.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

// The first directory in search order wins, and the name must match the listed one exactly,
// including case.
bool ScenarioManager::findMissionDirectory(const std::string& fileName, std::string& directory) const {
    for (const std::string& dir : searchDirectories()) {
        for (const std::string& name : plat::fs::findFiles(dir + "\\*.pms"))
            if (name == fileName) {
                directory = dir;
                return true;
            }
    }
    return false;
}

bool ScenarioManager::findMissionPath(const std::string& fileName, std::string& path) const {
    path = fileName;
    if (fileExists(path)) return true;
    std::string name = fileName;
    // An absolute path that does not open is reduced to its file name, so C:\old\a.pms is then
    // looked for as a.pms in the known folders. A relative name keeps its subfolders.
    if (plat::fs::isAbsolute(name)) name = fileNamePart(name);
    if (theMissionLoader) {
        // Joined without a separator, so missionsDirectory() has to end with one; the search
        // directories below get theirs added.
        path = theMissionLoader->missionsDirectory() + name;
        if (fileExists(path)) return true;
    }
    for (const std::string& dir : searchDirectories()) {
        path = dir + "\\" + name;
        if (fileExists(path)) return true;
    }
    path = name;
    return false;
}

std::string ScenarioManager::resolveMissionPath(const std::string& fileName) const {
    std::string path;
    findMissionPath(fileName, path);
    return path;
}

// Loads the file into the table group "Mission". After true the caller owes one endLook, and must
// copy out what it needs before that; after false there is nothing left to release.
bool ScenarioManager::loadMissionFileForLook(const std::string& fileName, bool partialWillDo) {
    TablesManager* t = tablesOf();
    if (!t) return false;
    const std::string path = resolveMissionPath(fileName);
    const bool exists = fileExists(path);
    // The existence test comes first because resolveMissionPath also returns a name that does not
    // open. With partialWillDo a failed load of an existing file still counts as success, and the
    // group stays loaded for the caller.
    if (!exists || !t->loadGroupData(path, "Mission")) {
        // A damaged file still shows what it holds; the loader's check names its fault.
        if (exists && partialWillDo) return true;
        missionLog("mission file \"" + fileName + "\" does not load" +
                   (t->loadProblem().empty() ? std::string() : ": " + t->loadProblem()));
        // Released only after the log line, which still reads the load problem from the tables.
        endLook();
        return false;
    }
    return true;
}

void ScenarioManager::endLook() {
    if (TablesManager* t = tablesOf()) t->releaseGroup("Mission");
}

// Files are recognised by bare name, so when two directories hold the same file name, the one in
// the earlier directory is registered and the later one is passed over.
void ScenarioManager::scanMissionFiles() {
    for (const std::string& dir : searchDirectories()) scanMissionDirectory(dir);
}

// Registers only files whose name no MissionList record holds. A file that registerMissionFile
// refuses leaves no record behind, so it is tried again at the next scan.
void ScenarioManager::scanMissionDirectory(const std::string& directory) {
    TablesManager* t = tablesOf();
    if (!t) return;
    const MissionTableHandles& h = missionTableHandles;
    for (const std::string& file : plat::fs::findFiles(directory + "\\*.pms")) {
        // The received mission is flown under its own name and never listed.
        if (equalNoCase(file, kReceivedMissionFile)) continue;
        bool known = false;
        // Read again for each file, because the registration at the end of the loop adds records.
        const int32_t rows = t->recordCount(h.missionList);
        for (int32_t i = 0; i < rows && !known; ++i) {
            std::string registered;
            t->getString(h.missionList, h.missionListMissionFileName, i, registered);
            known = equalNoCase(registered, file);
        }
        // The full path is passed so that this very file is opened, not one of the same name that
        // the search would find earlier.
        if (!known) registerMissionFile(directory + "\\" + file);
    }
}

// Looks into the file, settles its name and id against the MissionList, adds one record and saves
// the list. The look stays open until the columns are copied, so every way out after the load has
// to go through endLook.
bool ScenarioManager::registerMissionFile(const std::string& fileName) {
    TablesManager* t = tablesOf();
    const MissionTableHandles& h = missionTableHandles;
    if (!t || h.missionList <= 0) return false;
    const std::string base = fileNamePart(fileName);
    if (!loadMissionFileForLook(fileName)) return false;
    // Repeats kCopiedColumns and adds MissionID. Keep the two in step: the copy further down skips
    // a column that either table lacks, without any message.
    const int32_t mission = openLookTable(t, "Mission", {"Name", "TerrainPtr", "CampaignPtr", "SimTime", "StartTime",
                                                          "BriefSummeryFileName", "NumberOfBlueControllablePlanes",
                                                          "NumberOfRedControllablePlanes", "IsAircraftSupplyMission",
                                                          "IsWeaponSupplyMission", "RequiredRank", "Date",
                                                          "RequiredForGameMedal", "MissionBonus",
                                                          "RequiredForCampaignMedal", "RequiredPrevMissionPtr",
                                                          "MissionID"});
    const int32_t list = h.missionList;
    // The first id from the given one (0: the first of the user missions), stepping by step,
    // that no record holds.
    auto freeId = [&](int32_t id, int32_t step = 1) {
        if (id == 0) id = kFirstUserMissionId;
        // Starts over after every clash, since the next id may belong to a record already passed.
        // With 10001 and 10000 taken in that order, a start at 10000 clashes with the second
        // record, then 10001 with the first, and 10002 is returned.
        for (bool clash = true; clash;) {
            clash = false;
            const int32_t n = t->recordCount(list);
            for (int32_t i = 0; i < n; ++i) {
                int32_t taken = 0;
                t->getLong(list, h.missionListMissionId, i, taken);
                if (taken == id) {
                    id += step;
                    clash = true;
                    break;
                }
            }
        }
        return id;
    };
    int32_t record = -1;
    if (t->recordCount(mission) <= 0) {
        // Still registered, so that the file is not looked at again.
        const int32_t before = t->recordCount(list);
        record = t->addRecord(list);
        if (record < 0) {
            endLook();
            return false;
        }
        // The number is the record count from before the new record was added, so a file without a
        // mission that arrives in an empty list becomes DummyName0.
        t->setString(list, h.missionListName, record, "DummyName" + std::to_string(before));
        // The mission id is the list's key: a second record under id 0 would keep the saved
        // list from reading cleanly at the next start. Such records take free ids below 0.
        t->setLong(list, h.missionListMissionId, record, freeId(-1, -1));
    } else {
        std::string name;
        t->getStringByName(mission, "Name", 0, name);
        const int32_t rows = t->recordCount(list);
        // A mission name may belong to one file only. A record of that name from another file
        // stops the registration; one from the same file is replaced.
        for (int32_t i = 0; i < rows; ++i) {
            std::string other, otherFile;
            t->getString(list, h.missionListName, i, other);
            if (!equalNoCase(other, name)) continue;
            t->getString(list, h.missionListMissionFileName, i, otherFile);
            if (!equalNoCase(otherFile, base)) {
                missionLog("mission file \"" + fileName + "\" names the mission \"" + name +
                           "\" of another file; not registered");
                endLook();
                return false;
            }
            // The old record has to go before freeId runs, or the file would clash with itself: a
            // mission with id 10005 would move to 10006 on every renewal. The loop must end here
            // because the row count is now out of date.
            t->deleteRecord(list, i);  // the file is registered again
            break;
        }
        int32_t id = 0;
        t->getLongByName(mission, "MissionID", 0, id);
        // A MissionID of 0 becomes the first free id from 10000 upwards; any other id is kept if
        // it is free and otherwise counted up.
        id = freeId(id);
        record = t->addRecord(list);
        if (record < 0) {
            endLook();
            return false;
        }
        for (const char* column : kCopiedColumns) {
            // Copies only what both tables know, so a mission file without some of these columns
            // still registers with the rest.
            if (t->getColumnIndex(mission, column) < 0 || t->getColumnIndex(list, column) < 0) continue;
            std::string value;
            if (t->getStringByName(mission, column, 0, value)) t->setStringByName(list, column, record, value);
        }
        t->setLong(list, h.missionListMissionId, record, id);
    }
    // Only the bare name is stored. The scan compares against it, and removeMission accepts
    // nothing else for deletion.
    t->setString(list, h.missionListMissionFileName, record, base);
    endLook();
    t->save(list, nullptr, false);
    return true;
}

// Takes the first record of that name, ignoring case. Its file is deleted only under the
// conditions below, but the record goes and the list is saved in either case.
void ScenarioManager::removeMission(const std::string& name) {
    TablesManager* t = tablesOf();
    const MissionTableHandles& h = missionTableHandles;
    if (!t || h.missionList <= 0) return;
    const int32_t rows = t->recordCount(h.missionList);
    for (int32_t i = 0; i < rows; ++i) {
        std::string other;
        t->getString(h.missionList, h.missionListName, i, other);
        if (!equalNoCase(other, name)) continue;
        std::string file;
        t->getString(h.missionList, h.missionListMissionFileName, i, file);
        // The stored name is a bare file name of a search directory; anything else names a
        // file the catalogue does not own.
        bool removed = false;
        if (!file.empty() && safeComponent(file) == file) {
            // The file that the normal search would open. The missions directory comes before the
            // search path there, so if the name is found in a folder that is not a search
            // directory, no candidate equals it and nothing is deleted.
            const std::string found = plat::fs::resolve(resolveMissionPath(file));
            for (const std::string& dir : searchDirectories()) {
                const std::string candidate = plat::fs::resolve(dir + "\\" + file);
                // Both sides have gone through resolve, so different spellings of one path can
                // compare equal.
                if (candidate == found && plat::fs::isRegularFile(candidate)) {
                    removed = deleteFile(candidate);
                    break;
                }
            }
        }
        if (!removed && fileExists(resolveMissionPath(file)))
            missionLog("the file \"" + file + "\" of the removed mission \"" + name +
                       "\" lies outside the mission search path; it is kept");
        // No further row is visited after this, so the shifted indexes and the old row count do no
        // harm.
        t->deleteRecord(h.missionList, i);
        t->save(h.missionList, nullptr, false);
        return;
    }
}

bool ScenarioManager::resolveUserMission(SelectedEntry& out) {
    TablesManager* t = tablesOf();
    if (!t || !theMissionLoader) return false;
    const std::string path = theMissionLoader->missionsDirectory() + kReceivedMissionFile;
    if (!fileExists(path)) {
        playerNotice(std::string("no mission has been received: the missions folder holds no ") + kReceivedMissionFile);
        return false;
    }
    bool found = false;
    // A failed load has already released its tables, which is why endLook stands only inside this
    // branch. The full path was just seen to exist, so it is opened as given without a search.
    if (loadMissionFileForLook(path)) {
        const int32_t mission = openLookTable(
            t, "Mission", {"Name", "CampaignPtr", "MissionID", "IsAircraftSupplyMission", "IsWeaponSupplyMission"});
        found = t->recordCount(mission) > 0;
        if (found) {
            t->getStringByName(mission, "Name", 0, out.name);
            t->getStringByName(mission, "CampaignPtr", 0, out.campaign);
            t->getLongByName(mission, "MissionID", 0, out.id);
            t->getBoolByName(mission, "IsAircraftSupplyMission", 0, out.aircraftSupply);
            t->getBoolByName(mission, "IsWeaponSupplyMission", 0, out.weaponSupply);
        }
        endLook();
    }
    if (!found) {
        playerNotice("the received mission file holds no mission; it cannot be flown");
        return false;
    }
    // The bare name, as the catalogue stores it. The id set next is raised to at least 10000: 0
    // becomes 10000, while 10007 stays.
    out.file = kReceivedMissionFile;
    // Only missions made in the game are sent or kept in a recording; its id says so (the
    // file's own id is often 0, which would load no file at all).
    out.id = std::max(out.id, int32_t(kFirstUserMissionId));
    // A mission without a name gets the selection name, so that the entry is never nameless.
    if (out.name.empty()) out.name = kUserMission;
    return true;
}

// The outputs are written only when a Mission record is found; on false they keep what the caller
// put in.
bool ScenarioManager::readMissionFileHeader(const std::string& fileName, std::string& name,
                                            bool& isAircraftSupplyMission, bool& isWeaponSupplyMission) {
    if (!theMissionLoader) return false;
    // Has to run before the look below, which uses the same tables. Its result is ignored because
    // false only means that they were open already.
    openDatabases();  // also brings the catalogue up to date when the pilot code opened the tables first
    TablesManager* t = tablesOf();
    // A damaged file is accepted here, so its name and status can still be shown as far as they
    // were read.
    if (!t || !loadMissionFileForLook(fileName, true)) return false;
    const int32_t mission = openLookTable(t, "Mission", {"Name", "isWeaponSupplyMission", "isAircraftSupplyMission"});
    const bool found = t->recordCount(mission) > 0;
    if (found) {
        t->getStringByName(mission, "Name", 0, name);
        t->getBoolByName(mission, "isWeaponSupplyMission", 0, isWeaponSupplyMission);
        t->getBoolByName(mission, "isAircraftSupplyMission", 0, isAircraftSupplyMission);
    }
    endLook();
    return found;
}

// The result is true on every path, so callers have to go by *count. Without rows the capacity is
// 0 and only the number of aircraft is reported.
bool ScenarioManager::getChangeablePlanes(const std::string& missionName, PlaneChoice* rows, int* count) {
    TablesManager* t = tablesOf();
    if (!t || !count) return true;
    const int capacity = rows ? std::max(*count, 0) : 0;
    const std::string file = missionFileOf(missionName);
    if (file.empty() || !loadMissionFileForLook(file)) {
        *count = 0;
        return true;
    }
    const int32_t planes = openLookTable(t, "ChangeablePlanes", {"Name"});
    const int32_t n = std::max(t->recordCount(planes), 0);
    // Limits the rows written, not the number reported: with room for 3 and 5 aircraft in the
    // file, 3 rows are filled and *count becomes 5.
    const int32_t k = std::min<int32_t>(n, capacity);
    *count = n;
    for (int32_t i = 0; i < k; ++i) {
        std::string plane;
        t->getStringByName(planes, "Name", i, plane);
        PlaneChoice choice;
        // Gives a handle of its own holding the matching BaseObject records, which has to be
        // closed in each pass. An aircraft without such a record still takes its row, with both
        // strings empty, so row i stays aircraft i.
        const int32_t base = t->findRecordStringInTable("BaseObject", "Name", plane);
        if (t->recordCount(base) > 0) {
            t->getStringByName(base, "DisplayName", 0, choice.displayName);
            t->getStringByName(base, "2DPictureFileName", 0, choice.pictureFile);
        }
        if (base >= 0) t->closeHandle(base);
        rows[i] = choice;
    }
    endLook();
    return true;
}

// Walks the sections CTM0, CTM1 and so on of CTM_DB.ini until one names the loaded mission's
// terrain. The default "error" for a missing name ends the walk, so the sections must be numbered
// without a gap.
bool ScenarioManager::checkTerrainFile(int* cd) const {
    if (cd) *cd = -1;
    if (!theMissionLoader) return false;
    const std::string terrain = theMissionLoader->terrainName();
    const plat::ini::View db(plat::sys::programDir() + "\\CTM_DB.ini");
    for (int i = 0;; ++i) {
        const std::string section = "CTM" + std::to_string(i);
        char name[20] = {};
        db.getString(section.c_str(), "name", "error", name, sizeof name);
        if (terrain == name) {
            char file[100] = {};
            db.getString(section.c_str(), "File0", "error", file, sizeof file);
            // The section names no file, so there is nothing to test and *cd stays -1.
            if (std::string(file) == "error") return false;
            // Set before the file is tested, so that the caller learns the section's CD value even
            // when the result is false.
            if (cd) *cd = int(int32_t(db.getInt(section.c_str(), "CD", -1)));
            return fileExists(file);
        }
        if (std::string(name) == "error") return false;
    }
}
