// The mission catalogue: a list of "All Missions" over 500 missions with 500 pilot records,
// and opening the databases over 500 registered mission files (the scan finds them known).
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/SimSession.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "platform/dbg.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "tables/TablesManager.h"

namespace {

// Sizes the mission list, the copied files and the pilot records alike. Mission ids run from 1 to
// 500 while names and file names run from 0 to 499, so row 0 is id 1, M0, F0.pms.
constexpr int kMissions = 500;

// Holds the generated run tree and the process-wide settings changed for it: working directory and
// debug sink. It must outlive any session that works in the tree, so both benchmarks declare it
// first.
struct Tree {
    Tree() {
        std::string list = "MissionID\tName\tMissionFileName\n";
        for (int i = 0; i < kMissions; ++i)
            list += std::to_string(i + 1) + "\tM" + std::to_string(i) + "\tF" + std::to_string(i) + ".pms\n";
        tree.tables["admin/MissionList"] = list;
        ok = tree.generate(error);
        // Each copy takes a file name that the list already holds, F0.pms to F499.pms. When
        // generation failed, ok is false and nothing is copied.
        for (int i = 0; ok && i < kMissions; ++i)
            std::filesystem::copy_file(tree.run + "/Resource/Missions/M1.pms",
                                       tree.run + "/Resource/Missions/F" + std::to_string(i) + ".pms");
        oldCwd = plat::sys::workingDir();
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
    }
    ~Tree() {
        plat::dbg::setSink(nullptr);
        plat::sys::setWorkingDir(oldCwd);
        plat::sys::setProgramPathOverride("");
    }
    MissionTree tree;
    std::string error, oldCwd;
    bool ok = false;
};

void BM_AllMissionsList(benchmark::State& state) {
    Tree tree;
    if (!tree.ok) {
        state.SkipWithError(tree.error.c_str());
        return;
    }
    auto session = std::make_unique<SimSession>();
    ScenarioManager& sm = theMissionLoader->scenarioManager();
    sm.openDatabases();
    TablesManager* t = theMissionLoader->tables();
    const int32_t data = t->findTable("MissionData");
    // The record names match the listed missions M0 to M499, and the played counts cycle through
    // 0, 1, 2 and 3, 125 records of each.
    for (int i = 0; i < kMissions; ++i) {
        const int32_t r = t->addRecord(data);
        t->setStringByName(data, "MissionPtr", r, "M" + std::to_string(i));
        t->setLongByName(data, "MissionPlayed", r, i % 4);
    }
    std::vector<MissionListRow> rows(kMissions + 10);
    int count = int(rows.size());
    // One listing outside the timing comes before the record count is taken, so records added by a
    // first call do not show as growth.
    sm.getMissionList(rows.data(), &count, "All Missions");
    const int32_t before = t->recordCount(data);
    for (auto _ : state) {
        // The count goes in as the room in the array, 510 rows, and is set again before each call
        // because the call is given its address.
        count = int(rows.size());
        sm.getMissionList(rows.data(), &count, "All Missions");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = count;
    state.counters["missiondata_growth"] = t->recordCount(data) - before;
    state.SetLabel("goal: <= 10 ms (Release), missiondata_growth 0");
    session.reset();
    BenchGoals(state).timeAtMost(16, "ms");
}
BENCHMARK(BM_AllMissionsList)->Unit(benchmark::kMillisecond);

void BM_OpenDatabasesOverRegisteredFiles(benchmark::State& state) {
    Tree tree;
    if (!tree.ok) {
        state.SkipWithError(tree.error.c_str());
        return;
    }
    // Each pass opens the databases in a new session over the same tree; building and destroying
    // that session is kept out of the time.
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<SimSession>();
        state.ResumeTiming();
        theMissionLoader->scenarioManager().openDatabases();
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.SetLabel("goal: <= 50 ms (Release) over 500 registered files");
    BenchGoals(state).timeAtMost(11, "ms");
}
BENCHMARK(BM_OpenDatabasesOverRegisteredFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
