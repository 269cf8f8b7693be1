// MissionLoader: opening the mission databases and reading a mission into the table set.
#include <cmath>

#include "MBrain/CockpitDisplayData.h"
#include "MBrain/FormationsManager.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/MissionStatistics.h"
#include "gamedb/MissionDllLoader.h"
#include "kernel/AircraftDataFiles.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "mission/MissionTableReader.h"
#include "MStatus/MStatus.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "tables/TablesManager.h"

namespace {

// Opens the table set from the missions folder, fills it with the shared databases and then, for
// each mission, with the mission file and its templates. openDatabases has to come first because
// it creates _tables, which the other methods test before they use it. Data arrives in two stages:
// a file is loaded into the table set, then the tables named in the list file are opened, given
// their columns and filled with records. A failure does not stop the sequence; it is logged or
// kept in _databaseProblem or _missionFileProblem, and missionTablesProblem later reduces these to
// one answer.
constexpr const char* kMissionListColumns[] = {
    "MissionID", "Name", "MissionFileName", "StartTime", "CampaignPtr", "BriefSummeryFileName", "SimTime",
    "TerrainPtr", "IsAircraftSupplyMission", "IsWeaponSupplyMission", "RequiredPrevMissionPtr",
    "NumberOfBlueControllablePlanes", "NumberOfRedControllablePlanes", "RequiredRank", "Date",
    "RequiredForGameMedal", "RequiredForCampaignMedal", "MissionBonus"};

// A value as the tables list reads it: at most 255 characters.
std::string listValue(const plat::ini::View& list, const std::string& section, const std::string& key) {
    // Zero-filled, so it is a valid string whatever the call writes. An absent key yields the
    // empty default, which standardTableList takes as the end of a sequence.
    char buf[256] = {};
    list.getString(section.c_str(), key.c_str(), "", buf, sizeof buf);
    return buf;
}

void makeWritable(const std::string& path) {
    if (plat::fs::exists(path) && plat::fs::isReadOnly(path)) plat::fs::setReadOnly(path, false);
}

}  // namespace

std::string MissionLoader::tableListFile() const {
    return readSimSettingString("Scenario", "TableIniFile", "Resource\\Simulation\\TableLIST.ibx", 0);
}

// Can be called again: the structure is created only once, while the data files, the pilot's
// tables and the catalogue handles are loaded anew on each call.
void MissionLoader::openDatabases() {
    const std::string dir = missionsDirectory();
    if (!_tables) {
        _tables = std::make_unique<TablesManager>(dir + "TablesStruct.ini");
        if (!_tables->structureLoaded()) missionLog("the tables structure " + dir + "TablesStruct.ini did not load");
        makeWritable(dir + "Simulation.ini");
    }
    _databaseProblem.clear();
    // Tested outside the creation block because _databaseProblem has just been cleared: a repeated
    // call must report the structure failure again, though it is logged only once.
    if (!_tables->structureLoaded()) _databaseProblem = dir + "TablesStruct.ini did not load";
    // The load stands first in the condition, so both files are tried whatever has failed already.
    // The empty() test keeps the earliest problem, which is likely the cause of the later ones.
    for (const char* file : {"admin.ini", "Simulation.ini"})
        if (!_tables->loadData(dir + file) && _databaseProblem.empty())
            _databaseProblem = dir + file + " did not load: " + _tables->loadProblem();
    if (!_pilotIniPath.empty()) {
        makeWritable(_pilotIniPath);
        // A pilot file fills the Player tables only: one that names an Admin or Simulation
        // table adds nothing to it (and so nothing to what a later save of that group writes).
        _tables->loadGroupData(_pilotIniPath, "Player");
    }
    // Cleared before use to drop a leftover filter, and again after the pass so that these three
    // groups do not narrow a later load.
    _tables->clearGroupFilter();
    for (const char* g : {"Admin", "Player", "Simulation"}) _tables->addGroupFilter(g);
    loadStandardTables(false);
    _tables->clearGroupFilter();

    const int32_t list = _tables->openTable("MissionList", false);
    if (list > 0) {
        for (const char* c : kMissionListColumns) _tables->addColumn(list, c);
        _tables->loadRecords(list);
    }
    // Gets the handle even when the list did not open. The handle is not closed here, since
    // readMission searches the mission list through missionTableHandles.
    missionTableHandles.fillCatalogue(*_tables, list);
    _databasesOpened = true;
}

