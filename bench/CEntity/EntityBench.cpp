// Kinematic queries of slaved entities and proximity walks of the spatial index.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <cstdint>
#include <vector>

#include "CEntity/KinematicState.h"
#include "kernel/SimObjectIndex.h"

namespace {
// One pass makes a million location and velocity pairs, two million queries, which is the count
// given to SetItemsProcessed; the 31 ms goal therefore leaves 31 ns a pair.
void BM_KinematicLocationAndVelocity(benchmark::State& state) {
    KinematicState ks;
    ks.reset(0.0, Pose(Vec3(1000, 2000, 300), EulerAngles()), Vec3(200, 10, -5));
    ks.setPositionDriven(false);
    for (auto _ : state) {
        Vec3 sum;
        for (int i = 0; i < 1000000; ++i) {
            // The mask wraps i at 8192, so t climbs from 0 to 8.191 in steps of 0.001 and starts
            // again, which keeps the extrapolation short however long the loop is.
            double t = 0.001 * (i & 8191);
            sum += ks.location(t);
            sum += ks.linVelocity(t);
        }
        // Without this use of the sum the compiler could drop the whole inner loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2000000);
    // About 10 ns an entity's location and velocity.
    BenchGoals(state).timeAtMost(31, "ms");
}
BENCHMARK(BM_KinematicLocationAndVelocity)->Unit(benchmark::kMillisecond);

// 2,000 indexed objects spread over 40 km; each query is a 2 km sphere.
struct IndexedWorld {
    IndexedWorld() : objects(2000) {
        uint32_t seed = 12345;
        // The fixed seed gives the same layout on every run. Unsigned arithmetic wraps by
        // definition, and the shift drops the low eight bits, which repeat soonest in a generator
        // of this kind.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) % 40000);
        };
        for (size_t i = 0; i < objects.size(); ++i) {
            SphereRecord r;
            r.radius = 10.0f + static_cast<float>(i % 50);
            r.worldCentre = Vec3(next(), next(), next() * 0.01f);
            // The pointer is only a key and must not be followed, since a plain integer lies
            // behind it. The vector is sized once and never grows, so the keys stay valid.
            index.update(reinterpret_cast<CEntity*>(&objects[i]), r);
        }
    }
    std::vector<uint64_t> objects;  // stand-ins: the index only keeps their addresses
    SimObjectIndex index;
};

void BM_IndexForEachMatching(benchmark::State& state) {
    IndexedWorld world;
    SimObjectListVisitor visitor;
    SphereRecord query;
    query.radius = 2000.0f;
    int i = 0;
    for (auto _ : state) {
        query.worldCentre = Vec3(static_cast<float>((i * 7919) % 40000), static_cast<float>((i * 104729) % 40000), 0);
        world.index.forEachMatching(query, visitor);
        benchmark::DoNotOptimize(visitor.entities.size());
        ++i;
    }
    BenchGoals(state).timeAtMost(7.5, "us");
}
BENCHMARK(BM_IndexForEachMatching);

void BM_IndexAddRemove(benchmark::State& state) {
    IndexedWorld world;
    SphereRecord r;
    r.radius = 5.0f;
    for (auto _ : state) {
        // Everything is removed before anything is added back, so each pass takes the index from
        // full to empty to full and leaves the next pass its 2,000 objects to remove. From the
        // second pass on, all of them share the one sphere r.
        for (auto& o : world.objects) world.index.remove(reinterpret_cast<CEntity*>(&o));
        for (auto& o : world.objects) world.index.update(reinterpret_cast<CEntity*>(&o), r);
    }
    state.SetItemsProcessed(state.iterations() * 4000);
    // About 50 ns an entity added and removed.
    BenchGoals(state).timeAtMost(300, "us");
}
BENCHMARK(BM_IndexAddRemove);
}  // namespace
BENCHMARK_MAIN();
