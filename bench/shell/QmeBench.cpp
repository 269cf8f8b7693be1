// The quick mission editor's costs: the session screen's per-pass update with 16 players (the
// play buttons and both team lists), the load dialog's listing of a folder of 1,000 files, and
// the editor's activation (27 filled combos) over a generator that answers at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "ShellBenchHost.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/QmeServices.h"
#include "shell/ScreenQme.h"
#include "shell/ScreenQmeMultiplayer.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/dlgLoad.h"

namespace ui = plat::ui;

namespace {

// The multiplayer flag can be switched while the shell runs. It starts as false, and the session
// benchmark turns it on just for its own screen.
class SessionServices : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    bool isMultiplayer() override { return multiplayer; }
    bool isMultiplayerHost() override { return true; }
    bool multiplayer = false;
};

class Generator : public QmeServices {
public:
    bool loadMission(const std::string&) override { return true; }
    // The comma sets the field and then returns true; the flight settings below use the same form.
    bool getMissionSettings(QuickMissionSettings& s) override { return s.kind = 4, true; }
    bool getFlightSettings(QuickFlight& f) override { return f.planeCount = 2, f.aircraft = "F16", true; }
    bool getAircraftList(QmeObjectInfo* out, int& count) override {
        // A null buffer asks for the size, 12. The filling call writes at most 12 entries and
        // leaves count as the caller passed it.
        if (!out) return count = 12, true;
        // The last flag is true for the first 8 of the 12 types, so the list holds both cases.
        for (int i = 0; i < count && i < 12; ++i) out[i] = {"Type" + std::to_string(i), "Aircraft " + std::to_string(i), true, true, i < 8};
        return true;
    }
    bool getSessionPlayers(QmeSessionPlayer* out, int& count) override {
        if (!out) return count = 16, true;
        // Players alternate between the sides: entry 0 is "Blue player A" on side 1, entry 1 is
        // "Red player B" on side 2, and so on up to "Red player P".
        for (int i = 0; i < count && i < 16; ++i) {
            out[i].name = i % 2 ? "Red player " : "Blue player ";
            // The name is assigned and then extended in the caller's own string, with no temporary
            // string built. This matters because the update's allocations are counted and the goal
            // is zero.
            out[i].name += char('A' + i);
            out[i].side = 1 + i % 2;
        }
        return count = 16, true;
    }
    int getBlueLimit() override { return 8; }
    int getGreenLimit() override { return 8; }
    int getBluePlayerCount() override { return 3; }
    int getGreenPlayerCount() override { return 3; }
    // Player 1 alone is given side 1. The local player is number 2 and so gets 0.
    int getPlayerSide(int player) override { return player == 1 ? 1 : 0; }
    int localPlayer() override { return 2; }
};

// Prepares the files for all three benchmarks: layouts and strings for the screens, and a folder
// tree with its description for the load dialog.
struct World : benchshell::ShellHost {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        benchshell::makeLayouts({"Menu", "navigate", "ScreenQme", "dlgLoad"});
        std::string strings;
        plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini", strings);
        plat::fs::writeFileAtomic("Menu/Dat/strings.ini", strings);
        plat::fs::makeDirs("Bench/Qme");
        // The files hold a single byte, since the dialog's listing is what gets measured. Their
        // .pms ending matches the extension named in the ini below.
        for (int i = 0; i < 1000; ++i) plat::fs::writeFileAtomic("Bench/Qme/mission" + std::to_string(i) + ".pms", "x");
        // The root given here, Qme, is joined to the Bench folder handed to the dialog, which
        // leads to the files written above.
        plat::fs::writeFileAtomic("Menu/Dat/QMEfolders.ini", "[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=2\nsf1=a\nsf2=b\nextention=pms\n");
        // The generator is set before the shell opens and cleared after it closes, so it is
        // available for the shell's whole life.
        setQmeServices(&generator);
        open(services, 0);
    }
    ~World() {
        close();
        setQmeServices(nullptr);
    }
    SessionServices services;
    Generator generator;
};

World& world() {
    static World w;
    return w;
}

void BM_QmeSessionUpdate16Players(benchmark::State& state) {
    World& w = world();
    // The flag has to be set before screen 15 is requested, so the screen is built as a
    // multiplayer session.
    w.services.multiplayer = true;
    w.shell.requestScreen(15, true, false);
    World::drain();
    auto* screen = dynamic_cast<ScreenQmeMultiplayer*>(w.shell.currentScreen());
    // A missing screen skips this benchmark with a message and lets the others run.
    if (!screen) return state.SkipWithError("no session screen");
    screen->update();  // the first pass sizes the lists and draws them
    int64_t n = 0;
    long allocations = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Counted around the call only: the benchmark's own loop allocates at its start.
        const long a0 = allocationCount();
        screen->update();
        // The differences of the single calls are added up, so allocations made between two passes
        // are not counted.
        allocations += allocationCount() - a0;
        ++n;
    }
    const double ms = double(plat::time::highResNs() - t0) / 1e6 / double(n);
    BenchGoals(state)
        .atMost("ms_per_update", ms, 0.1, "ms")
        .atMost("allocations_per_update", double(allocations) / double(n), 0.0, "");
    // The flag and the screen are put back, because the other benchmarks share this World and
    // expect the single-player state.
    w.services.multiplayer = false;
    w.shell.requestScreen(0, true, false);
    World::drain();
}
BENCHMARK(BM_QmeSessionUpdate16Players);

void BM_QmeLoadDialogList1000Files(benchmark::State& state) {
    // Called for its effect alone: the first call writes the folder and the ini file that the
    // dialog reads.
    world();
    dlgLoad dialog(nullptr, "QMEMissions", "Menu/Dat/QMEfolders.ini", "Bench", "Menu");
    // The expected 1002 is two more than the 1,000 files written. Another count means the folder
    // was not found or not read whole, and the time would be worthless.
    if (!dialog.create() || dialog.entryCount() != 1002) return state.SkipWithError("the folder does not list");
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Lists the same folder again on each pass, so every fill handles the same entries.
        dialog.fillList(dialog.currentFolder());
        ++n;
    }
    BenchGoals(state).atMost("ms_per_fill", double(plat::time::highResNs() - t0) / 1e6 / double(n), 20.0, "ms");
}
BENCHMARK(BM_QmeLoadDialogList1000Files);

void BM_QmeActivation(benchmark::State& state) {
    World& w = world();
    int64_t n = 0;
    int64_t ns = 0;
    // A new screen is made for each pass, so every activation is a first one. Construction comes
    // before the timer starts and destruction after it stops, so ns holds nothing but the
    // activations.
    for (auto _ : state) {
        auto screen = std::make_unique<ScreenQme>(w.shell);
        const int64_t t0 = plat::time::highResNs();
        // The result is not needed, but it is kept observable so the call cannot be dropped.
        benchmark::DoNotOptimize(screen->activate());
        ns += plat::time::highResNs() - t0;
        ++n;
    }
    BenchGoals(state).atMost("ms_per_activation", double(ns) / 1e6 / double(n), 10.0, "ms");
}
BENCHMARK(BM_QmeActivation);

}  // namespace

BENCHMARK_MAIN();
