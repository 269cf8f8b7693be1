#include "gamedb/PilotManager.h"

#include <cstdio>

#include "gamedb/PreferencesManager.h"
#include "mission/MissionLoader.h"
#include "tables/TablesManager.h"

bool PilotManager::loginDefaultPilot() {
    if (!theMissionLoader) return false;
    if (!theMissionLoader->databasesOpened()) theMissionLoader->openDatabases();
    TablesManager* t = theMissionLoader->tables();
    if (!t) return false;
    int32_t h = t->findTable("PlayerData");
    if (h <= 0) return false;
    if (t->getColumnIndex(h, "PilotName") < 0) {
        h = t->openTable("PlayerData", false);
        if (h <= 0) return false;
        t->addColumn(h, "PilotName");
        t->addColumn(h, "DefaultPilotForLogin");
        t->loadRecords(h);
    }
    const int32_t nameColumn = t->getColumnIndex(h, "PilotName");
    const int32_t view = t->findRecordIntByName(h, "DefaultPilotForLogin", 1);
    std::string name;
    if (view >= 0 && t->recordCount(view) > 0) t->getString(view, nameColumn, 0, name);
    else if (t->recordCount(h) > 0) t->getString(h, nameColumn, 0, name);
    if (view >= 0) t->closeHandle(view);
    if (name.empty()) return false;
    return setCurrentPilot(name);
}

bool PilotManager::setCurrentPilot(const std::string& name) {
    if (!theMissionLoader || !theMissionLoader->loadPilot(name)) return false;
    _current = name;
    // The Player tables now come from, and save to, this pilot's file. Loading a data file adds
    // its records, so the previous pilot's go first.
    if (!theMissionLoader->databasesOpened()) {
        theMissionLoader->openDatabases();
    } else if (TablesManager* t = theMissionLoader->tables()) {
        t->releaseGroup("Player");
        t->loadData(theMissionLoader->pilotIniPath());
        t->clearGroupFilter();
        t->addGroupFilter("Player");
        theMissionLoader->loadStandardTables(false);
        t->clearGroupFilter();
    }
    if (TablesManager* t = theMissionLoader->tables()) t->setPlayerFile(theMissionLoader->pilotIniPath());
    PreferencesManager::instance().resetTables();
    PreferencesManager::instance().load();
    std::printf("pilot: %s\n", name.c_str());
    return true;
}

std::string PilotManager::currentCallsign() const {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t || _current.empty()) return {};
    const int32_t view = t->findRecordStringInTable("PlayerData", "PilotName", _current);
    std::string callsign;
    if (t->recordCount(view) > 0) t->getStringByName(view, "PilotCallsign", 0, callsign);
    if (view >= 0) t->closeHandle(view);
    return callsign;
}
