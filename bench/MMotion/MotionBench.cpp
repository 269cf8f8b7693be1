// Location queries of the motion component: cache hits, terrain-aligned misses, a frame of
// 300 entities and 16 network-slaved aircraft fed with samples. Allocations per iteration are
// reported as a counter (the steady state should allocate nothing).
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include "AllocationCount.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/KinematicState.h"
#include "MMotion/FixedWeaponMotion.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/EntityDescriptor.h"


namespace {

// Owns a descriptor and a motion created with new; the destructor hands their release to
// deleteComponents().
class BenchEntity : public CEntity {
public:
    // The object type reaches the entity through the descriptor's EntityId, so the descriptor is
    // built before setCategoryFromObjectType(), which takes no argument.
    BenchEntity(int objectType, int sequence, bool ground) {
        _descriptor = new EntityDescriptor(this, EntityId(objectType, sequence));
        _descriptor->groundObject = ground ? 1 : 0;
        _motion = new MMotion(this, 3);
        _motion->setCategoryFromObjectType();
        // The starting state is stamped 0.0, earlier than the queries, which begin at 1.0. The
        // sequence spreads entities along x: sequence 3 stands at x = 300.
        _motion->applyRemoteState(SimTime(0.0), Pose(Vec3(100.0f * sequence, 50.0f, 10.0f), EulerAngles()));
    }
    ~BenchEntity() override { deleteComponents(); }
};

// A tilted plane, so that a terrain-aligned pose differs from a level one. At (100, 50) the height
// is 1 + 1 = 2.
class SlopedTerrain : public CLTgenAPI {
public:
    SlopedTerrain() { _objectsLayerUp = true; }
    float getTerrainHeight(float x, float y) override { return 0.01f * x + 0.02f * y; }
    // The normal is the same everywhere and must fit the slopes in getTerrainHeight(): (-0.01,
    // -0.02, 1) has length sqrt(1.0005), which makes z 1 / 1.00025 = 0.99975. Change the slopes
    // and the normal together.
    bool getTerrainInfo(float x, float y, int, float& h, float& nx, float& ny, float& nz) override {
        h = getTerrainHeight(x, y);
        nx = -0.01f;
        ny = -0.02f;
        nz = 0.99975f;
        return true;
    }
};

// Counts until done() (or the end of the benchmark): the goals' label allocates, so it is
// stated after.
struct AllocationCounter {
    // The count starts here, so construct it after the setup whose allocations should not be
    // charged to the loop.
    explicit AllocationCounter(benchmark::State& s) : state(s), start(allocationCount()) {}
    ~AllocationCounter() { done(); }
    void done() {
        // A negative start means already reported. Without this test the destructor would run the
        // report again after an explicit done() and add whatever was allocated in between.
        if (start < 0) return;
        // kAvgIterations makes the library divide by the iteration count: 500 allocations in 1,000
        // iterations are shown as 0.5.
        state.counters["allocs/iter"] =
            benchmark::Counter(double(allocationCount() - start), benchmark::Counter::kAvgIterations);
        start = -1;
    }
    benchmark::State& state;
    long start;
};

void BM_LocationCacheHit(benchmark::State& state) {
    BenchEntity e(6, 1, true);
    MMotion& m = *e.motion();
    // Primes the motion with the very time the loop repeats, before counting begins, so neither
    // the first computation nor its allocations are measured.
    m.getLocation(SimTime(1.0));
    AllocationCounter count(state);
    for (auto _ : state) benchmark::DoNotOptimize(m.getLocation(SimTime(1.0)));
    count.done();
    BenchGoals(state).timeAtMost(5, "ns").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_LocationCacheHit);

void BM_LocationTerrainAlignedMiss(benchmark::State& state) {
    SlopedTerrain terrain;
    // The global points at a local object and must be reset before this function returns.
    theCLTgenAPI = &terrain;
    BenchEntity e(5, 1, true);
    MMotion& m = *e.motion();
    double t = 1.0;
    AllocationCounter count(state);
    for (auto _ : state) {
        // A new time in each iteration keeps the query from being answered by the result of the
        // one before.
        t += 0.001;
        benchmark::DoNotOptimize(m.getLocation(SimTime(t)));
    }
    theCLTgenAPI = nullptr;
    count.done();
    BenchGoals(state).timeAtMost(160, "ns").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_LocationTerrainAlignedMiss);

// One frame: every entity asked for its location, position, velocity and speed.
void BM_FrameOf300Entities(benchmark::State& state) {
    SlopedTerrain terrain;
    theCLTgenAPI = &terrain;
    std::vector<std::unique_ptr<BenchEntity>> entities;
    // Every third entity is a ground object of type 5, the others are type 3: 100 and 200 in all.
    // Sequences start at 1, so x runs from 100 to 30,000.
    for (int i = 0; i < 300; ++i) entities.push_back(std::make_unique<BenchEntity>(i % 3 == 0 ? 5 : 3, i + 1, i % 3 == 0));
    double t = 1.0;
    AllocationCounter count(state);
    // One iteration is a whole frame of 300 x 4 = 1,200 queries, so the 24 us goal allows 80 ns an
    // entity.
    for (auto _ : state) {
        t += 0.02;
        for (auto& e : entities) {
            // The four queries share one t, so only the first of them meets a time this entity has
            // not been asked for.
            MMotion& m = *e->motion();
            benchmark::DoNotOptimize(m.getLocation(SimTime(t)));
            benchmark::DoNotOptimize(m.getPosition(SimTime(t)));
            benchmark::DoNotOptimize(m.getVelocity(SimTime(t)));
            benchmark::DoNotOptimize(m.speed(SimTime(t)));
        }
    }
    theCLTgenAPI = nullptr;
    count.done();
    // About 55 ns an entity a frame.
    BenchGoals(state).timeAtMost(24, "us").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_FrameOf300Entities)->Unit(benchmark::kMicrosecond);

// 16 remote aircraft: one received sample and ten queries each per frame.
void BM_SixteenSlavedAircraft(benchmark::State& state) {
    std::vector<std::unique_ptr<BenchEntity>> entities;
    for (int i = 0; i < 16; ++i) {
        entities.push_back(std::make_unique<BenchEntity>(28, i + 1, false));
        // Slave mode and the kinematic state's setting are in place before the first sample
        // arrives.
        entities.back()->motion()->setSlaveMode(true);
        entities.back()->motion()->kinematicState()->setPositionDriven(false);
    }
    double t = 1.0;
    AllocationCounter count(state);
    for (auto _ : state) {
        t += 0.02;
        for (size_t i = 0; i < entities.size(); ++i) {
            MMotion& m = *entities[i]->motion();
            // Moves 200 units a second along x, 4 units per 0.02 s frame, with neighbouring
            // aircraft 1 unit apart.
            float x = 200.0f * float(t) + float(i);
            // The two times lie 0.1 s apart, and x is computed for the later one.
            m.kinematicState()->addSample(Pose(Vec3(x, 50.0f, 1000.0f), EulerAngles(Angle(0.05f), Angle(0.0f), Angle(1.5f))),
                                          t - 0.1, t);
            for (int q = 0; q < 10; ++q) {
                // Ten different times within the frame: for t = 1.02 they run from 1.020 to 1.029,
                // short of the next sample at 1.04.
                const SimTime at(t + 0.001 * q);
                benchmark::DoNotOptimize(m.getLocation(at));
                benchmark::DoNotOptimize(m.getParameter(5, at));
            }
        }
    }
    count.done();
    BenchGoals(state).timeAtMost(50, "us").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_SixteenSlavedAircraft)->Unit(benchmark::kMicrosecond);

// A gun burst: 1,000 bullets in flight, each asked for its location and velocity every frame.
void BM_ThousandBullets(benchmark::State& state) {
    SlopedTerrain terrain;
    theCLTgenAPI = &terrain;
    std::vector<std::unique_ptr<FixedWeaponMotion>> bullets;
    for (int i = 0; i < 1000; ++i) {
        bullets.push_back(std::make_unique<FixedWeaponMotion>(24, nullptr));
        bullets.back()->setFlight(0.0f, 0.0f, 3000.0f, 0.0f, Vec3(float(i), 3000.0f, 500.0f), 3, SimTime(0.0), 2.0f);
        // Launches are staggered by 1 ms, so at any query time the bullets have different ages:
        // bullet 250 starts at 0.25 s.
        bullets.back()->startModelMotion(SimTime(0.001 * i), Vec3(0, 0, 500.0f), EulerAngles(), Vec3(0, 900, 0));
    }
    double t = 0.5;
    AllocationCounter count(state);
    for (auto _ : state) {
        t += 0.02;
        for (auto& b : bullets) {
            benchmark::DoNotOptimize(b->location(SimTime(t)));
            benchmark::DoNotOptimize(b->linVelocity(SimTime(t)));
        }
    }
    // Cleared while the terrain still exists, since the pointer outlives this function.
    theCLTgenAPI = nullptr;
    count.done();
    // About 27 ns a bullet a frame.
    BenchGoals(state).timeAtMost(40, "us").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_ThousandBullets)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
