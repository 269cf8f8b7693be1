// The program: a short report of its folder, settings, tables and terrain databases, then the
// application object's start-up, main loop and shut-down. When a mission starts flying, what
// it loaded is reported.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimEffectManager/SimEffectManager.h"
#include "CEntity/ControlledAircraft.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "TerrainStream/StreamApi.h"
#include "SimUnit/SimulationClock.h"
#include "SoundUnit/SoundWnd.h"
#include "Weapons/MWeaponHandler.h"
#include "Weapons/WeaponMotionParams.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "app/CMainWindow.h"
#include "CockpitRender/RenderBridge.h"
#include "SimUnit/SimGlobals.h"
#include "app/CSimApp.h"
#include "app/SensorReport.h"
#include "flightmodel/AeroTables.h"
#include "gamedb/ScenarioEvent.h"
#include "kernel/AngleDegrees.h"
#include "kernel/EntityDescriptor.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "tables/TablesManager.h"

namespace {

// Prints one path setting and whether it exists on disk. An empty value prints as "(empty)" and is
// never looked up; a non-empty one that does not exist gets the "(not found)" mark. The default is
// checked like a configured value, so an absent missions folder shows as "missions  (not found)".
void reportPath(const char* section, const char* key, const char* def) {
    const std::string value = readSimSettingString(section, key, def, 0);
    const bool present = !value.empty() && plat::fs::exists(value);
    std::printf("[%s] %s = %s%s\n", section, key, value.empty() ? "(empty)" : value.c_str(),
                value.empty() ? "" : (present ? "" : "  (not found)"));
}

// The structure file has to load first: without it neither data file is tried. The tables object
// is local, so this only checks that the files load and hands nothing on to the application.
void reportTables() {
    TablesManager tables("Resource\\Missions\\TablesStruct.ini");
    if (!tables.structureLoaded()) {
        std::printf("tables database: not loaded (see TablesMessage.c)\n");
        return;
    }
    // The problem text is fetched straight after the failed load, so it belongs to that file. A
    // failure in the first file does not stop the second from being tried.
    auto report = [&](const char* file) {
        if (tables.loadData(file)) return std::string("loaded");
        return "not loaded (" + tables.loadProblem() + ")";
    };
    const std::string admin = report("Resource\\Missions\\admin.ini");
    const std::string sim = report("Resource\\Missions\\Simulation.ini");
    std::printf("tables database: structure loaded, admin %s, simulation %s\n", admin.c_str(), sim.c_str());
}

// Counts how many of the listed aircraft files load; a failed one only lowers the count. With four
// of the six readable the line says "4 of 6".
void reportAircraftTables() {
    const char* names[] = {"default", "F4", "F15", "F16", "C172R", "747"};
    int loaded = 0;
    for (const char* n : names) {
        // A new object for each name, so nothing loaded for one aircraft can carry over into the
        // next.
        AeroTables t;
        if (t.load(std::string(AeroTables::kDefaultDirectory) + n + ".atk")) ++loaded;
    }
    std::printf("aircraft tables: %d of %zu loaded from %s\n", loaded, sizeof names / sizeof *names,
                AeroTables::kDefaultDirectory);
}

// The terrain databases CTM_DB.ini lists, through the streaming library.
void reportTerrainDatabases() {
    // The ini path is set before streamInit, and the library is shut down again at the end, so
    // this listing is finished before the application object exists.
    streamSetIniPath("");
    // Zero means success here. On failure the function leaves without streamShutdown, since
    // nothing was started.
    if (streamInit(nullptr, nullptr, 0, 0, 0, false, true, false, false, "") != 0) {
        std::printf("terrain databases: none (%s)\n", streamGetLastError());
        return;
    }
    std::string list;
    // Ends on a non-zero return or an empty name, whichever comes first. The separator goes in
    // front of every name but the first, giving "A, B".
    for (std::string name; streamGetNextCTMName(name) == 0 && !name.empty();) list += (list.empty() ? "" : ", ") + name;
    std::printf("terrain databases: %s\n", list.empty() ? "none listed" : list.c_str());
    streamShutdown();
}

// Only 1 and 2 are told apart; every other value, 0 included, reads as Green.
const char* sideName(int side) { return side == 1 ? "Blue" : side == 2 ? "Red" : "Green"; }

// Every mission entity (in row order), the player's aircraft, the flights and the reaction events.
void reportEntities(MissionLoader& loader) {
    // Copied out of the container so the entities can be sorted by their descriptor's sequence
    // number. Every entity must have a descriptor, because both the sort and the print use it
    // unchecked; the other parts may be null.
    std::vector<CEntity*> entities;
    for (const auto& [id, e] : loader.missionEntities()) entities.push_back(e);
    std::sort(entities.begin(), entities.end(), [](CEntity* a, CEntity* b) {
        return a->descriptor()->id.sequence < b->descriptor()->id.sequence;
    });
    for (CEntity* e : entities) {
        const EntityDescriptor* d = e->descriptor();
        const Pose p = e->motion() ? e->motion()->getLocation(SimTime(0.0)) : Pose();
        // Counts loaded stations, not rounds: a station holding six of something adds 1. The
        // weapon handler's built stations are added on top, so an entity with both a cockpit and a
        // handler shows the sum.
        int stores = 0;
        if (e->cockpit())
            for (int s = 0; s < kMissionStationCount; ++s) stores += e->cockpit()->loadedStation(s).quantity > 0;
        if (e->weaponHandler()) stores += e->weaponHandler()->stationsBuilt();
        // An entity without a status object gets 0. The printed line says "brain" only for
        // BRAIN_CONTROLLED and "mission" for any other value.
        const int control = e->status() ? e->status()->controlStatus() : 0;
        const BrainRuleList* rules = e->brain() ? e->brain()->rules() : nullptr;
        // "none" means there is no brain or no rule list; a list that exists but is empty prints
        // 0.
        const std::string ruleText = rules ? std::to_string(rules->count()) : std::string("none");
        ScenarioSensor* sensor = e->scenarioSensor();
        const size_t motion = sensor ? sensor->motionScript().size() : 0;
        const size_t trigger = sensor ? sensor->triggerScript().size() : 0;
        // The place is stored from zero and printed from one. The formation text is a temporary
        // string whose c_str() stays valid until the printf call has finished, so it must not be
        // moved into a pointer beforehand.
        std::printf("entity %-9s type %2d side %-5s at (%.0f, %.0f, %.0f) heading %4.0f, %s, rules %s, scripts %zu/%zu, "
                    "place %s, %d stores, fuel %.0f\n",
                    d->name() ? d->name() : "", d->id.objectType, sideName(d->side), p.position.x, p.position.y,
                    p.position.z, AngleDegrees::fromRadians(p.angles.yaw).value(),
                    control == MStatus::BRAIN_CONTROLLED ? "brain" : "mission",
                    ruleText.c_str(), motion, trigger,
                    d->formation && d->formation->formation
                        ? (d->formation->formation->getName() + " " + std::to_string(d->formation->position + 1)).c_str()
                        : "none",
                    stores, e->cockpit() ? e->cockpit()->engine().getCachedLevel() : 0.0f);
    }
    std::printf("player aircraft: %s\n",
                playerEntity && playerEntity->descriptor()->name() ? playerEntity->descriptor()->name() : "none");
    if (theFormationsManager)
        for (int n = 1; n <= FormationsManager::kMaxFormationNumber; ++n) {
            // Flight numbers run from 1 to the maximum inclusive and may have gaps, which are
            // skipped.
            Formation* f = theFormationsManager->getFormation(n);
            if (!f) continue;
            int members = 0;
            // Each comparison adds 0 or 1, so the sum is the number of occupied slots.
            for (int s = 0; s < Formation::kSlotCount; ++s) members += f->getMemberId(s) != nullEntityId;
            std::printf("flight %d %s: callsign code %d, %d members, %d waypoints\n", n, f->getName().c_str(),
                        f->getCallsign(), members, f->getWaypointCount());
        }
    for (const auto& [id, ev] : loader.scenarioEvents())
        std::printf("reaction event %d %s: message %d \"%s\", %zu influenced entities, %d executions\n", id,
                    ev->name.c_str(), ev->messageId, ev->messageText.c_str(), ev->targets.size(), ev->executionsLeft);
}

// 20 s into the flight: each AI entity's brain interval and the flight commands its brain gave.
class BrainReport : public SimEvent {
public:
    // Used both as the delay when the event is scheduled and as the window of commands printed;
    // the two have to stay equal for the report to cover the whole span.
    static constexpr double kSpan = 20.0;
    explicit BrainReport(double start) : _start(start) {}
    int execute() override {
        // The global is read again here because the event runs 20 s after it was scheduled, when
        // the mission may no longer be there.
        if (!theMissionLoader) return 0;
        std::vector<CEntity*> entities;
        for (const auto& [id, e] : theMissionLoader->missionEntities()) entities.push_back(e);
        std::sort(entities.begin(), entities.end(), [](CEntity* a, CEntity* b) {
            return a->descriptor()->id.sequence < b->descriptor()->id.sequence;
        });
        for (CEntity* e : entities) {
            const MBrain* b = e->brain();
            // The player's aircraft and entities without rules are left out of the brain lines,
            // but stay in the list passed to sensorReport below.
            if (!b || !b->rules() || b->rules()->count() == 0 || e == playerEntity) continue;
            std::string commands;
            for (int i = 0; i < b->commandCount(); ++i) {
                const MBrain::FlightCommandRecord& c = b->command(i);
                // Stopping at the first late record relies on the commands being stored in time
                // order. One given at exactly 20 s still counts. Adding 0.5 before the cut to int
                // rounds to the nearest second, so 7.6 s prints as 8 s.
                if (c.time > _start + kSpan) break;
                // A command the entity's motion could not take (no autopilot) is marked.
                commands += (commands.empty() ? "" : ", ") + std::to_string(c.number) + (c.result < 0 ? " refused" : "") +
                            " at " + std::to_string(int(c.time - _start + 0.5)) + " s";
            }
            std::printf("brain of %-9s every %.1f s%s; flight commands in the first %.0f s: %s\n",
                        e->descriptor()->name() ? e->descriptor()->name() : "", b->updateInterval(),
                        b->updateEventId() ? "" : " (not scanning)", kSpan, commands.empty() ? "none" : commands.c_str());
        }
        for (const std::string& line : sensorReport(entities)) std::printf("%s\n", line.c_str());
        return 0;
    }
    std::string describe() const override { return "File: app/main Class: BrainReport"; }

private:
    double _start;
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before the first output on stdout. Line buffering makes each report line appear as
    // it is finished, even when the output goes to a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Looked for at any position and before anything is changed: no folder is switched and no log
    // is opened when only the help text is wanted.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: vexa [/f <mission>.pms] [/m <mission>.pms] [/fn] [/t] [/p <file>.rec] [/h | /j<address>]\n"
                        "Runs from its own folder with the settings in sim.ibx there.\n");
            return 0;
        }
    plat::sys::setCommandLine(argc, argv);
    const std::string folder = plat::sys::programDir();
    // The table files are named by relative paths, so the working folder has to be right before
    // any report reads them. Failure ends the program with code 1, before a log file is open.
    if (!plat::sys::setWorkingDir(folder)) {
        plat::log::error("start-up: cannot make %s the working folder; the program ends", folder.c_str());
        return 1;
    }
    std::printf("program folder: %s\n", folder.c_str());
    const std::string logFile = plat::log::defaultFilePath(folder);
    if (plat::log::openFile(logFile)) std::printf("log: %s\n", logFile.c_str());
    else plat::log::error("start-up: cannot write the log file %s; only errors are shown, on stderr", logFile.c_str());
    const std::string& settings = SimSettings::instance().filePath(0);
    // An empty text means the settings file can be used. The other branch runs the application
    // without the reports and the flight start hook, and closes the log itself before returning.
    if (!settingsFileProblem(settings).empty()) {
        // The application says why, on the console and in a box, and ends; a report of what
        // the missing settings would have named says nothing.
        CSimApp app;
        const int rc = app.run();
        plat::log::info("VEXA ended with exit code %d", rc);
        plat::log::closeFile();
        return rc;
    }
    std::printf("settings: %s\n", settings.c_str());
    // Info is the level for a missing key too, through the default text. An unknown name leaves
    // the log's file level untouched and only adds a warning.
    plat::log::Level level = plat::log::Level::Info;
    const std::string levelName = readSimSettingString("Debug", "LogLevel", "info", 0);
    if (plat::log::parseLevel(levelName, level)) plat::log::setFileLevel(level);
    else plat::log::warning("settings: [Debug] LogLevel \"%s\" is not error, warning, info or debug; info applies",
                            levelName.c_str());
    plat::log::info("VEXA started in %s", folder.c_str());
    reportPath("MENU", "VEXADataPath", "");
    reportPath("MENU", "DataPath", "");
    reportPath("Path", "AircraftDb_Path", "");
    reportPath("Scenario", "MissionsDirectory", "missions");
    reportPath("Sound", "SoundFilesPath", "N/A");
    std::printf("free disk space: %d KB\n", getFreeDiskSpace());
    reportTables();
    reportAircraftTables();
    reportTerrainDatabases();
    // The file name and the stamp are asked for after load has run. A missing file is only a
    // warning, and start-up goes on.
    if (WeaponMotionParams::load())
        std::printf("weapons: %s%s\n", WeaponMotionParams::filePath().c_str(),
                    WeaponMotionParams::isVerified() ? "" : " (not stamped)");
    else
        plat::log::warning("start-up: %s not found; every weapon takes the default parameters",
                           WeaponMotionParams::filePath().c_str());

    // The mission's report when the flight starts.
    CMainWindow::setFlightStartHook([] {
        // The hook captures nothing, so this static is its only memory: the report appears once
        // per program run, however many flights start. It is set only after the checks pass, so a
        // call made before the mission is ready does not use up the report.
        static bool reported = false;
        if (reported || !theMissionLoader || !theMissionLoader->isMissionReady()) return;
        reported = true;
        MissionLoader* loader = theMissionLoader;
        // Seconds are turned into a clock time that wraps at midnight: 45000 gives 12:30, and
        // 93600 gives 02:00 rather than 26:00.
        const double tod = loader->missionTimeOfDay();
        std::printf("mission: %s, terrain %s, time of day %02d:%02d\n", loader->missionName().c_str(),
                    loader->terrainName().c_str(), int(tod / 3600) % 24, int(tod / 60) % 60);
        std::printf("catalogues: %zu base objects, %zu weapons, %zu models, %zu paths\n", loader->baseObjects().size(),
                    loader->weaponExtensions().size(), loader->graphicReps().size(), loader->paths().size());
        reportEntities(*loader);
        if (theSimEffectManager && theSimEffectManager->weatherSet())
            std::printf("weather: clouds type %d at %.0f, rain %.2f, wind from %.4f rad at %.0f\n",
                        theSimEffectManager->cloudsType(), theSimEffectManager->cloudsHeight(),
                        theSimEffectManager->rainLevel(), theSimEffectManager->windDirection(),
                        theSimEffectManager->windSpeed());
        else
            std::printf("weather: not applied (gameplay option 11)\n");
        if (theCLTgenAPI && theCLTgenAPI->isReady())
            std::printf("3D device: %s, %s (%s profile)\n", theCLTgenAPI->deviceName().c_str(),
                        theCLTgenAPI->isFullScreen() ? "full screen" : "windowed",
                        plat::profile::name(plat::profile::current()));
        if (theSimGameEventHandler) {
            const double now = theSimGameEventHandler->getSimTime();
            auto* report = new BrainReport(now);
            // A refused event still belongs to this code and is deleted here; once accepted it
            // must not be touched again.
            if (!theSimGameEventHandler->scheduleEvent(report, now + BrainReport::kSpan, 0.0)) delete report;
        }
        std::printf("flying; close the window (or press Escape) to end\n");
    });
    registerSoundPage();
    CSimApp app;
    // The hook is already in place at this point, because the flight starts inside this call and
    // it returns only when the application ends.
    const int rc = app.run();
    const RenderBridge& bridge = SimGlobals::instance().renderBridge();
    std::printf("frames presented: %d\n", bridge.framesRendered());
    plat::log::info("VEXA ended with exit code %d", rc);
    // Closed last, so that the exit code line above still reaches the file.
    plat::log::closeFile();
    return rc;
}
