// A full mission's collision load: 350 objects, 30 active aircraft with detailed trees
// flying over 320 passive ground objects. The frame is the per-object pose update plus
// detection on the current candidates; the rebuild runs every 2 s of simulation time.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "CEntity/CollisionEngine.h"
#include "../../tests/collision/CollisionTestModels.h"

using namespace collision_test;

namespace {

constexpr int kActive = 30;
constexpr int kPassive = 320;

struct Scene {
    CollisionEngine engine;
    std::vector<int> ids;
    std::array<CollisionPair, 50> pairs;

    Scene() {
        const std::vector<float> aircraft = cloudModel(1200, 10, 15, 4);
        const std::vector<float> building = boxModel(Vec3(-20, -20, 0), Vec3(20, 20, 30));
        const std::vector<float> vehicle = boxModel(Vec3(-2, -4, 0), Vec3(2, 4, 3));
        for (int i = 0; i < kPassive; ++i) {
            const float x = static_cast<float>(i % 20) * 400.0f, y = static_cast<float>(i / 20) * 400.0f;
            const auto& model = (i % 3 == 0) ? vehicle : building;
            ids.push_back(engine.add(model.data(), vertexCount(model), (i % 3 == 0) ? "vehicle" : "building",
                                     poseAt(x, y, 0), 0, (i % 3 == 0) ? 8u : 1u, false, 0));
        }
        for (int i = 0; i < kActive; ++i)
            ids.push_back(engine.add(aircraft.data(), vertexCount(aircraft), "F-16", aircraftPose(i, 0.0f), 27, 2,
                                     true, 4));
    }

    // Aircraft in pairs flying close formation low over the field, so some trees touch.
    static CollisionPose aircraftPose(int i, float t) {
        const float lead = static_cast<float>(i / 2);
        const float x = lead * 250.0f + 200.0f * t, y = lead * 270.0f + (i % 2) * 9.0f;
        return poseAt(x, y, (i % 4 == 0) ? 20.0f : 200.0f, 0.05f * lead, 0.1f * (i % 2), 0.7f);
    }

    // Poses at flight time t, detection at simulation time now (which decides rebuilds).
    void frame(float t, float now) {
        for (int i = 0; i < kActive; ++i)
            engine.update(ids[static_cast<std::size_t>(kPassive + i)], aircraftPose(i, t),
                          {Vec3(141.0f, 141.0f, 0.0f), 200.0f});
        int n = 0;
        benchmark::DoNotOptimize(engine.detect(pairs, n, now));
    }
};

void BM_FrameUpdateAndDetect(benchmark::State& state) {
    Scene scene;
    scene.frame(0.0f, 0.0f);  // rebuilds once
    float t = 0.0f;
    for (auto _ : state) {
        t = std::fmod(t + 0.016f, 1.9f);  // stays inside the rebuild interval
        scene.frame(t, t);
    }
    state.counters["candidates"] = static_cast<double>(scene.engine.candidates().size());
}
BENCHMARK(BM_FrameUpdateAndDetect);

void BM_FrameWithCandidateRebuild(benchmark::State& state) {
    Scene scene;
    float t = 0.0f, now = 0.0f;
    for (auto _ : state) {
        t = std::fmod(t + 0.016f, 1.9f);
        now += 2.5f;  // every frame rebuilds (exact in float far beyond any run length)
        scene.frame(t, now);
    }
    state.counters["candidates"] = static_cast<double>(scene.engine.candidates().size());
}
BENCHMARK(BM_FrameWithCandidateRebuild);

}  // namespace

BENCHMARK_MAIN();
