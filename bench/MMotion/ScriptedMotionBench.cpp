// The closed-form queries of the scripted motions: location and linVelocity of each class at
// spread times, and of a path motion on a 1,000-vertex path. Allocations per iteration are
// reported as a counter (none are expected).
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include "AllocationCount.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/HeightChangeMotion.h"
#include "MMotion/Path.h"
#include "MMotion/PathMotion.h"
#include "MMotion/SteerMotion.h"
#include "MMotion/TurnMotion.h"
#include "MMotion/TurnToHeadingMotion.h"
#include "MMotion/YawMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

namespace {

// Registers itself as the global terrain for as long as it lives. Keep one at a time: the
// destructor of a second would clear the pointer while the first is still in use. The benchmarks
// declare it before the motion, so it is destroyed after it.
class FlatTerrain : public CLTgenAPI {
public:
    FlatTerrain() {
        _objectsLayerUp = true;
        theCLTgenAPI = this;
    }
    ~FlatTerrain() override { theCLTgenAPI = nullptr; }
    float getTerrainHeight(float, float) override { return 0.0f; }
    // Level ground at height 0 with a vertical normal, whatever the position.
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        h = nx = ny = 0.0f;
        nz = 1.0f;
        return true;
    }
};

Pose headingZero(float z) { return Pose(Vec3(0.0f, 0.0f, z), EulerAngles()); }

// One location and one linVelocity query per iteration, the time moving through 60 s.
void runQueries(benchmark::State& state, MotionModel& m) {
    // Read after the caller has set up and started the motion, so only the queries are counted.
    const long before = allocationCount();
    double t = 0.0;
    for (auto _ : state) {
        const SimTime at(t);
        benchmark::DoNotOptimize(m.location(at));
        benchmark::DoNotOptimize(m.linVelocity(at));
        // Wraps after the first time at or past 60: step 4,616 gives 60.008, which is still
        // queried, then t returns to 0. A sweep is thus 4,617 iterations, and longer runs repeat
        // the same spread of times.
        t = t < 60.0 ? t + 0.013 : 0.0;
    }
    // An average per iteration, and an iteration is two queries; the callers' time goals cover the
    // pair as well.
    state.counters["allocs/iter"] = benchmark::Counter(double(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_Turn(benchmark::State& state) {
    FlatTerrain terrain;
    TurnMotion m(2, nullptr);
    // Parameters are set before the start, the order kept by all the motions here.
    m.setMotionParams(0.1f);
    m.startModelMotion(SimTime(0.0), headingZero(500.0f), Vec3(0.0f, 100.0f, 0.0f));
    runQueries(state, m);
    BenchGoals(state).timeAtMost(200, "ns");
}
BENCHMARK(BM_Turn);

void BM_TurnToHeading(benchmark::State& state) {
    FlatTerrain terrain;
    // Motions built with 1 as first argument start at z = 0, those built with 2 start above the
    // ground.
    TurnToHeadingMotion m(1, nullptr);
    m.setMotionParams(0.1f, 120.0f);
    m.startModelMotion(SimTime(0.0), headingZero(0.0f), Vec3(0.0f, 20.0f, 0.0f));
    runQueries(state, m);
    BenchGoals(state).timeAtMost(220, "ns");
}
BENCHMARK(BM_TurnToHeading);

void BM_Steer(benchmark::State& state) {
    FlatTerrain terrain;
    SteerMotion m(2, nullptr);
    // The vector has the same z, 500, as the starting pose, so the two points are level.
    m.setMotionParams(10.0f, Vec3(1000.0f, 0.0f, 500.0f));
    m.startModelMotion(SimTime(0.0), headingZero(500.0f), Vec3(0.0f, 200.0f, 0.0f));
    runQueries(state, m);
    BenchGoals(state).timeAtMost(25, "ns");
}
BENCHMARK(BM_Steer);

void BM_Accelerate(benchmark::State& state) {
    FlatTerrain terrain;
    AccelerateMotion m(1, nullptr);
    m.setMotionParams(20.0, 30.0f);
    m.startModelMotion(SimTime(0.0), headingZero(0.0f), Vec3(0.0f, 5.0f, 0.0f));
    runQueries(state, m);
    BenchGoals(state).timeAtMost(60, "ns");
}
BENCHMARK(BM_Accelerate);

void BM_HeightChange(benchmark::State& state) {
    FlatTerrain terrain;
    HeightChangeMotion m(2, nullptr);
    m.setMotionParams(300.0f, 30.0);
    m.startModelMotion(SimTime(0.0), headingZero(100.0f), Vec3(0.0f, 50.0f, 0.0f));
    runQueries(state, m);
    BenchGoals(state).timeAtMost(35, "ns");
}
BENCHMARK(BM_HeightChange);

void BM_YawToAzimuth(benchmark::State& state) {
    // The one benchmark here that registers no terrain. FlatTerrain's destructor resets the
    // pointer, so none is left over from a benchmark run earlier.
    YawToAzimuthMotion m(1, nullptr);
    m.setTurn(10.0f, 170.0f);
    m.startModelMotion(SimTime(0.0), headingZero(0.0f), Vec3());
    runQueries(state, m);
    BenchGoals(state).timeAtMost(17, "ns");
}
BENCHMARK(BM_YawToAzimuth);

void pathQueries(benchmark::State& state, int vertices) {
    FlatTerrain terrain;
    Path p(vertices);
    // A zigzag: (0, 0), (10, 10), (0, 20) and so on, each leg sqrt(200) = 14.14 long. Three
    // vertices give 2 legs, a thousand give 999.
    for (int i = 0; i < vertices; ++i) p.setVertex(i, Vec3(float(i % 2) * 10.0f, float(i) * 10.0f, 0.0f));
    // Legs are built once all the vertices are in place and before the motion gets the path.
    p.buildLegs();
    PathMotion m(1, nullptr);
    // The motion receives the path by address, so p is declared first and outlives m. The closing
    // 60.0 equals the span that runQueries sweeps.
    m.setMotionParams(&p, 1, 2, 2, Vec3(), 60.0);
    m.startModelMotion(SimTime(0.0), Pose(), Vec3());
    runQueries(state, m);
}
void BM_PathShort(benchmark::State& state) {
    pathQueries(state, 3);
    BenchGoals(state).timeAtMost(175, "ns");
}
// A thousand vertices cost about half as much again as three: the leg is found by search.
void BM_PathThousandVertices(benchmark::State& state) {
    pathQueries(state, 1000);
    BenchGoals(state).timeAtMost(260, "ns");
}
BENCHMARK(BM_PathShort);
BENCHMARK(BM_PathThousandVertices);

}  // namespace

BENCHMARK_MAIN();
