// Model loading and the camera: text P3D parsing, welding a full group, reading and welding a
// model of 128 full groups, and point projection.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <cmath>
#include <string>
#include <vector>

#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"

namespace {

// A grid group of 2048 vertices, every vertex distinct (the worst case of the welding scan).
p3dgen::Group gridGroup() {
    // Each vertex takes eight floats: position, normal, then texture coordinates. The 64 x 32 grid
    // gives 2048 vertices and no two share x and z, so welding finds nothing to merge.
    p3dgen::Group g;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) g.vertices.insert(g.vertices.end(), {float(x), 0, float(y), 0, 1, 0, x / 64.0f, y / 32.0f});
    // Both loops stop one short of the edge so that a + 65 stays inside the group: the last cell
    // has a = 30 * 64 + 62 = 1982 and reaches vertex 2047. That makes 63 * 31 cells and 11718
    // indices.
    for (int y = 0; y + 1 < 32; ++y)
        for (int x = 0; x + 1 < 64; ++x) {
            const int a = y * 64 + x;
            g.indices.insert(g.indices.end(), {a, a + 64, a + 1, a + 1, a + 64, a + 65});
        }
    return g;
}

// Repeats the same grid as separate groups of one object and returns the text in memory, so the
// parsing loops read no file.
std::string bigModel(int groups) {
    p3dgen::Model m;
    m.paths = {"big.p3d"};
    p3dgen::Object o;
    o.name = "Big";
    const p3dgen::Group g = gridGroup();
    for (int i = 0; i < groups; ++i) o.groups.push_back(g);
    m.objects.push_back(o);
    return p3dgen::writeText(m);
}

void BM_P3DTextParse(benchmark::State& state) {
    const std::string text = bigModel(8);
    for (auto _ : state) {
        // A new model for each pass, so nothing piles up from the last one; building and freeing
        // it is part of the time.
        P3DModel model;
        benchmark::DoNotOptimize(readP3DText("big.p3d", text, model, nullptr, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    BenchGoals(state).timeAtMost(21, "ms");
}
BENCHMARK(BM_P3DTextParse)->Unit(benchmark::kMillisecond);

void BM_Weld2048(benchmark::State& state) {
    const p3dgen::Group g = gridGroup();
    // Narrowing to 16 bits loses nothing, as the highest index is 2047.
    const std::vector<uint16_t> indices(g.indices.begin(), g.indices.end());
    for (auto _ : state) {
        // Welding works on the arrays it is handed, so each pass starts from fresh copies; the
        // copying is timed too.
        std::vector<float> v = g.vertices;
        std::vector<uint16_t> i = indices;
        CLClumps::weldVertices(v, i);
        benchmark::DoNotOptimize(v.data());
    }
    BenchGoals(state).timeAtMost(5, "ms");
}
BENCHMARK(BM_Weld2048)->Unit(benchmark::kMillisecond);

// What loading a model of 128 full groups costs before any device work.
void BM_Model128Groups(benchmark::State& state) {
    const std::string text = bigModel(128);
    for (auto _ : state) {
        P3DModel model;
        readP3DText("big.p3d", text, model, nullptr, nullptr);
        // bigModel writes a single object, so index 0 holds all the groups.
        for (P3DGroup& g : model.objects[0]->groups) {
            CLClumps::weldVertices(g.vertices, g.indices);
            // Clusters are built from the arrays as the weld leaves them, so the order of the two
            // calls matters.
            benchmark::DoNotOptimize(CLClumps::buildClusters(g.vertices, g.indices, true).size());
        }
    }
    BenchGoals(state).timeAtMost(1100, "ms");
}
BENCHMARK(BM_Model128Groups)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ProjectPoint(benchmark::State& state) {
    CLDeviceCamera cam;
    cam.setViewportRect(0, 0, 640, 480);
    cam.setFieldOfView(std::tan(0.4f));
    cam.updateViewportValues();
    cam.setCameraPose(0, 0, 500, 10, 30, 0);
    std::vector<float> pts;
    // For example, point 40 lies at x = 3 * 50 = 150, y = 1280, z = 7.
    for (int i = 0; i < 1024; ++i) pts.insert(pts.end(), {float(i % 37) * 50.0f, 1000.0f + float(i) * 7.0f, float(i % 11)});
    for (auto _ : state) {
        int visible = 0;
        // Summing the flags keeps every projection's result in use, so the calls can't be
        // optimised away.
        for (size_t i = 0; i < pts.size(); i += 3) visible += cam.projectPoint(pts[i], pts[i + 1], pts[i + 2]).visible;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
    // About 9 ns a point.
    BenchGoals(state).timeAtMost(14, "us");
}
BENCHMARK(BM_ProjectPoint);

}  // namespace
BENCHMARK_MAIN();
