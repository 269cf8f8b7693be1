// The mission screens' costs: filling the list with 500 missions (the game database behind the
// facade answers at once), the main menu's idle pass while the mouse rests on a menu button,
// and the pane's picture with 4 KB of briefing text drawn on it at 400 x 300.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchFiles.h"
#include "BenchGoal.h"
#include "ShellBenchHost.h"
#include "gamedb/ScenarioManager.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/MissionInfoWnd.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace ui = plat::ui;

namespace {

class BenchServices : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    std::string resourceDir() override { return "Resource"; }
    // The sizing call with null rows returns false and still sets count, so a caller has to read
    // count and not the result. The filling call returns true and copies no more rows than the
    // caller has room for.
    bool getMissionList(MissionListRow* rows, int& count, const std::string&) override {
        if (!rows) return count = int(all.size()), false;
        count = std::min(count, int(all.size()));
        for (int i = 0; i < count; ++i) rows[i] = all[size_t(i)];
        return true;
    }
    std::vector<MissionListRow> all;
};

struct World : benchshell::ShellHost {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        benchshell::makeLayouts({"Menu", "navigate", "dlgProgBar", "ScreenMain", "ScreenSingle"});
        // The folder is made before anything is written, since the pictures and the text below go
        // under Resource.
        std::system("mkdir -p Resource/Brief");
        benchfiles::writeFile("Resource/M.bmp", benchfiles::bmp24(380, 285, '\x50'));
        benchfiles::writeFile("Resource/Pane.bmp", benchfiles::bmp24(400, 300, '\x50'));
        std::string text;
        while (text.size() < 4095) text += "Fly low along the valley and strike the bridge before the convoy crosses it. ";
        // The sentence is 77 characters long, so the loop stops after 54 copies at 4158 and the
        // cut brings the text to exactly 4095. BM_ShowInfo4KB checks for that same length.
        benchfiles::writeFile("Resource/Pane.txt", text.substr(0, 4095));
        // The text rectangle ends at 390 x 290, which leaves 10 on each side of the 400 x 300
        // pane.
        benchfiles::writeFile("Pane.ini", "[MissionInfo]\r\npictExt=bmp\r\ntextExt=txt\r\ntextRect=10 10 390 290\r\ntextColor=255,255,255\r\n");
        for (int i = 0; i < 500; ++i) {
            MissionListRow r;
            r.name = "Mission " + std::to_string(i);
            // All 500 missions share one summary name, so a fill never needs a second picture.
            r.briefSummaryFile = "\\M";
            r.available = true;
            // The two flags cycle through three states: mission 0 is not played, mission 1 is
            // played and passed, mission 2 is played but not passed, and mission 3 starts again.
            r.played = i % 3 != 0;
            r.passed = i % 3 == 1;
            services.all.push_back(r);
        }
        // The mission list is complete before the shell opens on screen 9, which may ask for it at
        // once.
        open(services, 9);
    }
    ~World() {
        // Closing here, in the body, comes before the services member is destroyed.
        close();
    }
    BenchServices services;
};

World& world() {
    static World w;
    return w;
}

// Measures fillList together with the drain after it, so work the fill leaves in the queue is
// charged to the pass that caused it and does not pile up.
void BM_FillList500(benchmark::State& state) {
    World& w = world();
    w.shell.requestScreen(9, true, false);
    World::drain();
    auto* s = dynamic_cast<ScreenSingleMissions*>(w.shell.currentScreen());
    if (!s) std::abort();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        s->fillList();
        World::drain();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_fill", double(plat::time::highResNs() - t0) / 1e6 / double(n), 2.0, "ms");
}
BENCHMARK(BM_FillList500);

// The first menu button is triggered and the cursor is then placed on it before timing starts, so
// the loop sees one unchanging hover state.
void BM_MainMenuUpdateHovering(benchmark::State& state) {
    World& w = world();
    w.shell.requestScreen(0, true, false);
    World::drain();
    auto* m = dynamic_cast<ScreenMain*>(w.shell.currentScreen());
    if (!m) std::abort();
    m->onButton(ScreenMain::kFirstButtonId, 0);
    // The button's own window rectangle gives the position; 3 pixels in from its corner keeps the
    // cursor off the edge.
    const ui::Rect r = ui::getWindowRect(m->menuButton(0).window());
    ui::setCursorPos({r.left + 3, r.top + 3});
    int64_t n = 0;
    const long a0 = allocationCount();
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        m->update();
        ++n;
    }
    const double us = double(plat::time::highResNs() - t0) / 1e3 / double(n);
    const double allocs = double(allocationCount() - a0) / double(n);
    // The check runs after the loop: the picture set up at the start must still be in place, or
    // the passes measured some other state.
    if (!m->imageChanged()) state.SkipWithError("the button's picture was replaced");
    BenchGoals(state).atMost("us_per_update", us, 20.0, "us").atMost("allocations_per_update", allocs, 0.0, "allocations");
}
BENCHMARK(BM_MainMenuUpdateHovering);

// The pane is local to the benchmark and is created under the shell's window at the size of
// Pane.bmp. Creating it is not timed; each pass is one complete showInfo call.
void BM_ShowInfo4KB(benchmark::State& state) {
    World& w = world();
    MissionInfoWnd pane;
    if (!pane.create(static_cast<ui::Handle>(w.shell.hwnd()), 0, 0, 400, 300, 211, "Pane.ini", "MissionInfo"))
        std::abort();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Only the picture is named. The text comes from Pane.txt beside it, by the textExt given
        // in Pane.ini.
        if (!pane.showInfo("Resource/Pane.bmp")) std::abort();
        ++n;
    }
    // A short read would make the figure too good, so the whole 4095 characters must have arrived.
    if (pane.text().size() != 4095) state.SkipWithError("the text was not read whole");
    BenchGoals(state).atMost("ms_per_show", double(plat::time::highResNs() - t0) / 1e6 / double(n), 3.0, "ms");
}
BENCHMARK(BM_ShowInfo4KB);

}  // namespace
BENCHMARK_MAIN();
