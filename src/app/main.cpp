// Headless start of the program until the application frame exists: it makes its own folder
// the working folder, reads sim.ibx through the simulation settings readers, opens the tables
// database and the aircraft tables, flies the fly-now mission through the run loop and
// reports what it did.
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
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimEffectManager/SimEffectManager.h"
#include "CEntity/ControlledAircraft.h"
#include "SimUnit/SimGameEventHandler.h"
#include "TerrainStream/StreamApi.h"
#include "SimUnit/SimulationClock.h"
#include "Weapons/MWeaponHandler.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "app/CMainWindow.h"
#include "app/SimSession.h"
#include "flightmodel/AeroTables.h"
#include "gamedb/ScenarioEvent.h"
#include "kernel/AngleDegrees.h"
#include "kernel/EntityDescriptor.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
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

// The terrain databases CTM_DB.ini lists, through the streaming library.
void reportTerrainDatabases() {
    streamSetIniPath("");
    if (streamInit(nullptr, nullptr, 0, 0, 0, false, true, false, false, "") != 0) {
        std::printf("terrain databases: none (%s)\n", streamGetLastError());
        return;
    }
    std::string list;
    for (std::string name; streamGetNextCTMName(name) == 0 && !name.empty();) list += (list.empty() ? "" : ", ") + name;
    std::printf("terrain databases: %s\n", list.empty() ? "none listed" : list.c_str());
    streamShutdown();
}

const char* sideName(int side) { return side == 1 ? "Blue" : side == 2 ? "Red" : "Green"; }

// Every mission entity (in row order), the player's aircraft, the flights and the reaction events.
void reportEntities(MissionLoader& loader) {
    std::vector<CEntity*> entities;
    for (const auto& [id, e] : loader.missionEntities()) entities.push_back(e);
    std::sort(entities.begin(), entities.end(), [](CEntity* a, CEntity* b) {
        return a->descriptor()->id.sequence < b->descriptor()->id.sequence;
    });
    for (CEntity* e : entities) {
        const EntityDescriptor* d = e->descriptor();
        const Pose p = e->motion() ? e->motion()->getLocation(SimTime(0.0)) : Pose();
        int stores = 0;
        if (e->cockpit())
            for (int s = 0; s < kMissionStationCount; ++s) stores += e->cockpit()->loadedStation(s).quantity > 0;
        if (e->weaponHandler()) stores += int(e->weaponHandler()->weapons().size());
        const int control = e->status() ? e->status()->controlStatus() : 0;
        const BrainRuleList* rules = e->brain() ? e->brain()->rules() : nullptr;
        const std::string ruleText = rules ? std::to_string(rules->count()) : std::string("none");
        ScenarioSensor* sensor = e->scenarioSensor();
        const size_t motion = sensor ? sensor->motionScript().size() : 0;
        const size_t trigger = sensor ? sensor->triggerScript().size() : 0;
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
            Formation* f = theFormationsManager->getFormation(n);
            if (!f) continue;
            int members = 0;
            for (int s = 0; s < Formation::kSlotCount; ++s) members += f->getMemberId(s) != nullEntityId;
            std::printf("flight %d %s: callsign code %d, %d members, %d waypoints\n", n, f->getName().c_str(),
                        f->getCallsign(), members, f->getWaypointCount());
        }
    for (const auto& [id, ev] : loader.scenarioEvents())
        std::printf("reaction event %d %s: message %d \"%s\", %zu influenced entities, %d executions\n", id,
                    ev->name.c_str(), ev->messageId, ev->messageText.c_str(), ev->targets.size(), ev->executionsLeft);
}

// The renderer's start sequence on the main window; false (with the reason printed) when the
// program has to run without pictures.
bool startRenderer(CMainWindow& window, CLTgenAPI& api, int& scene) {
    if (!api.chooseDevice(0) || !api.initDirectDraw(static_cast<plat::ui::Handle>(window.handle()), true) ||
        !api.switchScreenMode(CMainWindow::kClientWidth, CMainWindow::kClientHeight, 16, false) ||
        !api.init("tgen.ini")) {
        std::fprintf(stderr, "vexa: the renderer did not start (see error.c)\n");
        return false;
    }
    // The terrain of this build may refuse a pivot; the frames are then drawn without a scene.
    scene = api.createScene();
    SystemProfile profile;
    api.getSystemProfile(profile);
    std::printf("3D device: %s, %dx%dx%d %s (%s profile)\n", api.deviceName().c_str(), CMainWindow::kClientWidth,
                CMainWindow::kClientHeight, 16, api.isFullScreen() ? "full screen" : "windowed",
                plat::profile::name(plat::profile::current()));
    std::printf("profile %s: CPUSpeed %d, RasterSpeed %d, GeneralRank %d\n", api.profileMeasured() ? "measured" : "read",
                profile.cpuSpeed, profile.rasterSpeed, profile.generalRank);
    return true;
}

