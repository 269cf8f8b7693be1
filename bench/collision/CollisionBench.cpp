// The collision engine at mission scale. Ground objects stand on a field 400 m apart (20 a row),
// aircraft fly in pairs 9 m apart low over it. The frame is the per-object pose update plus
// detection; simulation time runs at 60 frames per second, so every 121st frame also rebuilds
// the candidates, and the figures include those frames.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "CEntity/CollisionEngine.h"
#include "../../tests/collision/CollisionTestModels.h"

using namespace collision_test;

namespace {

struct Scene {
    CollisionEngine engine;
    std::vector<int> ground, aircraft;
    bool groundMoves;
    std::array<CollisionPair, 50> pairs;
    long pairCount = 0;

    // objects in all, one in twelve an aircraft; with allActive the ground objects are active
    // (moving vehicles, weapons) as well.
    Scene(int objects, bool allActive) : groundMoves(allActive) {
        const std::vector<float> jet = cloudModel(1200, 10, 15, 4);
        const std::vector<float> building = boxModel(Vec3(-20, -20, 0), Vec3(20, 20, 30));
        const std::vector<float> vehicle = boxModel(Vec3(-2, -4, 0), Vec3(2, 4, 3));
        const int jets = std::max(2, objects / 12) & ~1;
        for (int i = 0; i < objects - jets; ++i) {
            const auto& model = (i % 3 == 0) ? vehicle : building;
            ground.push_back(engine.add(model.data(), vertexCount(model), (i % 3 == 0) ? "vehicle" : "building",
                                        groundPose(i, 0.0f), allActive ? 27 : 0, (i % 3 == 0) ? 8u : 1u, allActive,
                                        0));
        }
        for (int i = 0; i < jets; ++i)
            aircraft.push_back(engine.add(jet.data(), vertexCount(jet), "F-16", aircraftPose(i, 0.0f), 27, 2, true, 4));
    }

    static CollisionPose groundPose(int i, float t) {
        const float drift = (i % 3 == 0) ? 5.0f * t : 0.0f;  // vehicles drive
        return poseAt(static_cast<float>(i % 20) * 400.0f + drift, static_cast<float>(i / 20) * 400.0f, 0);
    }
    // Pairs flying close formation low over the field, so some trees touch.
    static CollisionPose aircraftPose(int i, float t) {
        const float lead = static_cast<float>(i / 2);
        const float x = lead * 250.0f + 200.0f * t, y = lead * 270.0f + (i % 2) * 9.0f;
        return poseAt(x, y, (i % 4 == 0) ? 20.0f : 200.0f, 0.05f * lead, 0.1f * (i % 2), 0.7f);
    }

    // Poses at flight time t (which wraps, keeping the aircraft over the field), detection at
    // simulation time now (which decides rebuilds).
    void frame(float t, float now) {
        for (std::size_t i = 0; i < aircraft.size(); ++i)
            engine.update(aircraft[i], aircraftPose(static_cast<int>(i), t), {Vec3(141.0f, 141.0f, 0.0f), 200.0f});
        if (groundMoves)
            for (std::size_t i = 0; i < ground.size(); ++i)
                engine.update(ground[i], groundPose(static_cast<int>(i), t), {Vec3(5.0f, 0.0f, 0.0f), 5.0f});
        int n = 0;
        benchmark::DoNotOptimize(engine.detect(pairs, n, now));
        pairCount += n;
    }
};

// Frames at 60 per second for as long as the benchmark runs.
void runFrames(benchmark::State& state, Scene& scene) {
    float now = 0.0f;
    int frame = 0;
    scene.frame(0.0f, now);
    for (auto _ : state) {
        ++frame;
        now = static_cast<float>(frame) / 60.0f;
        scene.frame(std::fmod(now, 19.0f), now);
    }
    state.counters["candidates"] = static_cast<double>(scene.engine.candidates().size());
    state.counters["pairs_per_frame"] = static_cast<double>(scene.pairCount) / static_cast<double>(frame + 1);
}

// The mission mix: 30 aircraft of 350 objects active.
void BM_MissionMix(benchmark::State& state) {
    Scene scene(350, false);
    runFrames(state, scene);
    // A frame of the sample mission's mix: a thousandth of a 16.7 ms frame.
    BenchGoals(state).timeAtMost(20, "us");
}
BENCHMARK(BM_MissionMix)->Unit(benchmark::kMicrosecond);

// Every object active, from 50 to 350 objects: the growth of the frame with the object count.
void BM_AllActive(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), true);
    runFrames(state, scene);
    state.counters["objects"] = static_cast<double>(state.range(0));
    // About 0.1 us an active object a frame.
    BenchGoals(state).timeAtMost(0.15 * double(state.range(0)), "us");
}
BENCHMARK(BM_AllActive)->Arg(50)->Arg(100)->Arg(200)->Arg(350)->Unit(benchmark::kMicrosecond);

// A frame that rebuilds the candidates every time (the worst frame), mission mix and all active.
void BM_FrameWithCandidateRebuild(benchmark::State& state) {
    Scene scene(350, state.range(0) != 0);
    float t = 0.0f, now = 0.0f;
    for (auto _ : state) {
        t = std::fmod(t + 0.016f, 1.9f);
        now += 2.5f;  // every frame rebuilds (exact in float far beyond any run length)
        scene.frame(t, now);
    }
    state.counters["candidates"] = static_cast<double>(scene.engine.candidates().size());
    BenchGoals(state).timeAtMost(state.range(0) ? 120 : 46, "us");
}
BENCHMARK(BM_FrameWithCandidateRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
