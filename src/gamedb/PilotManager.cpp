/*
 * Keeps the pilots' rows in PlayerData and switches the game from one pilot to another. Rows pass
 * through the shared record _working, which loadPilot() fills and savePilot() writes out, for
 * listing, creating and updating alike. _lastLogged names the logged-in pilot, while the mission
 * loader's pilotName() decides which row savePilot() writes, so the loader's pilot has to be set
 * before a save. A log-in also reloads the Player tables and the preferences and resets the career
 * statistics.
 */
#include "gamedb/PilotManager.h"

#include "debrief/CareerTable.h"
#include "debrief/PilotCareerStats.h"
#include "gamedb/PreferencesManager.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/FileHelpers.h"
#include "tables/ColumnValues.h"
#include "mission/MissionLoader.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "tables/TablesManager.h"


namespace {

TablesManager* tablesOf() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

void openDatabases() {
    if (theMissionLoader) theMissionLoader->scenarioManager().openDatabases();
}

bool refuse(const char* what, const std::string& name) {
    plat::dbg::debugOut(("pilot: " + std::string(what) + " refused: \"" + name + "\" is not a plain file name\n").c_str());
    return false;
}

}  // namespace

// At most 63 characters pass. The comparison with safeComponent() refuses a name that function
// would change, instead of storing one name and opening a file under another.
bool PilotManager::isValidPilotName(const std::string& name) {
    return !name.empty() && name.size() < 64 && safeComponent(name) == name && isFileNameValid(name);
}

std::string PilotManager::pilotFile(const std::string& name) {
    return plat::sys::workingDir() + "\\Pilots\\" + name + ".ini";
}

bool PilotManager::loginDefaultPilot() {
    if (!theMissionLoader) return false;
    openDatabases();
    career::Table players(tablesOf(), "PlayerData");
    // setCurrentPilot() keeps this flag at 1 in the logged-in pilot's row and at 0 in the others,
    // so this picks the pilot who logged in last.
    const int32_t r = players.findInt("DefaultPilotForLogin", 1);
    if (r < 0) return false;
    return setCurrentPilot(players.text(r, "PilotName"));
}

bool PilotManager::setCurrentPilot(const std::string& name) {
    if (!isValidPilotName(name)) return refuse("log-in", name);
    if (!theMissionLoader) return false;
    openDatabases();
    // A repeated log-in under the same name skips the reload and just refreshes _working below.
    if (name != _lastLogged) {
        TablesManager* t = tablesOf();
        if (t) t->releaseGroup("Player");
        if (!theMissionLoader->loadPilot(name)) return false;
        if (t) {
            t->loadGroupData(theMissionLoader->pilotIniPath(), "Player");  // the Player tables only
            // The filter holds loadStandardTables() to the Player group. It is cleared before and
            // after, so that no earlier filter joins in and later loads are not limited.
            t->clearGroupFilter();
            t->addGroupFilter("Player");
            theMissionLoader->loadStandardTables(false);
            t->clearGroupFilter();
            t->setPlayerFile(theMissionLoader->pilotIniPath());
        }
        career::Table players(t, "PlayerData");
        for (int32_t r = 0; r < players.count(); ++r)
            players.setInteger(r, "DefaultPilotForLogin", career::Table::equalsNoCase(players.text(r, "PilotName"), name) ? 1 : 0);
        players.save();
        // Drops the table handles cached before releaseGroup(), so that load() looks the tables up
        // again. It also bars saving until load() is done, which keeps the previous pilot's
        // settings out of the new tables.
        PreferencesManager::instance().resetTables();
        PreferencesManager::instance().load();
        if (PilotCareerStats* stats = theMissionLoader->careerRecorder()) stats->reset();
        _lastLogged = name;
        plat::dbg::debugOut(("pilot: " + name + " logged in\n").c_str());
    }
    loadPilot(theMissionLoader->pilotName());
    return true;
}

bool PilotManager::getCurrentPilot(PilotInfo& out) {
    if (!theMissionLoader) return false;
    loadPilot(theMissionLoader->pilotName());
    out = _working;
    return true;
}

