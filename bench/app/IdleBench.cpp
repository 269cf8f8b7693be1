// Main-loop passes per second: the idle pass with the main window, its services and the
// session (no mission), shown and minimised; and with the sample mission Single1 flying in the
// chase view when the run tree is there (the 3D device of the process profile: run it under
// Xvfb on llvmpipe to compare frame rates).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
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

// Besides the pass rate, each frame step's mean time in milliseconds ("<step> ms"), so a slow
// pass shows which step it spends its time in.
void pass(benchmark::State& state, App& a) {
    a.app.frame().resetTimes();
    for (auto _ : state) {
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
        benchmark::DoNotOptimize(a.app.OnIdle(0));
    }
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (const FramePass::StepTimes& t : a.app.frame().times())
        if (t.runs) state.counters[t.name + " ms"] = t.meanMs();
}

void BM_IdlePass(benchmark::State& state) {
    App a(nullptr);
    if (!a.ok) {
        state.SkipWithError("the program did not start (run tree missing?)");
        return;
    }
    if (state.range(0)) ui::show(static_cast<ui::Handle>(theMainWindow->handle()), ui::SW_MINIMIZE);
    pass(state, a);
}
BENCHMARK(BM_IdlePass)->Arg(0)->Arg(1)->ArgName("minimised");

void BM_ChaseViewFrame(benchmark::State& state) {
    App a("Single1.pms");
    if (!a.ok) {
        state.SkipWithError("the program did not start (run tree missing?)");
        return;
    }
    pass(state, a);
}
BENCHMARK(BM_ChaseViewFrame)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
