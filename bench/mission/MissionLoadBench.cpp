// Whole mission loads of 250, 500 and 1000 Entity rows (as many waypoints, 100 base objects,
// 50 models, 5 brains of 4 rules, two trigger script rows per entity), and the slowest load step
// of each.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "platform/dbg.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

// Builds a table text from a header and n generated rows. Columns are written with '|' and turned
// into tabs in one sweep at the end, header included, so no cell may contain a '|' of its own.
// With n of 0 only the header line remains.
std::string table(const std::string& header, int n, const std::function<std::string(int)>& row) {
    std::string out = header + "\n";
    for (int i = 0; i < n; ++i) out += row(i) + "\n";
    for (char& c : out)
        if (c == '|') c = '\t';
    return out;
}

// Fills the tables of one mission named Big. Rows refer to each other by name, so the divisions
// and remainders below must stay in step with the row counts of the tables they point into.
void fillMission(MissionTree& tree, int entities) {
    const std::string n = std::to_string(entities);
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName", "1|Big|Big.pms"});
    tree.tables["simulation/GraphicRep"] =
        table("Name|3DFileName", 50, [](int i) { return "Rep" + std::to_string(i) + "|m" + std::to_string(i) + ".p3d"; });
    // There are twice as many objects as graphics, so two share each one: Obj3 and Obj53 both use
    // Rep3.
    tree.tables["simulation/BaseObject"] = table("Name|ObjectType|NormalGraphicRepPtr", 100, [](int i) {
        return "Obj" + std::to_string(i) + "|Vehicle|Rep" + std::to_string(i % 50);
    });
    tree.tables["missions/Big/Mission"] = rows({"Name|TerrainPtr|SimTime|MissionID", "Big|LasVegas|36000|1"});
    // Entities cycle through the 100 objects and 5 brains: E137 gets Obj37, B2 and X 80137.
    tree.tables["missions/Big/Entity"] = table("Name|BaseObjectPtr|BrainPtr|X|Y", entities, [](int i) {
        return "E" + std::to_string(i) + "|Obj" + std::to_string(i % 100) + "|B" + std::to_string(i % 5) + "|" +
               std::to_string(80000 + i) + "|90000";
    });
    tree.tables["simulation/Action"] = rows({"Name|Type", "Go|NAVIGATE"});
    // Twenty rows make five brains of four rules: row 7 is rule 3 of B1, named R7. The conditions
    // and actions below use these names, one of each per rule.
    tree.tables["simulation/BrainRule"] = table("BrainPtr|Number|Name", 20, [](int i) {
        return "B" + std::to_string(i / 4) + "|" + std::to_string(i % 4) + "|R" + std::to_string(i);
    });
    tree.tables["simulation/BrainCondition"] = table("BrainRulePtr|ConditionType|OperatorType|Param1", 20, [](int i) {
        return "R" + std::to_string(i) + "|ALTITUDE|>|" + std::to_string(100 * i);
    });
    tree.tables["simulation/BrainAction"] =
        table("BrainRulePtr|NamePtr", 20, [](int i) { return "R" + std::to_string(i) + "|Go"; });
    // Rows 2i and 2i+1 belong to entity i, so row 5 is S1 of E2. S0 leads on to S1, and S1 names
    // itself as the next entry.
    tree.tables["missions/Big/TriggerScript"] =
        table("OwnerEntityPtr|Name|Type|TimeToNextEntry|NextEntry", 2 * entities, [](int i) {
            return "E" + std::to_string(i / 2) + "|S" + std::to_string(i % 2) + "|WAIT|5|S1";
        });
    // Paths of 10 waypoints, as many waypoints as entities.
    tree.tables["missions/Big/Path"] =
        table("Name", entities / 10, [](int i) { return "P" + std::to_string(i); });
    // Waypoint 37 is index 7 of P3, at X 80700. The entity count must be a multiple of ten: 255
    // would make 25 paths, P0 to P24, yet put the last five waypoints on P25.
    tree.tables["missions/Big/Waypoint"] = table("PathPtr|Index|X|Y|Z|Speed", entities, [](int i) {
        return "P" + std::to_string(i / 10) + "|" + std::to_string(i % 10) + "|" + std::to_string(80000 + 100 * (i % 10)) +
               "|90000|1000|200";
    });
}

void BM_MissionLoad(benchmark::State& state) {
    MissionTree tree;
    fillMission(tree, int(state.range(0)));
    std::string error;
    // Returning here needs no clean-up, as the working directory and the debug sink are changed
    // only afterwards.
    if (!tree.generate(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string oldCwd = plat::sys::workingDir();
    plat::sys::setWorkingDir(tree.run);
    plat::dbg::setSink([](const char*) {});
    auto session = std::make_unique<SimSession>();
    double slowest = 0.0;
    for (auto _ : state) {
        int progress = 0;
        // A load is spread over many calls, each returning the progress so far, and the loop ends
        // only at 100 or more. Each call is timed on its own, and the longest over all passes and
        // steps is kept.
        while (progress < 100) {
            const auto t0 = std::chrono::steady_clock::now();
            progress = theMissionLoader->loadMission(1, "Blue");
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        // Unloading is left out of the time, but must happen so that the next pass loads from the
        // start again.
        state.PauseTiming();
        theMissionLoader->unloadMission();
        state.ResumeTiming();
    }
    state.counters["slowest_step_ms"] = slowest;
    // The session goes first, while its working directory and the debug sink are still in place.
    session.reset();
    plat::dbg::setSink(nullptr);
    plat::sys::setWorkingDir(oldCwd);
    plat::sys::setProgramPathOverride("");
    // Linear in the entities: at most 0.15 ms an entity, so 1,000 load in well under a second.
    state.counters["time_per_entity"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The inverted rate is time divided by passes times entities: 150 ms for a load of 1000
    // entities gives 0.15 ms, just on the limit.
    BenchGoals(state).counterAtMost("time_per_entity", 0.15, "ms");
}
BENCHMARK(BM_MissionLoad)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