// Fills _working from the pilot's row. A name without a row gets placeholder texts and is saved at
// once, so a read can also write the table.
void PilotManager::loadPilot(const std::string& name) {
    openDatabases();
    career::Table players(tablesOf(), "PlayerData");
    const int32_t r = players.find("PilotName", name);
    _working.name = name;
    if (r >= 0) {
        _working.callsign = players.text(r, "PilotCallsign");
        _working.information = players.text(r, "PilotInfo");
        _working.pictureFile = players.text(r, "PilotPictureFileName");
        _working.bestScore = players.integer(r, "BestScore");
        _working.rank = players.text(r, "RankPtr");
        _working.flightTime = ColumnValues::truncate(players.real(r, "TotalFlightTime"));
        _working.flownMissions = players.integer(r, "NumberOfFlownMissions");
        return;
    }
    _working.callsign = kUnknownCallsign;
    _working.rank = kFirstRank;
    _working.information = kDefaultInformation;
    _working.pictureFile.clear();
    savePilot();
}

void PilotManager::savePilot() {
    if (!theMissionLoader) return;
    career::Table players(tablesOf(), "PlayerData");
    int32_t r = players.find("PilotName", theMissionLoader->pilotName());
    if (r < 0) r = players.append();
    if (r < 0) return;
    players.setText(r, "PilotName", _working.name);
    players.setText(r, "PilotCallsign", _working.callsign);
    players.setText(r, "PilotInfo", _working.information);
    players.setText(r, "PilotPictureFileName", _working.pictureFile);
    players.setText(r, "RankPtr", _working.rank);
    players.setInteger(r, "BestScore", _working.bestScore);
    players.setInteger(r, "NumberOfFlownMissions", _working.flownMissions);
    players.setReal(r, "TotalFlightTime", _working.flightTime);
    players.save();
}

// Rows with the deleted marker are not counted. With five rows, one of them deleted, n is 4: a
// count of 10 comes back as 4 and a count of -3 as 0. Entries pass through _working, which
// afterwards holds the last pilot listed.
bool PilotManager::getPilotList(PilotInfo* list, int& count) {
    openDatabases();
    career::Table players(tablesOf(), "PlayerData");
    int n = 0;
    for (int32_t r = 0; r < players.count(); ++r) n += players.text(r, "PilotName") != kDeletedPilot;
    if (!list) {
        count = n;
        return true;
    }
    if (count > n) count = n;
    if (count < 0) count = 0;
    int filled = 0;
    for (int32_t r = 0; r < players.count() && filled < count; ++r) {
        const std::string name = players.text(r, "PilotName");
        if (name == kDeletedPilot) continue;
        loadPilot(name);
        list[filled++] = _working;
    }
    return true;
}

bool PilotManager::createPilot(const std::string& nameIn, const std::string& callsign) {
    const std::string name = nameIn.empty() ? std::string(kDefaultPilot) : nameIn;
    if (!isValidPilotName(name)) return refuse("creation", name);
    if (!theMissionLoader) return false;
    openDatabases();
    // An old file under this name goes first, so that the new pilot does not inherit its tables.
    plat::fs::deleteFile(pilotFile(name));
    _working = PilotInfo();
    _working.name = name;
    _working.callsign = callsign.empty() ? std::string(kDefaultPilot) : callsign;
    _working.information = kDefaultInformation;
    _working.rank = kFirstRank;
    // Makes the new pilot the loader's current one, so that savePilot() below looks for his row
    // and not the previous pilot's. _lastLogged stays as it is: creating is not logging in.
    if (!theMissionLoader->loadPilot(name)) return false;
    savePilot();
    return true;
}

bool PilotManager::deletePilot(const std::string& name) {
    if (!isValidPilotName(name)) return refuse("deletion", name);
    openDatabases();
    TablesManager* t = tablesOf();
    career::Table players(t, "PlayerData");
    const int32_t r = players.find("PilotName", name);
    if (r < 0) return false;
    // getPilotList() skips rows by this marker; it is written while r still names the row.
    players.setText(r, "PilotName", kDeletedPilot);
    t->deleteRecord(players.handle(), r);
    players.save();
    if (career::Table::equalsNoCase(name, _lastLogged)) {
        // Forgotten at once: no later save may write the deleted pilot's tables back to his file.
        _lastLogged.clear();
        _working = PilotInfo();
        t->releaseGroup("Player");
        t->setPlayerFile(std::string());
    }
    plat::fs::deleteFile(pilotFile(name));
    return true;
}

bool PilotManager::updatePilot(const PilotInfo& record) {
    if (record.name != _working.name) return false;
    _working = record;
    savePilot();
    return true;
}

std::string PilotManager::currentCallsign() const {
    career::Table players(tablesOf(), "PlayerData");
    // Read from the table and not from _working, which getPilotList() may have left on another
    // pilot.
    const int32_t r = _lastLogged.empty() ? -1 : players.find("PilotName", _lastLogged);
    return r >= 0 ? players.text(r, "PilotCallsign") : std::string();
}
