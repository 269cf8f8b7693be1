// Main-loop passes per second: the idle pass with the main window, its services and the
// session (no mission), shown and minimised; and with the sample mission Single1 flying in the
// chase view when the run tree is there (the 3D device of the process profile: run it under
// Xvfb on llvmpipe to compare frame rates).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/FramePass.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;

namespace {

// The program started on a copy of the run tree with the given command line.
struct App {
    explicit App(const char* mission) {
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
            ui::Message m;
            while (ui::peek(m)) ui::dispatch(m);
            app.OnIdle(0);
            if (!mission || (theSimGameEventHandler && theSimGameEventHandler->getSimTime() > 0.5)) break;
        }
        if (ok && mission && theMainWindow) theMainWindow->onCommand(33, 6);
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
std::string startedWith;

App& started(const char* mission) {
    const std::string with = mission ? mission : "";
    if (!app || startedWith != with) {
        app.reset();
        app = std::make_unique<App>(mission);
        startedWith = with;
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
}
BENCHMARK(BM_IdlePass)->Arg(0)->Arg(1)->ArgName("minimised");

void BM_ChaseViewFrame(benchmark::State& state) {
    App& a = started("Single1.pms");
    if (!a.ok) {
        state.SkipWithError("the program did not start (run tree missing?)");
        return;
    }
    pass(state, a);
}
BENCHMARK(BM_ChaseViewFrame)->Unit(benchmark::kMillisecond);

// What the timing costs: a pass of 16 steps that do nothing and 4 placeholders (goal: under
// 100 ns a step, so timing the 20 steps of a 60 Hz frame costs under 0.02 % of it).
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
}
BENCHMARK(BM_FramePassOverhead);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    app.reset();  // the program ends before the statics it uses
    benchmark::Shutdown();
    return 0;
}
