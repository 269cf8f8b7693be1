// One frame of the streamed terrain over the sample database, once every block the view asks
// for is read: choosing the blocks, asking the library for them and drawing them, on the OpenGL
// device over Mesa's software rasteriser (or the recording device where there is none). The
// figure is the process's processor time of a frame drawn whole: the main thread's and the
// rasteriser's (the CPU column is the main thread's alone). The counters give the blocks, draws,
// texture binds, uniform look-ups and our allocations of a frame, and the share of its wall time
// spent inside the backend's draws.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CtmWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "TerrainDescription.h"
#include "TerrainStream/StreamApi.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

struct View {
    float x, z, y, pitch, heading;
};

class Sample {
public:
    Sample() {
        if (plat::profile::current() != plat::profile::Profile::Headless) plat::profile::set(plat::profile::Profile::Test);
        char tmpl[] = "/tmp/terrain_draw_bench_XXXXXX";
        root_ = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        old_ = std::filesystem::current_path().string();
        TerrainDescription t;
        CtmFile ctm;
        std::string error;
        if (!loadTerrainDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", t, error) ||
            !buildTerrainCtm(t, ctm, error) || !writeCtm(ctm, root_ + "/LasVegas.ctm", error))
            return;
        std::ofstream(root_ + "/LasVegas.dem", std::ios::binary) << fallbackHeightMap(t);
        std::ofstream(root_ + "/CTM_DB.ini", std::ios::binary)
            << "[CTM0]\r\nName=LasVegas\r\nFile0=LasVegas.ctm\r\nDEMFallback=LasVegas.dem\r\n";
        std::ofstream(root_ + "/tgen.ini", std::ios::binary) << "[Render]\r\nWriteLog=0\r\n[Cheat]\r\nKatmamamya=1\r\n";
        plat::sys::setWorkingDir(root_);
        plat::ini::clearCache();
        plat::ui::CreateParams p;
        p.title = "bench";
        p.rect = plat::ui::Rect{0, 0, 800, 600};
        window_ = plat::ui::createWindow(p);
        api_ = std::make_unique<CLTgenAPI>();
        if (!api_->chooseDevice(0) || !api_->initDirectDraw(window_, true) ||
            !api_->switchScreenMode(800, 600, 16, false) || !api_->init((root_ + "/tgen.ini").c_str()) ||
            !api_->openTerrain("LasVegas"))
            return;
        layer_ = api_->objectsLayer();
        terrain_ = dynamic_cast<CLTerrainCtm*>(layer_->terrain());
        scene_ = api_->createScene();
        api_->setSceneViewport(scene_, 0, 0, 800, 600);
        api_->setSceneFov(scene_, 50.0f);
        ok_ = terrain_ && scene_ >= 0;
    }
    ~Sample() {
        api_.reset();
        if (window_) plat::ui::destroyWindow(window_);
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        plat::ini::clearCache();
    }
    bool ok() const { return ok_; }
    const CLTerrainCtm& terrain() const { return *terrain_; }

    void frame(const View& v) {
        api_->beginFrame();
        api_->setSceneCamera(scene_, v.x, v.z, v.y, v.pitch, v.heading, 0.0f);
        api_->selectScene(scene_);
        layer_->setDepthRange(1.0f, layer_->farDistance());
        layer_->beginScene();
        terrain_->render();
        layer_->flushScene();
        api_->endFrame();
        // Nothing presents here: without the wait the rasteriser was still drawing the frames
        // when the clock was read, and the figure held only part of them.
        plat::d3d::finishDrawing();
    }
    // Frames until the library has read what the view asks for.
    void settle(const View& v) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < end;) {
            frame(v);
            int load = 0;
            streamGetPendingLoad(load);
            quiet = load == 0 ? quiet + 1 : 0;
            if (load) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    std::string root_, old_;
    plat::ui::Handle window_ = nullptr;
    std::unique_ptr<CLTgenAPI> api_;
    CLObjectsLayer* layer_ = nullptr;
    CLTerrainCtm* terrain_ = nullptr;
    int scene_ = -1;
    bool ok_ = false;
};

void terrainFrame(benchmark::State& state, const View& v) {
    Sample s;
    if (!s.ok()) {
        state.SkipWithError("the sample terrain did not open");
        return;
    }
    s.settle(v);
    const plat::d3d::DrawCounts before = plat::d3d::drawCounts();
    const long allocations = allocationCount();
    const std::clock_t start = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) s.frame(v);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const plat::d3d::DrawCounts& after = plat::d3d::drawCounts();
    const double frames = double(state.iterations());
    BenchGoals(state).atMost("ms_per_frame", seconds * 1e3 / frames, 5.0, "ms");
    state.counters["blocks"] = s.terrain().drawCount();
    state.counters["images"] = s.terrain().frameStats().imageRequests;
    // The split: draws and binds issued, what the backend asked of the driver, our heap traffic,
    // and the wall time inside the backend's draws against the frame's.
    state.counters["draws"] = double(after.draws - before.draws) / frames;
    state.counters["uploads"] = double(after.textureUploads - before.textureUploads) / frames;
    state.counters["driver_draws"] = double(after.backendDraws - before.backendDraws) / frames;
    state.counters["triangles"] = double(after.triangles - before.triangles) / frames;
    state.counters["binds"] = double(after.textureBinds - before.textureBinds) / frames;
    state.counters["programs_built"] = double(after.programsBuilt - before.programsBuilt);
    state.counters["uniform_lookups"] = double(after.uniformLookups - before.uniformLookups) / frames;
    state.counters["allocs_per_frame"] = double(allocationCount() - allocations) / frames;
    state.counters["draw_share"] = wall > 0 ? double(after.backendNs - before.backendNs) * 1e-9 / wall : 0.0;
}

// 300 m over the farmland beside Nellis looking across the airfield, and 3 km over the base
// looking over the basin towards the hills (the pads lie 600 m up).
void BM_TerrainFrameLow(benchmark::State& state) { terrainFrame(state, {112500, 111500, 900, -12, 120}); }
void BM_TerrainFrameHigh(benchmark::State& state) { terrainFrame(state, {106000, 108000, 3600, -25, 40}); }
BENCHMARK(BM_TerrainFrameLow)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_TerrainFrameHigh)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