// Returns the cached list while the path and the file's stamp are unchanged, so an edited list
// file is picked up on the next call. The reference points to the member itself: a later reread
// clears and refills the same vector under anyone still holding it.
const std::vector<MissionLoader::ListedTable>& MissionLoader::standardTableList() {
    const std::string file = tableListFile();
    plat::fs::FileInfo info;
    plat::fs::fileInfo(file, info);
    const plat::fs::FileInfo& last = _standardListStamp;
    if (_standardListRead && file == _standardListFile && info.exists == last.exists && info.size == last.size &&
        info.mtimeNs == last.mtimeNs && info.inode == last.inode && info.device == last.device)
        return _standardList;
    const plat::ini::View list(file);
    _standardList.clear();
    // Keys count up from 0 without gaps: with table0, table1 and table3 present, reading stops at
    // the absent table2 and table3 is not seen. Fields follow the same rule, and a table without
    // field0 is still listed, with no columns.
    for (int i = 0;; ++i) {
        ListedTable table;
        table.name = listValue(list, "StandardLoad", "table" + std::to_string(i));
        if (table.name.empty()) break;
        for (int f = 0;; ++f) {
            std::string field = listValue(list, table.name, "field" + std::to_string(f));
            if (field.empty()) break;
            table.fields.push_back(std::move(field));
        }
        _standardList.push_back(std::move(table));
    }
    _standardListFile = file;
    // This stamp was taken before the file was read. If the file changes during the read, the next
    // comparison differs and the list is read again.
    _standardListStamp = info;
    _standardListRead = true;
    return _standardList;
}

void MissionLoader::loadStandardTables(bool excludeListed) {
    for (const ListedTable& table : standardTableList()) loadStandardTable(table, excludeListed);
}

// Columns are added before the records are loaded. A table that does not open is skipped, so the
// rest of the list still loads.
void MissionLoader::loadStandardTable(const ListedTable& table, bool excludeListed) {
    if (!_tables) return;
    const int32_t h = _tables->openTable(table.name, excludeListed);
    if (h < 0) return;
    for (const std::string& field : table.fields) _tables->addColumn(h, field);
    _tables->loadRecords(h);
}

// An empty name returns without recording a problem; a name that is refused or not found is logged
// and also kept for missionTablesProblem.
void MissionLoader::loadDataFile(const std::string& fileName) {
    if (!_tables || fileName.empty()) return;
    // Mission file names come from the tables: they must stay inside the mission folders.
    if (resolveUnder(".", fileName).empty()) {
        missionLog("data file \"" + fileName + "\" lies outside the mission folders; not loaded");
        _missionFileProblem = "the mission file " + fileName + " lies outside the mission folders";
        return;
    }
    std::string path;
    if (!_scenarioManager.findMissionPath(fileName, path) && !fileExists(path)) {
        missionLog("data file \"" + fileName + "\" not found; its tables stay empty");
        _missionFileProblem = "the mission file " + fileName + " was not found";
        return;
    }
    // Recorded only when no problem is held yet, so a template that fails to load does not replace
    // the message about the mission file itself.
    if (!_tables->loadGroupData(path, "Mission") && _missionFileProblem.empty()) _missionFileProblem = "the mission file " + path + " did not load: " + _tables->loadProblem();
}

// The result is true on every path; a failed load shows up in missionTablesProblem instead.
bool MissionLoader::loadGroupFromFile(const std::string& fileName, const std::string& group) {
    loadDataFile(fileName);
    if (!_tables) return true;
    _tables->clearGroupFilter();
    _tables->addGroupFilter(group);
    loadStandardTables(false);
    _tables->clearGroupFilter();
    return true;
}

void MissionLoader::releaseGroup(const std::string& group) {
    if (_tables) _tables->releaseGroup(group);
}

// An empty string means that no problem was found. The checks run from cause to effect, so a file
// that did not load is named before the empty tables it leaves behind.
std::string MissionLoader::missionTablesProblem() const {
    if (!_tables) return "the tables database is not open";
    if (!_databaseProblem.empty()) return _databaseProblem;
    if (!_missionFileProblem.empty()) return _missionFileProblem;
    auto rows = [&](const char* table) { return _tables->recordCount(_tables->findTable(table)); };
    if (rows("Mission") != 1) return "its Mission table holds " + std::to_string(rows("Mission")) + " records, not one";
    MissionTableReader mission(_tables.get(), "Mission");
    if (mission.text(0, "Name").empty() || mission.text(0, "TerrainPtr").empty())
        return "its Mission record names no mission or no terrain";
    if (rows("Entity") < 1) return "it has no entities";
    if (rows("BaseObject") < 1) return "the simulation tables hold no base objects";
    return "";
}

