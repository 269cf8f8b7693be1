// The quick mission build of eight four-ship flights with 3 SAM and 3 AAA sites, saves
// included, and the loadout editor's list of every weapon an F16 can take, over the project's
// sample tables.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MBrain/FormationsManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "mission/QuickMissionGenerator.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/sys.h"
#include "BenchGoal.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file with its bytes unchanged, line ends included. A file that cannot be opened
// gives an empty string.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A session over the sample tables, in a run tree of its own.
struct SampleSession {
    SampleSession() {
        const fs::path data = fs::path(VEXA_SOURCE_DIR) / "data";
        // The key of a table is its path below data/tables, without the extension and with forward
        // slashes: admin/MissionList.tsv becomes admin/MissionList.
        for (const auto& e : fs::recursive_directory_iterator(data / "tables"))
            if (e.is_regular_file() && e.path().extension() == ".tsv")
                tree.tables[fs::relative(e.path(), data / "tables").replace_extension("").generic_string()] = readText(e.path());
        tree.settings = readText(data / "settings" / "sim.ibx");
        std::string error;
        ok = tree.generate(error);
        oldCwd = plat::sys::workingDir();
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
        // The session is made after the working directory and debug sink are set, and the
        // generator is fetched from the loader only once it exists. The destructor undoes this in
        // the opposite order.
        session = std::make_unique<SimSession>();
        g = theMissionLoader->quickMissionGenerator();
        // A fixed seed starts the random sequence at the same point in each run, so whatever is
        // drawn from it repeats and runs stay comparable.
        plat::crt::srand(1);
        // The mission file is opened only if the tables were generated. Callers must check ok
        // before they write flights or settings.
        ok = ok && g->openMissionFile("QmeDefault.pms");
    }
    ~SampleSession() {
        session.reset();
        plat::dbg::setSink(nullptr);
        plat::sys::setWorkingDir(oldCwd);
        plat::sys::setProgramPathOverride("");
    }
    // Writes one flight for each of the first count callsigns, so count must not exceed the length
    // of kCallsigns. The callsign decides the side, and the side the aircraft: F16 for blue, MiG29
    // otherwise.
    void writeFlights(int count, int planes) {
        for (int i = 0; i < count; ++i) {
            QuickFlight f;
            f.callsign = QuickMissionGenerator::kCallsigns[i];
            f.planeCount = planes;
            f.aircraft = g->isBlueCallsign(f.callsign) ? "F16" : "MiG29";
            f.missionType = "CAP";
            f.altitudeFeet = 5000;
            f.isBlue = g->isBlueCallsign(f.callsign);
            g->writeFlight(f);
        }
    }
    void writeSettings(int sam, int aaa) {
        QuickMissionSettings s;
        // The present settings are read first, so fields not assigned below are written back as
        // they were.
        g->readSettings(s);
        s.terrain = "LasVegas";
        s.startTime = 43200;
        s.missionVar1 = 5;
        s.kind = 4;
        s.samSites = sam;
        s.aaaSites = aaa;
        g->writeSettings(s);
    }

    MissionTree tree;
    std::string oldCwd;
    std::unique_ptr<SimSession> session;
    QuickMissionGenerator* g = nullptr;
    bool ok = false;
};

void BM_BuildQuickMission(benchmark::State& state) {
    SampleSession s;
    if (!s.ok) {
        state.SkipWithError("the sample tables did not generate");
        return;
    }
    s.writeFlights(8, 4);
    s.writeSettings(3, 3);
    s.g->addTargetTemplate("CONVOY");
    double total = 0;
    int builds = 0;
    for (auto _ : state) {
        // Each build is timed by wall clock and the goal is checked against the mean, so one slow
        // build can be offset by quicker ones.
        const auto t0 = std::chrono::steady_clock::now();
        if (!s.g->buildMission("QuickMission.pms")) state.SkipWithError("the build failed");
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++builds;
    }
    BenchGoals(state).atMost("ms_per_build", total / builds, 50.0, "ms");
}
BENCHMARK(BM_BuildQuickMission)->Unit(benchmark::kMillisecond);

// Needs a loaded mission with a flight to arm, so it first builds one with a single four-ship
// flight and no SAM or AAA sites, then selects that file and loads it. None of this is timed.
void BM_AllOptionsF16(benchmark::State& state) {
    SampleSession s;
    if (!s.ok) {
        state.SkipWithError("the sample tables did not generate");
        return;
    }
    s.writeFlights(1, 4);
    s.writeSettings(0, 0);
    s.g->buildMission("QuickMission.pms");
    s.g->closeMissionFile();
    theMissionLoader->scenarioManager().selectMissionFile("QuickMission.pms");
    // Loads step by step until progress reaches 100, but gives up after 200 calls, so a load that
    // stalls cannot hang the benchmark.
    for (int i = 0, p = 0; p < 100 && i < 200; ++i) p = theMissionLoader->loadMission(10000, "Blue");
    int number = -1;
    // Keeps the highest formation number in use. It stays at -1 when there is no manager or no
    // formation, and the check below then stops the benchmark without selecting a flight.
    for (int n = 0; theFormationsManager && n <= FormationsManager::kMaxFormationNumber; ++n)
        if (theFormationsManager->hasFormation(n)) number = n;
    LoadoutManager& lm = theMissionLoader->loadoutManager();
    if (number < 0 || !lm.selectFlight(number)) {
        state.SkipWithError("no flight to plan");
        return;
    }
    std::vector<LoadoutManager::WeaponOption> options(32);
    double total = 0;
    int calls = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Set afresh from the array size, so each call starts with room for all 32 options.
        int n = int(options.size());
        benchmark::DoNotOptimize(lm.allOptions(options.data(), n));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++calls;
    }
    // The goal is in milliseconds per call, although the benchmark's own time column is shown in
    // microseconds.
    BenchGoals(state).atMost("ms_per_call", total / calls, 1.0, "ms");
}
BENCHMARK(BM_AllOptionsF16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
