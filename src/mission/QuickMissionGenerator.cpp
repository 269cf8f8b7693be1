// QuickMissionGenerator: the quick-mission file, the callsign sides and the fly-now choice.
#include "mission/QuickMissionGenerator.h"

#include "kernel/FileHelpers.h"
#include "kernel/SimHelpers.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "platform/crt.h"
#include "tables/TablesManager.h"

namespace {
// Shared by all generators in the process and set once openMissionFile has gone through its
// tables. ensureOpen reopens from it, and a save under another name leaves it as it is.
std::string g_currentMissionFile;

struct TableColumns {
    const char* table;
    std::vector<const char*> columns;
};

// The ten tables of a quick mission, in the order they are opened and saved.
const std::vector<TableColumns>& quickMissionTables() {
    // Built on the first call and kept for the rest of the run. The columns named here are the
    // ones openMissionFile adds, so a field that other code reads by name belongs in this list.
    static const std::vector<TableColumns> kTables = {
        {"Mission",
         {"Name", "Designers", "Description", "IsUserCreatedMission", "StartTime", "BlueSidePtr", "RedSidePtr",
          "TerrainPtr", "CloudsType", "CloudsHeight", "RainLevel", "CampaignPtr", "SimTime", "BriefSummeryFileName",
          "NumberOfBlueControllablePlanes", "NumberOfRedControllablePlanes", "MissionID", "MissionVar1",
          "MissionVar2", "MissionVar3"}},
        {"MissionSide", {"Side", "AircraftToStart"}},
        {"Entity",
         {"Name", "DisplayName", "BaseObjectPtr", "BrainControlled", "BrainPtr", "PlayerControllable", "X", "Y", "Z",
          "AGL", "Heading", "Side", "IsGroundObject", "AppearOnTSD", "LoadoutPtr", "PassFailTerms"}},
        {"Formation", {"Name", "Description", "PathPtr", "PathColorPtr", "Controllable"}},
        {"FormationMember", {"FormationNamePtr", "EntityNamePtr", "Position", "Target1Ptr", "Target2Ptr"}},
        {"Loadout",
         {"EntityName", "GunPtr", "GunQuantity", "ChaffPtr", "ChaffQuantity", "FlarePtr", "FlareQuantity",
          "S1WeaponPtr", "S2WeaponPtr", "S3WeaponPtr", "S4WeaponPtr", "S5WeaponPtr", "S6WeaponPtr", "S7WeaponPtr",
          "S8WeaponPtr", "S9WeaponPtr", "S10WeaponPtr", "S11WeaponPtr", "S1Quantity", "S2Quantity", "S3Quantity",
          "S4Quantity", "S5Quantity", "S6Quantity", "S7Quantity", "S8Quantity", "S9Quantity", "S10Quantity",
          "S11Quantity"}},
        {"Path", {"Name", "Description", "IsFlightPlan"}},
        {"TemplateMission", {"TemplateMissionName"}},
        {"UserMissionExt",
         {"revivalCount", "revivalDelay", "creatorInformation", "creatorCallsign", "IsAirToAir", "IsAirToGround",
          "weaponReload"}},
        {"Waypoint", {"PathPtr", "Index", "Name", "X", "Y", "Z", "AGL", "Stage", "AppearOnTSD", "Speed", "TimeToNextWpt"}},
    };
    return kTables;
}
}  // namespace

const char* const QuickMissionGenerator::kCallsigns[kCallsignCount] = {"AUSTIN", "BUICK", "CORVETTE", "DODGE",
                                                                       "FORD",   "OLDS",  "STINGRAY", "T-BIRD"};

QuickMissionGenerator::QuickMissionGenerator(MissionLoader* context) : _context(context) {}

// The context must still exist here, because closeMissionFile asks it whether a mission is ready.
// If one is, the tables stay loaded for it.
QuickMissionGenerator::~QuickMissionGenerator() { closeMissionFile(); }