// One picture: a cleared frame of the scene, presented.
void presentFrame(CLTgenAPI& api, int scene) {
    api.setTime(plat::time::tickMs());
    if (scene < 0 || !api.render(scene)) api.flushScene();
    api.flip(0);
}

// The fly-now mission through the run loop: selected, loaded one step per main-loop pass,
// started, run for ten seconds of real time with a sample F16 flying, ended.
int runMission(const char* name, const std::function<void()>& eachPass) {
    SimSession session;
    SimGameEventHandler* h = theSimGameEventHandler;
    MissionLoader* loader = theMissionLoader;
    if (!h || !loader) {
        std::fprintf(stderr, "vexa: the simulation did not start\n");
        return 1;
    }
    if (!loader->loadPilot("Demo")) std::printf("pilot: Demo not loaded\n");
    if (!loader->scenarioManager().selectMission(name)) {
        std::fprintf(stderr, "vexa: mission %s could not be selected\n", name);
        return 1;
    }
    int calls = 1;
    std::printf("load call %2d: progress %3d\n", calls, loader->progress());
    while (loader->loadInProgress() && calls < 1000) {
        h->drainRecorderQueues();
        ++calls;
        std::printf("load call %2d: progress %3d\n", calls, loader->missionLoaded() ? 100 : loader->progress());
    }
    if (!loader->missionLoaded()) {
        std::fprintf(stderr, "vexa: mission %s did not load\n", name);
        return 1;
    }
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
    post(*h, 129);
    // A sample F16 flying the flight model through its motion component, level at 3000 m and
    // 200 m/s over the middle of the terrain; the mission's end deletes it with the others.
    auto* f16 = new ControlledAircraft(EntityId(28, 900));
    MMotion& motion = *f16->motion();
    motion.createMotion(30)->aircraftInterface()->setMotionParams(100);
    motion.switchMotionAt(h->getSimTime(), Pose(Vec3(150000, 150000, 3000), EulerAngles(Angle(0), Angle(0), Angle(0.7f))),
                          Vec3(0, 200, 0));
    MotionInput lever = MotionInput::throttle(0.7f);
    motion.handleMotionInput(lever);
    const double flightStart = h->getSimTime();
    std::printf("sample flight: F16 starts at %.0f m, %.1f m/s\n", motion.getPosition(flightStart).z,
                motion.speed(flightStart));
    const uint32_t start = plat::time::tickMs();
    int passes = 0;
    while (plat::time::tickMs() - start < 10000) {
        h->drainRecorderQueues();
        if (eachPass) eachPass();
        ++passes;
        plat::time::sleepMs(16);
    }
    const double simTime = h->getSimTime();
    std::printf("sample flight: after %.1f s at %.0f m, %.1f m/s\n", simTime - flightStart,
                motion.getPosition(simTime + 1e-3).z, motion.speed(simTime));
    post(*h, 127);
    std::printf("mission run: %d main-loop passes, simulation clock at %.2f s, ended %s\n", passes, simTime,
                h->runState() == SimGameEventHandler::Stopped ? "cleanly" : "with the run loop still going");
    std::printf("unload: %s, %zu base objects, %zu paths left\n", loader->missionLoaded() ? "mission still loaded" : "done",
                loader->baseObjects().size(), loader->paths().size());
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
    reportTerrainDatabases();
    CMainWindow window;
    theMainWindow = &window;
    window.create();
    if (!window.handle()) std::fprintf(stderr, "vexa: the main window could not be opened\n");
    CLTgenAPI* api = window.handle() ? window.createRenderer() : nullptr;
    int scene = -1;
    const bool pictures = api && startRenderer(window, *api, scene);
    int frames = 0;
    const int rc = runMission("Single1", [&] {
        plat::ui::Message m;
        while (plat::ui::peek(m)) {
            plat::ui::translate(m);
            plat::ui::dispatch(m);
        }
        if (pictures) {
            presentFrame(*api, scene);
            ++frames;
        }
    });
    if (pictures) std::printf("frames presented: %d\n", frames);
    if (api) api->close();
    std::printf("the application frame is not built yet: nothing more to run\n");
    return rc;
}
