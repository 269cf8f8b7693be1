// The shell's 3D views through the program's view services on the device of the profile (Mesa's
// software rasteriser when run headless): the playback view's present of an 800 x 600 picture
// into its window per idle pass, a target view frame at 800 x 600 (a frame of the renderer seen
// from camera slot 0, copied into the window's picture), and the object viewer drawing the run
// tree's F16 at 800 x 600.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchGoal.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "app/AppViewServices.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/P3DWindow.h"
#include "shell/PlaybackViewWnd.h"
#include "shell/ShellServices.h"

namespace {

constexpr int kW = 800, kH = 600;

// Fixed answers for the shell: the data root is the run tree's Menu folder and the simulation
// state is 1 however often it is asked.
class RunningServices : public ShellServices {
public:
    std::string dataRoot() override { return std::string(VEXA_RUN_DIR) + "/Resource/Menu"; }
    int getSimulationState() override { return 1; }
};

// Each benchmark builds its own Views and must test ready before use. A failed step leaves ready
// false and the service pointers unset, and the destructor still runs over whatever was made.
struct Views {
    Views() {
        // Only the Test profile is swapped, for Headless; a profile chosen otherwise is kept.
        plat::profile::set(plat::profile::current() == plat::profile::Profile::Test ? plat::profile::Profile::Headless
                                                                                      : plat::profile::current());
        char tmpl[] = "/tmp/views_bench_XXXXXX";
        // mkdtemp fills in the X's of tmpl in place, so tmpl itself then holds the new folder's
        // name.
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        old = std::filesystem::current_path().string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before init reads it.
        std::ofstream(root + "/tgen.ini", std::ios::binary)
            << "[Render]\r\nWriteLog=0\r\n3DObjectsDir=" << VEXA_RUN_DIR << "/Resource/3DObjects\r\n[Cheat]\r\nKatmamamya=1\r\n";
        plat::sys::setWorkingDir(root);
        // Each fixture uses the name tgen.ini in a folder of its own, so values cached from an
        // earlier one must not be served.
        plat::ini::clearCache();
        plat::ui::CreateParams p;
        p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
        p.rect = {0, 0, kW, kH};
        window = plat::ui::createWindow(p);
        api = std::make_unique<CLTgenAPI>();
        // The steps run in this order and stop at the first failure: device, DirectDraw on the
        // window, screen mode, then the settings file, found through the working directory set
        // above.
        if (!api->chooseDevice(0) || !api->initDirectDraw(window, true) || !api->switchScreenMode(kW, kH, 16, false) ||
            !api->init("tgen.ini"))
            return;
        api->createScene();
        theCLTgenAPI = api.get();
        setShellServices(&shell);
        setViewServices(&views);
        ready = true;
    }
    // The global pointers are cleared before the objects they point to go, the renderer goes
    // before its window, and the working directory is moved back before the folder under it is
    // removed. The error_code form keeps a failed removal from throwing out of the destructor.
    ~Views() {
        setViewServices(nullptr);
        setShellServices(nullptr);
        theCLTgenAPI = nullptr;
        api.reset();
        plat::ui::destroyWindow(window);
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root, old;
    plat::ui::Handle window = nullptr;
    std::unique_ptr<CLTgenAPI> api;
    RunningServices shell;
    AppViewServices views;
    bool ready = false;
};

void BM_PlaybackPresent(benchmark::State& state) {
    Views v;
    if (!v.ready) return state.SkipWithError("no renderer");
    // Declared after v, so it is destroyed first, while the renderer and the parent window still
    // exist.
    PlaybackViewWnd view;
    view.create(v.window, 0, 0, kW, kH);
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) benchmark::DoNotOptimize(v.views.presentToWindow(view.window())), ++n;
    // Wall time over the whole loop divided by the presents: 500 presents in 0.9 s give 1.8 ms,
    // inside the goal. A count of 0 divides by 1 instead.
    BenchGoals(state).atMost("ms_per_present", double(plat::time::highResNs() - t0) / 1e6 / double(n ? n : 1), 2.0, "ms");
    view.close();
}
BENCHMARK(BM_PlaybackPresent)->Unit(benchmark::kMillisecond);

void BM_TargetViewFrame(benchmark::State& state) {
    Views v;
    if (!v.ready) return state.SkipWithError("no renderer");
    auto picture = plat::gfx2d::createMemoryDC(kW, kH);
    const plat::ui::Rect rect{0, 0, kW, kH};
    // The time moves on by 0.05 a frame, so no frame is asked for at the same time as the one
    // before.
    double t = 43200.0;
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // The frame must be drawn before it is copied. Source and target are the same rectangle,
        // so the copy does not scale.
        v.views.renderCameraView(0, rect, t);
        v.views.stretchBackBuffer(*picture, rect, rect);
        t += 0.05, ++n;
    }
    BenchGoals(state).atMost("ms_per_frame", double(plat::time::highResNs() - t0) / 1e6 / double(n ? n : 1), 16.0, "ms");
}
BENCHMARK(BM_TargetViewFrame)->Unit(benchmark::kMillisecond);

void BM_ObjectViewerFrame(benchmark::State& state) {
    Views v;
    if (!v.ready) return state.SkipWithError("no renderer");
    P3DWindow w;
    w.create(v.window, {0, 0, kW, kH});
    // Loaded before the clock is read, so the figure holds drawing alone.
    if (!w.loadModel(std::string(VEXA_RUN_DIR) + "/Resource/3DObjects/Aircraft/F16/F16.p3d"))
        return state.SkipWithError("no F16 in the run tree");
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) w.render(), ++n;
    BenchGoals(state).atMost("ms_per_frame", double(plat::time::highResNs() - t0) / 1e6 / double(n ? n : 1), 16.0, "ms");
    w.close();
}
BENCHMARK(BM_ObjectViewerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