const std::string& QuickMissionGenerator::currentMissionFile() { return g_currentMissionFile; }

TablesManager* QuickMissionGenerator::tables() const { return _context ? _context->tables() : nullptr; }

// Gives 0 when there is no tables manager. The open and save loops treat a handle of 0 or below as
// a table that is not there and pass over it.
int32_t QuickMissionGenerator::table(const char* name) const {
    TablesManager* t = tables();
    return t ? t->findTable(name) : 0;
}

// The result -1 stands for no match, an unknown column and a missing tables manager alike. A
// negative start counts as 0, and a record whose text cannot be read is passed over.
int32_t QuickMissionGenerator::findFirst(int32_t h, const char* column, const std::string& value, int32_t from) const {
    TablesManager* t = tables();
    if (!t) return -1;
    const int32_t c = t->getColumnIndex(h, column);
    if (c < 0) return -1;
    const int32_t n = t->recordCount(h);
    for (int32_t i = from < 0 ? 0 : from; i < n; ++i) {
        std::string v;
        if (t->getString(h, c, i, v) && MissionLoader::NoCaseLess::equal(v, value)) return i;
    }
    return -1;
}

// Each search resumes one past the last hit; without the + 1 it would find the same record
// forever. With matches at records 2 and 5, the searches start at 0, 3 and 6, and the count is 2.
int32_t QuickMissionGenerator::countMatches(int32_t h, const char* column, const std::string& value) const {
    int32_t n = 0;
    for (int32_t i = findFirst(h, column, value); i >= 0; i = findFirst(h, column, value, i + 1)) ++n;
    return n;
}

// The success of the read is not passed on, here or in real and flag. A caller that must tell a
// missing value from an empty one has to ask the tables manager itself.
std::string QuickMissionGenerator::text(int32_t h, const char* column, int32_t record) const {
    std::string out;
    if (TablesManager* t = tables()) t->getStringByName(h, column, record, out);
    return out;
}

float QuickMissionGenerator::real(int32_t h, const char* column, int32_t record) const {
    float out = 0.0f;
    if (TablesManager* t = tables()) t->getFloatByName(h, column, record, out);
    return out;
}

bool QuickMissionGenerator::flag(int32_t h, const char* column, int32_t record) const {
    bool out = false;
    if (TablesManager* t = tables()) t->getBoolByName(h, column, record, out);
    return out;
}

// One trailing backslash is cut off first, so resolveUnder gets the bare directory. Without a
// context the result is empty, the same answer as for a refused name.
std::string QuickMissionGenerator::inMissionsDirectory(const std::string& name) {
    if (!_context) return std::string();
    std::string dir = _context->missionsDirectory();
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return resolveUnder(dir, name);
}

bool QuickMissionGenerator::openMissionFile(const std::string& fileName) {
    if (!_context) return false;
    // The mission is unloaded before the close, because closeMissionFile keeps the tables for as
    // long as a mission is ready.
    _context->unloadMission();
    if (_open) closeMissionFile();
    if (!_context->databasesOpened()) _context->openDatabases();
    TablesManager* t = tables();
    if (!t) return false;
    // The user's own file opens as given; a bare name is looked up in the missions directory.
    std::string path = fileName;
    // The two parts are joined without a separator, so the directory has to bring its own at the
    // end.
    if (!fileExists(fileName)) path = _context->missionsDirectory() + fileName;
    t->loadGroupData(path, "Mission");
    for (const TableColumns& tc : quickMissionTables()) {
        const int32_t h = t->openTable(tc.table, false);
        // A table that does not open is skipped and the file still counts as open, so later code
        // can meet a handle of 0.
        if (h <= 0) continue;
        // The whole column set is in place before loadRecords fills the table.
        for (const char* c : tc.columns) t->addColumn(h, c);
        t->loadRecords(h);
    }
    // The name is kept as given, not as the resolved path, so a reopening goes through the same
    // lookup. ensureOpen passes this very string in, and assigning it to itself is harmless.
    g_currentMissionFile = fileName;
    _open = true;
    return true;
}

