// Terrain queries of the streamed terrain over the sample database, on the recording device:
// heights at random points with the elevation blocks cached, from the fallback map only, and
// flat (no database); segment tests of 50 km.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CtmWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "TerrainDescription.h"
#include "TerrainStream/StreamApi.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

enum class Mode { Cached, FallbackOnly, Flat };

constexpr float kPivotX = 110000.0f, kPivotZ = 115000.0f;
// The stream holds the elevation blocks (4096 m) of the pivot's and six on every side of it. The
// wait once asked for a square of 8 x 8192 m, whose west and south rows the stream never holds:
// every run timed out into an error a smoke pass did not see.
constexpr float kBlock = 4096.0f;
constexpr int kAround = 6;
float cachedFrom(float pivot) { return (std::floor(pivot / kBlock) - float(kAround)) * kBlock; }
constexpr float kCachedSide = float(2 * kAround + 1) * kBlock;

const CtmFile& sampleCtm(TerrainDescription& t) {
    static TerrainDescription desc;
    static const CtmFile f = [] {
        CtmFile c;
        std::string error;
        if (loadTerrainDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", desc, error))
            buildTerrainCtm(desc, c, error);
        return c;
    }();
    t = desc;
    return f;
}

// A renderer in a folder of its own with the sample database, opened unless flat.
struct Terrain {
    explicit Terrain(Mode mode) {
        plat::profile::set(plat::profile::Profile::Test);
        char tmpl[] = "/tmp/terrain_bench_XXXXXX";
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        old = std::filesystem::current_path().string();
        TerrainDescription t;
        const CtmFile& ctm = sampleCtm(t);
        std::string error;
        std::filesystem::create_directories(root + "/Resource/Terrain");
        writeCtm(ctm, root + "/Resource/Terrain/LasVegas.ctm", error);
        std::ofstream(root + "/Resource/Terrain/LasVegas.dem", std::ios::binary) << fallbackHeightMap(t);
        std::ofstream(root + "/CTM_DB.ini", std::ios::binary)
            << "[CTM0]\r\nName=LasVegas\r\nFile0=Resource\\Terrain\\LasVegas.ctm\r\n"
               "DEMFallback=Resource\\Terrain\\LasVegas.dem\r\n";
        std::ofstream(root + "/tgen.ini", std::ios::binary)
            << "[Render]\r\nWriteLog=0\r\n[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nStreamDEM="
            << (mode == Mode::Cached ? 1 : 0) << "\r\n";
        plat::sys::setWorkingDir(root);
        plat::ini::clearCache();
        plat::ui::CreateParams p;
        p.title = "bench";
        p.rect = plat::ui::Rect{0, 0, 640, 480};
        window = plat::ui::createWindow(p);
        api = std::make_unique<CLTgenAPI>();
        if (!api->chooseDevice(0) || !api->initDirectDraw(window, true) || !api->switchScreenMode(640, 480, 16, false) ||
            !api->init((root + "/tgen.ini").c_str()))
            return;
        terrain = api->objectsLayer()->terrain();
        if (mode == Mode::Flat) {
            ok = terrain != nullptr;
            return;
        }
        if (!api->openTerrain("LasVegas")) return;
        terrain = api->objectsLayer()->terrain();
        ok = true;
        if (mode != Mode::Cached) return;
        // Frames around the pivot until the blocks around it are all at hand.
        const int scene = api->createScene();
        api->selectScene(scene);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            api->setSceneCamera(scene, kPivotX, kPivotZ, 1500, -10, 0, 0);
            bool all = true;
            for (int i = 0; i <= 2 * kAround && all; ++i)
                for (int j = 0; j <= 2 * kAround && all; ++j) {
                    BlockRequest r;
                    r.x = cachedFrom(kPivotX) + (float(i) + 0.5f) * kBlock, r.z = cachedFrom(kPivotZ) + (float(j) + 0.5f) * kBlock;
                    all = streamGetBlocksData(1, 1, &r, false) == 0 && r.block;
                }
            if (all) break;
            api->endFrame();
            if (std::chrono::steady_clock::now() > end) {
                ok = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~Terrain() {
        api.reset();
        if (window) plat::ui::destroyWindow(window);
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        plat::ini::clearCache();
    }
    std::string root, old;
    plat::ui::Handle window = nullptr;
    std::unique_ptr<CLTgenAPI> api;
    CLTerrain* terrain = nullptr;
    bool ok = false;
};

// 2^20 points: within the cached 53 km square around the pivot, or over the whole terrain.
std::vector<float> randomPoints(float x0, float z0, float side) {
    std::vector<float> v(size_t(2) << 20);
    std::srand(11);
    for (size_t i = 0; i < v.size(); i += 2) {
        v[i] = x0 + side * float(std::rand()) / float(RAND_MAX);
        v[i + 1] = z0 + side * float(std::rand()) / float(RAND_MAX);
    }
    return v;
}

void heights(benchmark::State& state, Mode mode) {
    Terrain t(mode);
    if (!t.ok) {
        state.SkipWithError("the terrain did not open");
        return;
    }
    const std::vector<float> p = mode == Mode::Cached ? randomPoints(cachedFrom(kPivotX), cachedFrom(kPivotZ), kCachedSide - 1.0f)
                                                      : randomPoints(0, 0, 262143);
    size_t i = 0;
    for (auto _ : state) {
        float h = 0, a, b, c;
        t.terrain->getHeight(p[i], p[i + 1], &h, &a, &b, &c);
        benchmark::DoNotOptimize(h);
        i = (i + 2) & (p.size() - 1);
    }
}

void BM_HeightBlocksCached(benchmark::State& state) { heights(state, Mode::Cached);     BenchGoals(state).timeAtMost(300, "ns");
}
void BM_HeightFallbackOnly(benchmark::State& state) { heights(state, Mode::FallbackOnly);     BenchGoals(state).timeAtMost(76, "ns");
}
void BM_HeightFlat(benchmark::State& state) { heights(state, Mode::Flat);     BenchGoals(state).timeAtMost(8.5, "ns");
}
// One run each: a renderer and a streamed database are set up per run.
BENCHMARK(BM_HeightBlocksCached)->Iterations(1 << 20);
BENCHMARK(BM_HeightFallbackOnly)->Iterations(1 << 20);
BENCHMARK(BM_HeightFlat)->Iterations(1 << 20);

// 50 km segments just under the highest point (most walk all 200 steps) and from 900 m down
// to sea level (a hit part way).
void BM_Segment50km(benchmark::State& state) {
    Terrain t(Mode::FallbackOnly);
    if (!t.ok) {
        state.SkipWithError("the terrain did not open");
        return;
    }
    const float y = state.range(0) ? 900.0f : static_cast<CLTerrainCtm*>(t.terrain)->highestHeight() - 1.0f;
    const std::vector<float> p = randomPoints(40000, 40000, 160000);
    size_t i = 0;
    for (auto _ : state) {
        const float x0 = p[i], z0 = p[i + 1];
        float hx, hz, hy;
        benchmark::DoNotOptimize(t.terrain->intersectSegment(x0, z0, y, x0 + 30000.0f, z0 + 40000.0f, state.range(0) ? 0.0f : y,
                                                             &hx, &hz, &hy));
        i = (i + 2) & (p.size() - 1);
    }
    BenchGoals(state).timeAtMost(state.range(0) ? 1.5 : 4.8, "us");
}
BENCHMARK(BM_Segment50km)->Arg(0)->Arg(1)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
