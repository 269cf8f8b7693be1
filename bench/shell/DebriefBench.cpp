// The debriefing and pilot-record costs: building the debriefing screen (five panels, a log of
// 200 lines fitted to their heights), one paint of the pie chart (it paints afresh every time),
// rendering the weapon table once per load, and one paint of the losses panel (its icons are
// loaded with the records, so a paint opens no file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchGoal.h"
#include "ShellBenchHost.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/ChartDRWnd.h"
#include "shell/LossesWnd.h"
#include "shell/RecordServices.h"
#include "shell/ScreenDebrief.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "shell/WeaponTableWnd.h"

namespace ui = plat::ui;

namespace {

// Copies a list out under a count-then-fetch convention: n comes in as the room in `to` and goes
// out as the list's size. With 5 entries, a null `to` gives n = 5 and true; room for 3 gives n =
// 5, false and nothing copied; room for 10 copies 5 and returns true.
template <class T>
bool give(const std::vector<T>& from, T* to, int& n) {
    // The comma sets n first, then returns !to, which tells a size query (true) from a buffer that
    // is too small (false).
    if (!to || n < int(from.size())) return n = int(from.size()), !to;
    for (size_t i = 0; i < from.size(); ++i) to[i] = from[i];
    n = int(from.size());
    return true;
}

// Relative folders, the same ones World fills, so the benchmark depends on the working directory
// staying put.
class Services : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    std::string resourceDir() override { return "Resource"; }
};

// Canned records, built once in the constructor, so a query costs little more than the copy in
// give().
class Records : public RecordServices {
public:
    Records() {
        for (int i = 0; i < 200; ++i) {
            ResultLine l;
            l.set(i * 30, 1 + i % 2, "Fulcrum " + std::to_string(i) + " destroyed by an AIM-9M of Austin 1 over the range");
            log.push_back(l);
        }
        // Odd entries are missiles and even ones bombs, 18 of each.
        for (int i = 0; i < 36; ++i) weapons.push_back({i % 2 ? "AIM9M" : "MK82", i % 2 ? "AA Missile" : "GPBombs", 10 + i, i % 3, 4, 40, 2.5f});
        // The first field cycles through 1, 2 and 3, four entries each, and every entry names the
        // one icon that World writes.
        for (int i = 0; i < 12; ++i) kills.push_back({1 + i % 3, "Class" + std::to_string(i), "tally.bmp", 3, 1});
        // The last field is the share in percent of the ten losses: 3 of 10 is 30.
        causes = {{"SAM", 3, 30.0f}, {"Gun", 2, 20.0f}, {"AAM", 4, 40.0f}, {"Crash", 1, 10.0f}};
    }
    bool getMissionSummary(DebriefSummary& s) override { return s.resultText = "Mission accomplished", s.passed = true, true; }
    // Takes the first five log lines, converted to the summary's type; the log must hold at least
    // five.
    bool getMissionSummaryLines(DebriefEventLine* l, int& n) override { return give(std::vector<DebriefEventLine>(log.begin(), log.begin() + 5), l, n); }
    bool getMissionLog(ResultLine* l, int& n) override { return give(log, l, n); }
    bool getMissionKills(KillGroup* g, int& n) override { return give(kills, g, n); }
    // Losses reuse the kill list, so both panels get the same twelve groups.
    bool getMissionLosses(KillGroup* g, int& n) override { return give(kills, g, n); }
    bool getCareerWeaponStats(WeaponStatEntry* w, int& n) override { return give(weapons, w, n); }
    bool getMissionLossCauses(LossCause* c, int& n) override { return give(causes, c, n); }
    std::vector<ResultLine> log;
    std::vector<WeaponStatEntry> weapons;
    std::vector<KillGroup> kills;
    std::vector<LossCause> causes;
};

// The shell with its files and records in place. services and records are members, so they exist
// before the constructor body hands them out and outlive the destructor body.
struct World : benchshell::ShellHost {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        benchshell::makeLayouts({"Menu", "navigate", "dlgProgBar", "ScreenDebrief", "ScreenPilotRecords"});
        plat::fs::makeDirs("Resource");
        // An 8-frame tally icon.
        plat::fs::writeFileAtomic("Resource/tally.bmp", benchfiles::bmp24(128, 16, '\x30'));
        // Registered before the shell opens, so that anything it creates can already ask for
        // records.
        setRecordServices(&records);
        open(services, 0);
    }
    ~World() {
        // The shell closes while the records are still registered; only then is the pointer
        // withdrawn, before the member it points to is destroyed.
        close();
        setRecordServices(nullptr);
    }
    Services services;
    Records records;
};

World& world() {
    static World w;
    return w;
}

void BM_DebriefBuild(benchmark::State& state) {
    World& w = world();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // The screen is also destroyed within the pass, so the figure covers building and tearing
        // down.
        auto screen = std::make_unique<ScreenDebrief>(w.shell, 22);
        benchmark::DoNotOptimize(screen->categoryCount());
        ++n;
    }
    // The mean is taken by hand from nanoseconds: 3 passes in 60,000,000 ns come to 20 ms each.
    BenchGoals(state).atMost("ms_per_build", double(plat::time::highResNs() - t0) / 1e6 / double(n), 30.0, "ms");
}
BENCHMARK(BM_DebriefBuild)->Unit(benchmark::kMillisecond);

void BM_PiePaint(benchmark::State& state) {
    // Called only for its effect: the chart needs the layout files and the record services that
    // World sets up.
    world();
    ChartDRWnd pie("Menu/DAT/ScreenDebrief.ini", true);
    // Created once outside the clock, so the loop times painting alone.
    pie.create();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        pie.render();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_paint", double(plat::time::highResNs() - t0) / 1e6 / double(n), 2.0, "ms");
}
BENCHMARK(BM_PiePaint);

void BM_WeaponTableRender(benchmark::State& state) {
    World& w = world();
    WeaponTableWnd table;
    table.create(w.main, {0, 0, 480, 400}, "Menu/DAT/ScreenPilotRecords.ini");
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Each pass loads the 36 weapons again through reload(), while the window itself is kept.
        table.reload();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_load", double(plat::time::highResNs() - t0) / 1e6 / double(n), 5.0, "ms");
}
BENCHMARK(BM_WeaponTableRender);

void BM_LossesPaint(benchmark::State& state) {
    World& w = world();
    LossesWnd losses(true, true);
    losses.create(w.main, {0, 0, 500, 460}, "Menu/DAT/ScreenDebrief.ini");
    // One paint before the clock starts keeps any first-time work out of the mean.
    losses.paintNow();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        losses.paintNow();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_paint", double(plat::time::highResNs() - t0) / 1e6 / double(n), 1.0, "ms");
}
BENCHMARK(BM_LossesPaint);

}  // namespace

BENCHMARK_MAIN();
