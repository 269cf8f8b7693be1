// Weapon flight on the virtual clock. Goals: one homing update (guidance and end rules) within
// 2 us; one ballistic or parachute update within 0.5 us; no allocation in any update (each
// motion's one repeating event drives it); 200 homing missiles and 500 shells flying for 60
// simulated seconds in 10 ms frames (figures: ms per frame and allocations per update).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "MMotion/BallisticMotion.h"
#include "MMotion/CMParachuteMotion.h"
#include "MMotion/CmChaseMotion.h"
#include "Weapons/WeaponsTestSupport.h"

namespace {

// Allocations per call over a run of calls made before the timed loop, so the framework's own
// allocations do not count.
template <class F>
double allocationsPerCall(F call, int calls = 10000) {
    const long before = allocationCount();
    for (int i = 0; i < calls; ++i) call();
    return double(allocationCount() - before) / calls;
}

double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

CmChaseValues missileValues() {
    CmChaseValues v;
    v.chaseType = 2;
    v.absAcceleration = 200.0f;
    v.spiralAccel = 4.0f;
    v.spiralAccelBeta = 0.25f;
    v.timeAcceleration = 3.0;
    v.timeConstVel = 60.0;
    v.timeConstOrientation = 0.3;
    return v;
}

void BM_HomingUpdate(benchmark::State& state) {
    WeaponsSession s;
    FlatTerrain ground(0.0f);
    TargetJet* target = s.addTarget(2, Vec3(0, 1e6f, 3000), Vec3(200, 0, 0));
    CmChaseMotion m(nullptr);
    m.setMotionParams(target, missileValues());
    m.startModelMotion(SimTime(s.now()), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 300, 0));
    double t = s.now();
    const double allocs = allocationsPerCall([&] { m.cyclicStateUpdate(SimTime(t += 1e-4)); });
    const double t0 = nowUs();
    for (auto _ : state) m.cyclicStateUpdate(SimTime(t += 1e-4));
    const double us = (nowUs() - t0) / double(state.iterations());
    BenchGoals(state).atMost("us_per_update", us, 2, "us").atMost("allocs_per_update", allocs, 0, "allocations");
}
BENCHMARK(BM_HomingUpdate);

void BM_BallisticUpdate(benchmark::State& state) {
    WeaponsSession s;
    FlatTerrain ground(0.0f);
    BallisticMotion m(25, nullptr);
    m.setFireRequest(Vec3(0, 1e6f, 0), 660, 0);
    m.startModelMotion(SimTime(s.now()), Vec3(0, 0, 1e6f), EulerAngles(), Vec3(0, 300, 0));
    double t = s.now();
    const double allocs = allocationsPerCall([&] { m.update(SimTime(t += 1e-6)); });
    const double t0 = nowUs();
    for (auto _ : state) m.update(SimTime(t += 1e-6));
    BenchGoals(state)
        .atMost("us_per_update", (nowUs() - t0) / double(state.iterations()), 0.5, "us")
        .atMost("allocs_per_update", allocs, 0, "allocations");
}
BENCHMARK(BM_BallisticUpdate);

void BM_ParachuteUpdate(benchmark::State& state) {
    WeaponsSession s;
    FlatTerrain ground(0.0f);
    CMParachuteMotion m(3, nullptr);
    m.setMode(CMParachuteMotion::Parachute);
    const float pose[6] = {0, 0, 1e6f, 0, 0, 0};
    const float v[3] = {25, 30, -5};
    m.setParams(pose, v);
    m.startModelMotion(SimTime(s.now()));
    // Updates 10 us apart: the fall (820 s) never ends within the run.
    double t = s.now();
    const double allocs = allocationsPerCall([&] { m.update(SimTime(t += 1e-5)); });
    const double t0 = nowUs();
    for (auto _ : state) m.update(SimTime(t += 1e-5));
    BenchGoals(state)
        .atMost("us_per_update", (nowUs() - t0) / double(state.iterations()), 0.5, "us")
        .atMost("allocs_per_update", allocs, 0, "allocations")
        .atMost("finished", double(m.finished), 0, "flag");
}
BENCHMARK(BM_ParachuteUpdate);

void BM_TwoHundredMissilesFiveHundredShells(benchmark::State& state) {
    for (auto _ : state) {
        WeaponsSession s;
        FlatTerrain ground(0.0f);
        std::vector<TargetJet*> targets;
        for (int i = 0; i < 200; ++i)
            targets.push_back(s.addTarget(2, Vec3(float(i) * 100.0f, 60000.0f, 3000.0f), Vec3(0, 200, 0)));
        std::vector<std::unique_ptr<CmChaseMotion>> missiles;
        std::vector<std::unique_ptr<BallisticMotion>> shells;
        for (int i = 0; i < 200; ++i) {
            missiles.push_back(std::make_unique<CmChaseMotion>(nullptr));
            missiles.back()->setMotionParams(targets[size_t(i)], missileValues());
            missiles.back()->startModelMotion(SimTime(s.now()), Vec3(float(i) * 100.0f, 0, 3000), EulerAngles(),
                                              Vec3(0, 300, 0));
        }
        for (int i = 0; i < 500; ++i) {
            shells.push_back(std::make_unique<BallisticMotion>(25, nullptr));
            shells.back()->setFireRequest(Vec3(float(i), 5e5f, 0), 660, 0);
            shells.back()->startModelMotion(SimTime(s.now()), Vec3(float(i), 0, 2e4f), EulerAngles(), Vec3(0, 800, 50));
        }
        // The first 10 s settle the scheduler's queue; the next 50 s count: 10 homing updates
        // and 2 ballistic checks a second each.
        for (int frame = 0; frame < 1000; ++frame) s.frame(10);
        const double updates = 50.0 * (200.0 * 10.0 + 500.0 * 2.0);
        const long before = allocationCount();
        const double t0 = nowUs();
        for (int frame = 0; frame < 5000; ++frame) s.frame(10);
        const double ms = (nowUs() - t0) / 1000.0 / 5000.0;
        // Read before the goals are stated: their counters allocate.
        const double allocs = double(allocationCount() - before) / updates;
        int flying = 0;
        for (const auto& m : missiles) flying += m->ended ? 0 : 1;
        BenchGoals(state)
            .atMost("ms_per_frame", ms, 1, "ms")
            .atMost("allocs_per_update", allocs, 0, "allocations")
            .atLeast("missiles_flying", double(flying), 200, "missiles");
    }
}
BENCHMARK(BM_TwoHundredMissilesFiveHundredShells)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
