// The clouds scene of the sample data (the ceiling at 6500 m and its puffs over the airfield) on
// the OpenGL device over Mesa's software rasteriser, frame after frame, each read back so that
// the figure holds the whole drawing. Goal: 30 frames a second or more.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGoal.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SceneFile.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

namespace {

void BM_CloudsSceneFrames(benchmark::State& state) {
    const std::string run = VEXA_RUN_DIR;
    // The checks up to the scene load return before any global setting has changed, so they have
    // nothing to undo.
    if (!std::filesystem::is_regular_file(run + "/Resource/3DObjects/Terrain.bmp"))
        return state.SkipWithError("no run tree");
    scenefile::Scene scene;
    std::string error;
    if (!scenefile::load(std::string(VEXA_SOURCE_DIR) + "/data/scenes/clouds.scene", scene, error))
        return state.SkipWithError(error.c_str());
    plat::profile::set(plat::profile::Profile::Headless);
    // Taken before the move to the run folder, and restored at the end whether or not the scene
    // was drawn.
    const std::string old = std::filesystem::current_path().string();
    plat::sys::setWorkingDir(run);
    plat::ini::clearCache();
    // A fixed seed, so that whatever draws on this generator gets the same sequence in every run.
    plat::crt::srand(1);
    plat::ui::CreateParams p;
    p.title = "bench";
    p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
    p.rect = plat::ui::Rect{0, 0, scene.width, scene.height};
    plat::ui::Handle window = plat::ui::createWindow(p);
    {
        // Lives in a block of its own so that it is closed and destroyed before the window it
        // draws to.
        CLTgenAPI api;
        theCLTgenAPI = &api;
        plat::surf::Surface* back = nullptr;
        // The steps run in this order and stop at the first that fails; back is set only when all
        // before it succeeded. A back buffer without gpu() counts as a failure too.
        if (!api.chooseDevice(0) || !api.initDirectDraw(window, true) ||
            !api.switchScreenMode(scene.width, scene.height, 16, false) || !api.init("tgen.ini") ||
            !(back = api.getBackBuffer()) || !back->gpu()) {
            state.SkipWithError("no OpenGL renderer");
        } else {
            api.objectsLayer()->setClearTarget(true);
            scenefile::SceneRunner runner;
            uint32_t time = scene.timeOfDay;
            // Draws one frame before the clock starts, so the cost of preparing the scene and of
            // its first frame stays out of the figure.
            if (!runner.prepare(api, scene, error) || !runner.drawFrame(time)) {
                state.SkipWithError("the scene does not draw");
            } else {
                int w = 0, h = 0;
                std::vector<uint32_t> pixels;
                const auto start = std::chrono::steady_clock::now();
                for (auto _ : state) {
                    // Moves the scene on for each frame, so that no two frames in a row are drawn
                    // for the same time.
                    time += 33;
                    runner.drawFrame(time);
                    scenefile::readBackBuffer(api, w, h, pixels);
                }
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // For example, 60 frames in 1.5 s give 40 frames a second, which meets the goal. A
                // zero duration gives 0 instead of a division by zero.
                BenchGoals(state).atLeast("frames_per_s", seconds > 0 ? double(state.iterations()) / seconds : 0.0, 30.0,
                                          "fps");
            }
            // Also reached when the scene did not draw, and comes before the close of the API it
            // was prepared on.
            runner.release();
        }
        api.close();
        // The global points to a local object, so it must be cleared before the block ends.
        theCLTgenAPI = nullptr;
    }
    plat::ui::destroyWindow(window);
    std::filesystem::current_path(old);
}
// Real time makes the library count elapsed time and not just this thread's CPU time, as the
// rasteriser may work on other threads.
BENCHMARK(BM_CloudsSceneFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