// Resets the per-mission state, loads the mission file and its templates, loads the shared tables
// again and last takes name, terrain and time from the Mission record. Without _tables it stops
// after the reset.
void MissionLoader::readMission(int missionId) {
    _missionFileProblem.clear();
    _missionId = missionId;
    _entityCounter = 0;
    quickMissionScore[0] = quickMissionScore[1] = 0;
    // The failure box answers OK at once until the window system exists.
    if (!prepareAircraftDataFiles())
        missionLog("message box \"VEXA\": Could not open flight model files [OK]");
    if (_missionLoaded) {
        // The unload forgets the load under way; it is still this one, at its first step.
        const int step = _loadStep;
        unloadMission();
        _loadStep = step;
        _loadInProgress = true;
        _missionId = missionId;
    }
    clearCockpitSharedData();
    // These objects are deleted and made anew so that nothing carries over from the previous
    // mission. Pointers to them must not be kept across this call.
    delete theFormationsManager;
    theFormationsManager = new FormationsManager;
    delete _missionStatistics;
    _missionStatistics = new MissionStatistics;
    delete _messageLog;
    _messageLog = new MissionMessageLog;
    delete _debrief;
    _debrief = new MissionDebrief;
    if (_missionLibraryEnabled) {
        delete _missionLibrary;
        _missionLibrary = new MissionDllLoader;
    }
    // From here on this copy only decides, by being zero or not, whether a mission is read; the
    // list search uses _missionId.
    int id = missionId;
    readStartMissionSetting(id);
    _soundDirectory = readSimSettingString("Scenario", "SoundDirectory", "Resource\\SoundFiles\\", 0);
    // The empty test must come first, as back() on an empty string is undefined. "Sounds" becomes
    // "Sounds\", so a file name can be appended directly.
    if (_soundDirectory.empty() || _soundDirectory.back() != '\\') _soundDirectory += "\\";
    _startTimeOfDay = kNoon;
    if (!_tables) return;

    if (id != 0) {
        const MissionTableHandles& h = missionTableHandles;
        std::string file = _missionFileOverride;
        // With an override file the list is not searched, and selected stays -1, so there is no
        // handle to close at the end.
        const int32_t selected =
            file.empty() ? _tables->findRecordInt(h.missionList, h.missionListMissionId, _missionId) : -1;
        if (file.empty()) {
            if (_tables->recordCount(selected) > 0) _tables->getString(selected, h.missionListMissionFileName, 0, file);
            else missionLog("mission " + std::to_string(_missionId) + " is not in the mission list");
        }
        loadDataFile(file);

        const int32_t templates = _tables->openTable("TemplateMission", false);
        if (templates > 0) {
            _tables->addColumn(templates, "TemplateMissionName");
            _tables->loadRecords(templates);
        }
        MissionTableReader rows(_tables.get(), templates, "TemplateMission");
        SystemProfile profile;
        // Stays false when the API is absent or gives no profile, so the low-resolution names are
        // used only on a machine known to have less than 64 MB.
        const bool lowMemory =
            theCLTgenAPI && theCLTgenAPI->getSystemProfile(profile) && profile.systemMemoryMB < 64;
        for (int32_t i = 0; i < rows.count(); ++i) {
            const std::string name = rows.text(i, "TemplateMissionName");
            // The template's own name serves as the file name unless the mission list has a record
            // for it.
            std::string templateFile = name;
            const int32_t byName = _tables->findRecordString(h.missionList, h.missionListName, name);
            if (_tables->recordCount(byName) > 0) _tables->getString(byName, h.missionListMissionFileName, 0, templateFile);
            // A search can return a handle that holds no records, so closing depends on the handle
            // and not on the record count.
            if (byName >= 0) _tables->closeHandle(byName);
            if (lowMemory) {
                const int32_t lowres = _tables->findRecordStringInTable("LowresBaseNames", "HiresFileName", templateFile);
                if (_tables->recordCount(lowres) > 0)
                    _tables->getStringByName(lowres, "LowresFileName", 0, templateFile);
                if (lowres >= 0) _tables->closeHandle(lowres);
            }
            loadDataFile(templateFile);
        }
        if (selected >= 0) _tables->closeHandle(selected);
    }

    _tables->clearGroupFilter();
    for (const char* g : {"Admin", "Player", "Simulation"}) _tables->addGroupFilter(g);
    loadStandardTables(true);
    _tables->clearGroupFilter();

    if (id != 0) {
        MissionTableReader mission(_tables.get(), "Mission");
        if (mission.count() > 0) {
            _terrainName = mission.text(0, "TerrainPtr");
            _missionName = mission.text(0, "Name");
            const float simTime = mission.real(0, "SimTime", float(kNoon));
            // NaN or infinity would spoil the clock arithmetic, so such a value leaves both the
            // time of day and the clock offset as they were.
            if (std::isfinite(simTime)) {
                _missionTimeOfDay = simTime;
                if (theSimGameEventHandler) theSimGameEventHandler->setClockOffset(simTime);
            } else {
                missionLog("mission SimTime is not a number; the clock keeps its time of day");
            }
            _campaignName = mission.text(0, "CampaignPtr");
        } else {
            missionLog("mission " + std::to_string(_missionId) + " has no Mission record");
        }
        missionTableHandles.fillMission(*_tables);
        if (theFormationsManager) theFormationsManager->getPlayerSwitcher().loadIcons();
    }
}
