// Weapon flight on the virtual clock. Goals: one homing update (guidance and end rules) within
// 2 us; one ballistic or parachute update within 0.5 us; no allocation in any update (each
// motion's one repeating event drives it); 200 homing missiles and 500 shells flying for 60
// simulated seconds in 10 ms frames (figures: ms per frame and allocations per update); a gun
// round's hit test against its ten targets within 1 us; the victim search of a burst among
// 1,000 objects within 20 us; no allocation when a weapon fires.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "MMotion/BallisticMotion.h"
#include "MMotion/CMParachuteMotion.h"
#include "MMotion/CmChaseMotion.h"
#include "MMotion/FixedWeaponMotion.h"
#include "CEntity/ObjectType.h"
#include "Weapons/StationLauncherList.h"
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

// A gun round's bullet update: the hit test against ten targets (none near) and the ground.
void BM_GunRoundCheckHits(benchmark::State& state) {
    WeaponsSession s;
    FlatTerrain ground(0.0f);
    std::vector<CEntity*> targets;
    for (int i = 0; i < FixedWeaponMotionParams::kMaxTargets; ++i)
        targets.push_back(s.addTarget(2, Vec3(float(i) * 500.0f, 5000.0f, 3000.0f), Vec3(200, 0, 0)));
    FixedWeaponMotion m(FixedWeaponMotion::kType, nullptr);
    m.setTargets(targets.data(), int(targets.size()), 0, 5000, 3000);
    m.startModelMotion(SimTime(s.now()), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 1000, 0));
    double t = s.now();
    const double allocs = allocationsPerCall([&] { m.checkHits(SimTime(t += 1e-6)); });
    const double t0 = nowUs();
    for (auto _ : state) m.checkHits(SimTime(t += 1e-6));
    const double us = (nowUs() - t0) / double(state.iterations());
    BenchGoals(state).atMost("us_per_round_update", us, 1, "us").atMost("allocs_per_update", allocs, 0, "allocations");
}
BENCHMARK(BM_GunRoundCheckHits);

// A bomb without a target bursting among 1,000 aircraft in the object index (a 40 m blast over a
// grid of 100 m, so a few are victims).
void BM_VictimSearchAmongAThousand(benchmark::State& state) {
    WeaponsSession s;
    FlatTerrain ground(0.0f);
    // First: a weapon's identity holds its launcher's number in a narrow field.
    TargetJet* launcher = s.addTarget(1, Vec3(2000, 1200, 3000));
    for (int i = 0; i < 1000; ++i) s.addTarget(2, Vec3(float(i % 40) * 100.0f, float(i / 40) * 100.0f, 10.0f));
    StationLauncherList ring;
    int32_t counter = 0;
    ring.buildAndLaunch(launcher->descriptor()->id, OT_BALLISTIC_WEAPON, 500, "MK82", &counter, 1,
                        WeaponLaunchRecord{10, 40, 1, 0, 0, 1, 0}, nullptr);
    MWeapon* bomb = ring.at(0)->asWeapon();
    FireRequest r;
    r.aim = Pose(Vec3(2000, 1200, 0), EulerAngles());
    bomb->setFireRequest(r);
    bomb->fire(s.now(), Pose(Vec3(2000, 1200, 20), EulerAngles()), Vec3(), 0, 1);
    std::vector<CEntity*> victims;
    victims.reserve(64);
    size_t found = 0;
    const double allocs = allocationsPerCall([&] {
        victims.clear();
        bomb->collectVictims(victims);
    }, 1000);
    const double t0 = nowUs();
    for (auto _ : state) {
        victims.clear();
        bomb->collectVictims(victims);
        found = victims.size();
    }
    const double us = (nowUs() - t0) / double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_search", us, 20, "us")
        .atMost("allocs_per_search", allocs, 0, "allocations")
        .atLeast("victims", double(found), 1, "objects");
}
BENCHMARK(BM_VictimSearchAmongAThousand);

// A missile fired again and again from its station (its burst between two shots not counted).
void BM_FireAllocations(benchmark::State& state) {
    WeaponsSession s;
    WeaponsSession::missile(570, 1600.0f, 18000.0f, 1);
    FlatTerrain ground(0.0f);
    TargetJet* launcher = s.addTarget(2, Vec3(0, 0, 3000), Vec3(0, 200, 0));
    TargetJet* target = s.addTarget(1, Vec3(0, 8000, 3000), Vec3(0, 200, 0));
    StationLauncherList ring;
    int32_t counter = 0;
    ring.buildAndLaunch(launcher->descriptor()->id, OT_HOMING_WEAPON, 570, "AIM9M", &counter, 1,
                        WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, 0}, nullptr);
    MWeapon* missile = ring.at(0)->asWeapon();
    FireRequest r;
    r.target = EntityRef(target);
    const Pose at(Vec3(0, 0, 3000), EulerAngles());
    auto shot = [&] {
        missile->setFireRequest(r);
        const long before = allocationCount();
        missile->fire(s.now(), at, Vec3(0, 200, 0), 0, 1);
        const long n = allocationCount() - before;
        missile->explode(s.now(), at, 1, 1);
        // The pass a frame makes: the explosion's event runs, and the session's own log of
        // weapon events is emptied (its growth is not the weapon's).
        theSimGameEventHandler->runDueEvents();
        s.records.clear();
        theSimEffectManager->clear();
        theSimEffectManager->start();
        return n;
    };
    long allocs = 0;
    // Time stands still here, so the cancelled timers stay in the event queue's lists until
    // a sweep: the warm-up runs past the first sweeps, where the lists reach their size.
    const int warm = 10000, counted = 1000;
    for (int i = 0; i < warm; ++i) shot();
    for (int i = 0; i < counted; ++i) allocs += shot();
    for (auto _ : state) shot();
    BenchGoals(state).atMost("allocs_per_fire", double(allocs) / counted, 0, "allocations");
}
BENCHMARK(BM_FireAllocations);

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
