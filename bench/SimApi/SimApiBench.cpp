// The script interface's hot paths: a condition called from mission-library code (goal
// <= 100 ns a call, no allocations) and the character timers of a library (goal <= 1 us per
// timer per frame step with 1000 timers due every frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "CEntity/ControlledAircraft.h"
#include "MBrain/CharacterTimer.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "SimApi/SimApi.h"
#include "bench/support/AllocationCount.h"
#include "BenchGoal.h"
#include "gamedb/MissionDllCharacter.h"
#include "kernel/EntityDescriptor.h"
#include "platform/dl.h"
#include "tests/support/RunningMission.h"

namespace {

// Sets the category, then the pose, without starting any movement, so the range between two placed
// aircraft is fixed by their positions.
CEntity* place(ControlledAircraft& a, const Vec3& at) {
    a.motion()->setCategoryFromObjectType();
    a.motion()->setPose(Pose(at, EulerAngles()));
    return &a;
}

void BM_TargetRangeFromTheLibrary(benchmark::State& state) {
    runningMission();
    plat::dl::Library lib = plat::dl::load(VEXA_TEST_MISSION);
    // A null pointer stands for both a failed load and a missing symbol, so one test below covers
    // them. The cast is unchecked: the signature must match the library's function.
    auto loop = lib ? reinterpret_cast<double (*)(int32_t, int32_t)>(plat::dl::symbol(lib, "testMissionTargetRangeLoop")) : nullptr;
    if (!loop) {
        state.SkipWithError("the test library did not load");
        return;
    }
    ControlledAircraft me(EntityId(28, 700)), bandit(EntityId(28, 701));
    place(me, Vec3(150000, 150000, 3000));
    // 5,000 units from the other aircraft along y, at the same height.
    place(bandit, Vec3(150000, 155000, 3000));
    me.brain()->setTarget(&bandit);
    // The library gets the packed entity id as an integer, not a pointer.
    const int32_t h = int32_t(me.descriptor()->id.packed());
    constexpr int32_t kCalls = 1000000;
    const long before = allocationCount();
    double total = 0.0, seconds = 0.0;
    for (auto _ : state) {
        // Timed by hand because the goal is per call, while one iteration is a million calls made
        // inside the library.
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(total += loop(h, kCalls));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double allocs = double(allocationCount() - before) / double(state.iterations());
    // For example, 0.25 s over 5 iterations is 0.25e9 / 5e6 = 50 ns a call.
    const double ns = seconds * 1e9 / (double(state.iterations()) * kCalls);
    BenchGoals(state).atMost("ns_per_call", ns, 100.0, "ns").atMost("allocs_per_1e6_calls", allocs, 0.0, "allocations");
    state.SetItemsProcessed(state.iterations() * kCalls);
    // bandit is declared after me and so destroyed first; clearing the target keeps me from
    // holding a pointer to a dead aircraft.
    me.brain()->setTarget(nullptr);
    // loop points into the library and must not be called after this.
    plat::dl::unload(lib);
}
BENCHMARK(BM_TargetRangeFromTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

// Does nothing but count notifications, so the measured cost is that of the timers and the frame.
class CountingCharacter : public MissionDllCharacter {
public:
    void attach(uint32_t) override {}
    void start() override {}
    int32_t notify(int32_t) override { return ++calls; }
    void stop() override {}
    void restart() override {}
    void end() override {}
    int calls = 0;
};

void BM_ThousandCharacterTimers(benchmark::State& state) {
    SimGameEventHandler& h = runningMission();
    CountingCharacter character;
    for (int i = 0; i < 1000; ++i) {
        auto* t = new CharacterTimer(&character, i);
        // First due at the current time, then every 0.016 s.
        const uint32_t id = h.scheduleEvent(t, h.getSimTime(), 0.016);
        // The id exists only once the event is scheduled, so the timer learns it afterwards.
        t->setEventId(id);
    }
    double seconds = 0.0;
    const int callsBefore = character.calls;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        runDisplayFrames(h, 1);
        // Takes in the whole frame, so the cost per call includes its share of the frame's other
        // work.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double calls = double(character.calls - callsBefore);
    // The timers hold the address of the local character and must be gone before it is destroyed.
    CharacterTimer::cancelAll();
    state.counters["timer_calls_per_frame"] = calls / double(state.iterations());
    // 100 frames of 1,000 calls in 50 ms would give 0.5 us a call; the test avoids a division by
    // zero when no timer ran.
    BenchGoals(state).atMost("us_per_timer_call", calls > 0 ? seconds * 1e6 / calls : 0.0, 1.0, "us");
}
BENCHMARK(BM_ThousandCharacterTimers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
