// One frame of the tiles scene (the sample's emulated tiles around GBlock 36_18, with the sky)
// through the renderer interface, on the OpenGL device over Mesa's software rasteriser (or the
// recording device where there is none), in the generated run tree's settings and data. States
// the wall time of a frame beside the goal of 30 frames a second, and the tile draws of a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchGoal.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SceneFile.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

void BM_TilesSceneFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const std::string run = VEXA_RUN_DIR;
    if (!fs::is_regular_file(run + "/Resource/Terrain/tiles_36_18.wtm")) return state.SkipWithError("no run tree");
    scenefile::Scene scene;
    std::string error;
    if (!scenefile::load(std::string(VEXA_SOURCE_DIR) + "/data/scenes/tiles.scene", scene, error))
        return state.SkipWithError(error.c_str());
    if (plat::profile::current() != plat::profile::Profile::Headless) plat::profile::set(plat::profile::Profile::Test);
    // The scene's settings go into a folder of its own that links the run tree's data.
    char tmpl[] = "/tmp/tiles_bench_XXXXXX";
    const std::string root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    const std::string old = fs::current_path().string();
    std::error_code ec;
    fs::create_directory_symlink(run + "/Resource", root + "/Resource", ec);
    for (const char* f : {"tgen.ini", "CTM_DB.ini", "stream.ini"}) fs::copy_file(run + "/" + f, root + "/" + f, ec);
    for (const scenefile::Setting& s : scene.settings)
        plat::ini::writeString(s.section.c_str(), s.key.c_str(), s.value.c_str(), (root + "/" + s.file).c_str());
    plat::ini::writeString("Render", "WriteLog", "0", (root + "/tgen.ini").c_str());
    plat::sys::setWorkingDir(root);
    plat::ini::clearCache();
    plat::ui::CreateParams p;
    p.title = "bench";
    p.rect = plat::ui::Rect{0, 0, scene.width, scene.height};
    plat::ui::Handle window = plat::ui::createWindow(p);
    {
        CLTgenAPI api;
        theCLTgenAPI = &api;
        scenefile::SceneRunner runner;
        if (!api.chooseDevice(0) || !api.initDirectDraw(window, true) ||
            !api.switchScreenMode(scene.width, scene.height, 16, false) || !api.init((root + "/tgen.ini").c_str())) {
            state.SkipWithError("the renderer does not start");
        } else if (!runner.prepare(api, scene, error) || !runner.drawFrame(scene.timeOfDay)) {
            state.SkipWithError("the scene does not draw");
        } else {
            const auto* terrain = dynamic_cast<const CLTerrainWW*>(api.objectsLayer()->terrain());
            const auto start = std::chrono::steady_clock::now();
            for (auto _ : state) runner.drawFrame(scene.timeOfDay);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double ms = wall * 1e3 / double(state.iterations());
            BenchGoals(state).atMost("ms_per_frame", ms, 1000.0 / 30.0, "ms");
            state.counters["fps"] = ms > 0 ? 1000.0 / ms : 0.0;
            if (terrain) {
                state.counters["tile_blocks"] = terrain->tileStats().tileBlocks;
                state.counters["tile_groups"] = terrain->tileStats().groups;
            }
        }
        runner.release();
        api.close();
        theCLTgenAPI = nullptr;
    }
    plat::ui::destroyWindow(window);
    fs::current_path(old, ec);
    fs::remove_all(root, ec);
}
BENCHMARK(BM_TilesSceneFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
