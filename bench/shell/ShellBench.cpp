// The shell's costs: a screen switch (its build and its one paint), the main loop's update with
// the banner shown, and the chat window's repaint at 300 x 400.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "ShellBenchHost.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace ui = plat::ui;

namespace {

// Reports a multiplayer session with 40 message lines, which gives the chat window text to draw.
// Each line is built anew when it is asked for.
class BenchServices : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    bool isMultiplayer() override { return true; }
    int messageLineCount() override { return 40; }
    std::string messageLine(int i) override { return "Austin: line " + std::to_string(i); }
};

struct World : benchshell::ShellHost {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        benchshell::makeLayouts({"Menu", "navigate", "dlgProgBar"});
        // The shell starts on screen 8, so the first switch of BM_ScreenSwitch, to screen 9, is a
        // real change.
        open(services, 8);
    }
    ~World() {
        // The shell is closed while the services it was opened with still exist.
        close();
    }
    BenchServices services;
};

World& world() {
    static World w;
    return w;
}

void BM_ScreenSwitch(benchmark::State& state) {
    World& w = world();
    int64_t n = 0, paints = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // The paint counter runs for the shell's whole life, so the paints of one switch are the
        // difference across the request and its drain.
        const int before = w.shell.paintCount();
        // Passes alternate between the two screens: pass 0 asks for 9, pass 1 for 8, pass 2 for 9.
        // No pass asks for the screen the pass before it requested.
        w.shell.requestScreen(n % 2 ? 8 : 9, true, false);
        // The drain belongs to the timed work; it handles what the request has queued before the
        // paints are counted.
        World::drain();
        paints += w.shell.paintCount() - before;
        ++n;
    }
    BenchGoals(state)
        .atMost("ms_per_switch", double(plat::time::highResNs() - t0) / 1e6 / double(n), 5.0, "ms")
        .atMost("paints_per_switch", double(paints) / double(n), 1.0, "paints");
}
BENCHMARK(BM_ScreenSwitch);

void BM_UpdateWithBanner(benchmark::State& state) {
    World& w = world();
    // The World is shared, so the chat window is closed here in case an earlier run left it open;
    // its cost would otherwise enter the figure.
    w.shell.closeChatWnd();
    // One update before the baselines takes up first-time work, because the goal for the loop is
    // no allocation at all.
    w.shell.update();
    int64_t n = 0;
    const long before = allocationCount();
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        w.shell.update();
        ++n;
    }
    BenchGoals(state)
        .atMost("ms_per_update", double(plat::time::highResNs() - t0) / 1e6 / double(n), 0.1, "ms")
        .atMost("allocs_per_update", double(allocationCount() - before) / double(n), 0.0, "allocations");
}
BENCHMARK(BM_UpdateWithBanner);

void BM_ChatRepaint(benchmark::State& state) {
    World& w = world();
    w.shell.showChatWnd();
    // Showing and resizing happen before the timer, so the loop repeats the repaint alone at a
    // fixed size.
    w.shell.chatWnd().resizeTo(400);
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        w.shell.chatWnd().repaint();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_repaint", double(plat::time::highResNs() - t0) / 1e6 / double(n), 1.0, "ms");
}
BENCHMARK(BM_ChatRepaint);

}  // namespace

BENCHMARK_MAIN();
