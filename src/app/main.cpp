// Headless start of the program until the application frame exists: it makes its own folder
// the working folder, reads sim.ibx through the simulation settings readers, opens the tables
// database and the aircraft tables, runs one short empty mission through the run loop and
// reports what it did.
#include <cstdio>
#include <cstring>
#include <string>

#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "app/SimSession.h"
#include "flightmodel/AeroTables.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "tables/TablesManager.h"

namespace {

void reportPath(const char* section, const char* key, const char* def) {
    const std::string value = readSimSettingString(section, key, def, 0);
    const bool present = !value.empty() && plat::fs::exists(value);
    std::printf("[%s] %s = %s%s\n", section, key, value.empty() ? "(empty)" : value.c_str(),
                value.empty() ? "" : (present ? "" : "  (not found)"));
}

int post(SimGameEventHandler& h, int id, intptr_t w0 = 0, intptr_t w1 = 0) {
    GameEventPayload p;
    p.word0 = w0;
    p.word1 = w1;
    return h.postGameEvent(id, &p);
}

void reportTables() {
    TablesManager tables("Resource\\Missions\\TablesStruct.ini");
    if (!tables.structureLoaded()) {
        std::printf("tables database: not loaded (see TablesMessage.c)\n");
        return;
    }
    auto report = [&](const char* file) {
        if (tables.loadData(file)) return std::string("loaded");
        return "not loaded (" + tables.loadProblem() + ")";
    };
    const std::string admin = report("Resource\\Missions\\admin.ini");
    const std::string sim = report("Resource\\Missions\\Simulation.ini");
    std::printf("tables database: structure loaded, admin %s, simulation %s\n", admin.c_str(), sim.c_str());
}

void reportAircraftTables() {
    const char* names[] = {"default", "F4", "F15", "F16", "C172R", "747"};
    int loaded = 0;
    for (const char* n : names) {
        AeroTables t;
        if (t.load(std::string(AeroTables::kDefaultDirectory) + n + ".atk")) ++loaded;
    }
    std::printf("aircraft tables: %d of %zu loaded from %s\n", loaded, sizeof names / sizeof *names,
                AeroTables::kDefaultDirectory);
}

// An empty mission through the run loop: loaded, started paused, run for about a second of
// real time, ended.
int runEmptyMission() {
    SimSession session;
    SimGameEventHandler* h = theSimGameEventHandler;
    if (!h) {
        std::fprintf(stderr, "vexa: the simulation did not start\n");
        return 1;
    }
    post(*h, 120, 1);
    post(*h, 126, 0, 1);
    if (post(*h, 129) != 0 || h->runState() != SimGameEventHandler::Running) {
        std::fprintf(stderr, "vexa: the mission did not run\n");
        return 1;
    }
    const uint32_t start = plat::time::tickMs();
    int passes = 0;
    while (plat::time::tickMs() - start < 1000) {
        h->drainRecorderQueues();
        ++passes;
        plat::time::sleepMs(16);
    }
    const double simTime = h->getSimTime();
    post(*h, 127);
    std::printf("empty mission: %d main-loop passes, %.2f s of simulation time, ended %s\n", passes, simTime,
                h->runState() == SimGameEventHandler::Stopped ? "cleanly" : "with the run loop still going");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    plat::sys::setCommandLine(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: vexa\nRuns from its own folder with the settings in sim.ibx there.\n");
            return 0;
        }
        std::fprintf(stderr, "vexa: unexpected argument '%s' (try --help)\n", argv[i]);
        return 2;
    }

    const std::string folder = plat::sys::programDir();
    if (!plat::sys::setWorkingDir(folder)) {
        std::fprintf(stderr, "vexa: cannot make %s the working folder\n", folder.c_str());
        return 1;
    }
    std::printf("program folder: %s\n", folder.c_str());

    const std::string& settings = SimSettings::instance().filePath(0);
    if (!fileExists(settings)) {
        std::fprintf(stderr, "vexa: %s not found; built-in defaults in use\n", settings.c_str());
    } else {
        std::printf("settings: %s\n", settings.c_str());
    }

    reportPath("MENU", "VEXADataPath", "");
    reportPath("MENU", "DataPath", "");
    reportPath("MENU", "BriefingPath", "");
    reportPath("Path", "AircraftDb_Path", "");
    reportPath("Scenario", "MissionsDirectory", "missions");
    reportPath("Scenario", "SoundDirectory", "");
    reportPath("Scenario", "TableIniFile", "");
    reportPath("Sound", "SoundFilesPath", "N/A");
    reportPath("Weapons", "weaponsPath", "");
    std::printf("[Debug] IsValidWithoutDll = %d\n", readSimSettingInt("Debug", "IsValidWithoutDll", 1, 0));
    std::printf("[Debug] KbdSensitiviy: keyboard ramp %.1f s\n", keyboardSensitivity());
    std::printf("free disk space: %d KB\n", getFreeDiskSpace());
    reportTables();
    reportAircraftTables();
    const int rc = runEmptyMission();
    std::printf("the application frame is not built yet: nothing more to run\n");
    return rc;
}
