// Main-loop passes per second: the idle pass with the main window, its services and the
// session (no mission), shown and minimised; and with the sample mission Single1 flying in the
// chase view when the run tree is there (the 3D device of the process profile).
// In the desktop profile (under Xvfb: scripts/bench.sh runs it so) it also flies Single1 in its
// window for VEXA_BENCH_FPS_SECONDS (default 30) of wall time in the cockpit and the chase view
// at 640x480 and 800x600, and reports the presented frames a second, the process's processor
// time a frame (every thread: Mesa's rasteriser draws on threads of its own) and each frame
// step's mean time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "CockpitRender/SimWindow.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/FramePass.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "BenchGoal.h"

namespace ui = plat::ui;

namespace {

// The program started on a copy of the run tree with the given command line; a width flies the
// mission at that screen size, as the pilot's graphics preferences would.
struct App {
    explicit App(const char* mission, int width = 0, int height = 0) {
        char tmpl[] = "/tmp/vexa_bench_XXXXXX";
        root = ::mkdtemp(tmpl);
        std::filesystem::copy(VEXA_RUN_TREE, root, std::filesystem::copy_options::recursive);
        // A plain start would first play the intro movies through, in real time.
        for (const char* movie : {"Tolan.wve", "intro.wve"})
            std::filesystem::remove(root + "/Resource/Menu/Movies/" + movie);
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        plat::sys::setProgramPathOverride(root + "/vexa");
        plat::ini::clearCache();
        SimSettings::destroy();
        char a0[] = "vexa", a1[] = "/f";
        std::string a2 = mission ? mission : "";
        char* argv[] = {a0, a1, a2.data()};
        plat::sys::setCommandLine(mission ? 3 : 1, argv);
        ok = app.InitInstance();
        // The post-create sequence and, with a mission, its loading.
        for (int i = 0; ok && i < 2000; ++i) {
            // The pilot's preferences load during the start; the flight's window takes the size
            // they hold when it opens.
            if (width && PreferencesManager::instance().loaded()) {
                GraphicsPrefs g;
                PreferencesManager::instance().getGraphicsPreset(g, -1);
                if (g.width != width || g.height != height) {
                    g.width = width, g.height = height;
                    PreferencesManager::instance().applyGraphicsPrefs(g);
                }
            }
            ui::Message m;
            while (ui::peek(m)) ui::dispatch(m);
            app.OnIdle(0);
            if (!mission || (theSimGameEventHandler && theSimGameEventHandler->getSimTime() > 0.5)) break;
        }
    }
    ~App() {
        app.ExitInstance();
        plat::sys::setProgramPathOverride("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
    CSimApp app;
    bool ok = false;
};

// Besides the pass rate, each frame step's mean time in seconds ("<step> s", so "render
// s=9.3m" is 9.3 ms), so a slow pass shows which step it spends its time in.
void pass(benchmark::State& state, App& a) {
    a.app.frame().resetTimes();
    for (auto _ : state) {
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
        benchmark::DoNotOptimize(a.app.OnIdle(0));
    }
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (const FramePass::StepTimes& t : a.app.frame().times())
        if (t.runs) state.counters[t.name + " s"] = t.meanMs() * 1e-3;
}

// The library calls a benchmark again until its loop has run long enough: the program started
// for one call serves the next ones of the same benchmark (a start takes seconds).
std::unique_ptr<App> app;
std::tuple<std::string, int, int> startedWith;

// The flight starts in the cockpit view; view command 6 is the chase view.
void chooseChaseView() {
    if (theMainWindow) theMainWindow->onCommand(33, 6);
}

App& started(const char* mission, int width = 0, int height = 0) {
    const auto with = std::make_tuple(std::string(mission ? mission : ""), width, height);
    if (!app || startedWith != with) {
        app.reset();
        app = std::make_unique<App>(mission, width, height);
        startedWith = with;
        if (app->ok && mission && !width) chooseChaseView();
    }
    return *app;
}

void BM_IdlePass(benchmark::State& state) {
    App& a = started(nullptr);
    if (!a.ok) {
        state.SkipWithError("the program did not start (run tree missing?)");
        return;
    }
    ui::show(static_cast<ui::Handle>(theMainWindow->handle()), state.range(0) ? ui::SW_MINIMIZE : ui::SW_RESTORE);
    pass(state, a);
    // With nothing to do a pass only asks each service; shown, the window step answers too.
    BenchGoals(state).timeAtMost(state.range(0) ? 1.0 : 1.4, "us");
}
BENCHMARK(BM_IdlePass)->Arg(0)->Arg(1)->ArgName("minimised");

void BM_ChaseViewFrame(benchmark::State& state) {
    App& a = started("Single1.pms");
    if (!a.ok) {
        state.SkipWithError("the program did not start (run tree missing?)");
        return;
    }
    pass(state, a);
    // The main thread's share of a 60 Hz frame (16.7 ms) with the recording device: the
    // simulation, the scene lists and the cockpit, not the rasteriser's threads.
    BenchGoals(state).timeAtMost(1.0, "ms");
}
BENCHMARK(BM_ChaseViewFrame)->Unit(benchmark::kMillisecond);

// What the timing costs: a pass of 16 steps that do nothing and 4 placeholders (goal: under
// 1 us a pass, 60 ns a step, so timing the 20 steps of a 60 Hz frame costs under 0.01 % of it).
void BM_FramePassOverhead(benchmark::State& state) {
    FramePass frame;
    int work = 0;
    for (int i = 0; i < 20; ++i) {
        if (i % 5 == 4) frame.add("placeholder " + std::to_string(i));
        else frame.add("step " + std::to_string(i), [&work] { benchmark::DoNotOptimize(++work); });
    }
    for (auto _ : state) benchmark::DoNotOptimize(frame.run());
    state.counters["time/step"] =
        benchmark::Counter(double(state.iterations()) * 16, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    BenchGoals(state).timeAtMost(1.0, "us");
}
BENCHMARK(BM_FramePassOverhead);

// Presented frames a second over a fixed stretch of wall time. The goal is the player's: 60 a
// second at 800x600 on one rasteriser thread; 640x480 must do at least as well.
void BM_PresentedFrames(benchmark::State& state, bool chase, int width, int height) {
    // A fresh start per view and size: the view and the window's size are chosen at the start.
    app.reset();
    App& a = started("Single1.pms", width, height);
    if (!a.ok || !theMainWindow || !theMainWindow->simWnd().exists()) {
        state.SkipWithError("the program did not start (run tree missing?)");
        return;
    }
    if (chase) chooseChaseView();
    const char* s = std::getenv("VEXA_BENCH_FPS_SECONDS");
    const double seconds = s && std::atof(s) > 0 ? std::atof(s) : 30.0;
    int frames = 0;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        // Settle first: the view switch and the first frames load textures.
        for (int i = 0; i < 30; ++i) {
            ui::Message m;
            while (ui::peek(m)) ui::dispatch(m);
            a.app.OnIdle(0);
        }
        a.app.frame().resetTimes();
        const int first = theMainWindow->simWnd().framesDrawn();
        const std::clock_t cpu0 = std::clock();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        auto now = start;
        while (now < end) {
            ui::Message m;
            while (ui::peek(m)) ui::dispatch(m);
            a.app.OnIdle(0);
            now = std::chrono::steady_clock::now();
        }
        wall = std::chrono::duration<double>(now - start).count();
        cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        frames = theMainWindow->simWnd().framesDrawn() - first;
        state.SetIterationTime(wall);
    }
    const double fps = wall > 0 ? frames / wall : 0;
    for (const FramePass::StepTimes& t : a.app.frame().times())
        if (t.runs) state.counters[t.name + " ms"] = t.meanMs();
    state.counters["frames"] = frames;
    state.counters["CPU ms/frame"] = frames ? cpu * 1e3 / frames : 0;
    BenchGoals(state).atLeast("fps", fps, 60, "frames/s");
    app.reset();
}

void registerPresentedFrames() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    const std::string rasteriser = std::string("lp_threads:") + (threads && *threads ? threads : "all");
    for (auto [width, height] : {std::pair{640, 480}, std::pair{800, 600}})
        for (bool chase : {false, true}) {
            const std::string name = std::string("BM_PresentedFrames/") + (chase ? "chase" : "cockpit") + "/" +
                                     std::to_string(width) + "x" + std::to_string(height) + "/" + rasteriser;
            benchmark::RegisterBenchmark(name.c_str(), BM_PresentedFrames, chase, width, height)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(1)
                ->Unit(benchmark::kSecond);
        }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Only a desktop presents its frames: the other profiles draw nothing or draw offscreen.
    if (plat::profile::current() == plat::profile::Profile::Desktop) registerPresentedFrames();
    benchmark::RunSpecifiedBenchmarks();
    app.reset();  // the program ends before the statics it uses
    benchmark::Shutdown();
    return 0;
}