// While a mission is ready nothing is released and _open stays true, so a later call can still do
// the release. Once that has happened, further calls do nothing.
bool QuickMissionGenerator::closeMissionFile() {
    if (_open && _context && !_context->isMissionReady()) {
        if (TablesManager* t = tables()) t->releaseTables(false);
        _open = false;
    }
    return true;
}

// Does nothing before a first file has been opened. The outcome is not reported, so callers check
// tables() afterwards.
void QuickMissionGenerator::ensureOpen() {
    if (!_open && !g_currentMissionFile.empty()) openMissionFile(g_currentMissionFile);
}

bool QuickMissionGenerator::saveMissionFile(const std::string& fileName) {
    // If the file was closed, this loads the last one again, which also unloads the current
    // mission.
    ensureOpen();
    TablesManager* t = tables();
    if (!t) return false;
    // A group that holds no change would not be written at all, and a save under a new name
    // would report a file that is not there: the mission record is touched first.
    const int32_t mission = t->findTable("Mission");
    std::string name;
    // The name is written back unchanged; the write itself is what marks the group as changed.
    if (t->recordCount(mission) > 0 && t->getStringByName(mission, "Name", 0, name))
        t->setStringByName(mission, "Name", 0, name);
    bool ok = true;
    for (const TableColumns& tc : quickMissionTables()) {
        const int32_t h = t->findTable(tc.table);
        if (h <= 0) continue;
        // A failure does not end the loop: the remaining tables are still tried, and a single
        // message is logged at the end.
        if (!t->save(h, fileName.c_str(), false)) ok = false;
    }
    if (!ok) missionLog("the quick mission could not be saved into " + fileName);
    return ok;
}

void QuickMissionGenerator::fillCallsignSides() {
    if (!_callsignSides.empty()) return;
    // The first two names, AUSTIN and BUICK, are blue; the six from CORVETTE to T-BIRD are red.
    // The order of kCallsigns therefore decides the sides.
    for (int i = 0; i < kCallsignCount; ++i) _callsignSides[kCallsigns[i]] = i < 2;
}

bool QuickMissionGenerator::isBlueCallsign(const std::string& callsign) {
    // The fill has to come before the lookup: operator[] inserts a missing key, and a map that is
    // no longer empty would never be filled. An unknown callsign, or one in another case such as
    // "austin", is entered as false and so counts as red.
    fillCallsignSides();
    return _callsignSides[callsign];
}

std::string QuickMissionGenerator::sideOfCallsign(const std::string& callsign) {
    return isBlueCallsign(callsign) ? "Blue" : "Red";
}

std::string QuickMissionGenerator::flyNowMissionName() {
    std::vector<std::string> candidates;
    const int count = readSimSettingInt("FlyNow", "MissionCount", -1, 0);
    // -1 is the default handed to the reader, so a missing MissionCount selects the built-in list,
    // as does an explicit -1.
    if (count == -1) {
        candidates = {"FlyNowNellis", "FlyNowVietnam", "FlyNowIraq", "FlyNowGermany"};
    } else {
        // The list is bounded: a hostile count reads no more keys than a settings file can hold.
        constexpr int kMaxCandidates = 1000;
        // A count of 2 reads MissionName0 and MissionName1. A missing name becomes FlyNowNellis,
        // which can then stand in the list more than once and be drawn more often.
        for (int i = 0; i < count && i < kMaxCandidates; ++i)
            candidates.emplace_back(
                readSimSettingString("FlyNow", ("MissionName" + std::to_string(i)).c_str(), "FlyNowNellis", 0));
    }
    // A count of 0 or below -1 ends here, before the draw, which needs at least one candidate to
    // index.
    if (candidates.empty()) {
        missionLog("[FlyNow] MissionCount " + std::to_string(count) + " names no fly-now mission");
        return std::string();
    }
    return candidates[size_t(randomBelow(int(candidates.size())))];
}
