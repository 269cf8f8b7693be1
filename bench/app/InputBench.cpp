// The input object's pass on the fake devices. Goals: a pass with a full burst (32 key and
// 1024 joystick events) within 50 us, an idle pass within 1 us, no heap allocation in either;
// and a new pilot's login with his first preferences load (every option created, about 64
// table saves) within 0.5 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/CDirectInput.h"
#include "AllocationCount.h"
#include "BenchGoal.h"
#include "gamedb/PilotManager.h"
#include "gamedb/PreferencesManager.h"
#include "mission/MissionTestSupport.h"
#include "platform/input/input.h"
#include "platform/time.h"
#include "tables/TablesManager.h"

namespace in = plat::input;

namespace {

struct Devices {
    Devices() {
        in::selectBackend("fake");
        in::fake::JoystickDesc d;
        d.buttons = 32;
        in::fake::attachJoystick(d);
        di.setSink([](uint32_t, uintptr_t, intptr_t) {});
        di.setForegroundTest([] { return true; });
        di.DirectInputCreate();
        di.update();
    }
    // The input object lets go of the devices before the backend that owns them goes.
    ~Devices() {
        di.destroy();
        in::selectBackend("none");
    }
    CDirectInput di;
};

// 32 key changes (16 unbound keys down and up) and 1024 joystick events: the stick swinging
// and buttons that no action uses.
void burst(int round) {
    for (int k = 0; k < 16; ++k) in::fake::keyDown(0x60 + k);
    for (int k = 0; k < 16; ++k) in::fake::keyUp(0x60 + k);
    for (int i = 0; i < 512; ++i) in::fake::setAxis(0, in::kOffsetX, (i * 97 + round) % 65536);
    for (int i = 0; i < 256; ++i) in::fake::setButton(0, 8 + i % 24, (i / 24) % 2 == 0);
    for (int i = 0; i < 256; ++i) in::fake::setAxis(0, in::kOffsetY, (i * 131 + round) % 65536);
}

void BM_UpdateBurst(benchmark::State& state) {
    Devices d;
    long allocations = 0;
    int round = 0;
    int64_t spent = 0;
    for (auto _ : state) {
        burst(round++);
        const long before = allocationCount();
        const int64_t t0 = plat::time::highResNs();
        d.di.update();
        const int64_t t1 = plat::time::highResNs();
        allocations += allocationCount() - before;
        spent += t1 - t0;
        state.SetIterationTime(double(t1 - t0) * 1e-9);
    }
    const double n = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_pass", double(spent) * 1e-3 / n, 50, "us")
        .atMost("allocs_per_pass", double(allocations) / n, 0, "allocations");
}
BENCHMARK(BM_UpdateBurst)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UpdateIdle(benchmark::State& state) {
    Devices d;
    const long before = allocationCount();
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) benchmark::DoNotOptimize(d.di.update());
    const double n = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_pass", double(plat::time::highResNs() - t0) * 1e-3 / n, 1, "us")
        .atMost("allocs_per_pass", double(allocationCount() - before) / n, 0, "allocations");
}
BENCHMARK(BM_UpdateIdle)->Unit(benchmark::kNanosecond);

void BM_FirstRunLoad(benchmark::State& state) {
    MissionTree tree;
    tree.tables["pilot/Preferences"] = rows({"Name|Value|DefaultValue"});
    std::string error;
    if (!tree.generate(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string cwd = plat::sys::workingDir();
    plat::sys::setWorkingDir(tree.run);
    {
        SimSession session;
        int n = 0;
        theMissionLoader->openDatabases();
        PilotManager pilots;
        const int64_t t0 = plat::time::highResNs();
        for (auto _ : state) {
            // A new pilot each time: his file from the master, then his first preferences load.
            pilots.setCurrentPilot("Bench" + std::to_string(n++));
        }
        BenchGoals(state).atMost("s_per_login", double(plat::time::highResNs() - t0) * 1e-9 / double(state.iterations()), 0.5, "s");
        PreferencesManager::instance().resetTables();
    }
    plat::sys::setWorkingDir(cwd);
    plat::sys::setProgramPathOverride("");
}
BENCHMARK(BM_FirstRunLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
