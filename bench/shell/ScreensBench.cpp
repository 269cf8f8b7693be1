// The playback and reference screens' costs: the playback screen's per-pass update with 1,000
// events (the view's frame excluded: it draws nothing yet), filling its list with 1,000 rows
// when the mission is ready, and building the reference screen over 18 categories of 50.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BenchGoal.h"
#include "ShellBenchHost.h"
#include "multiplayer/MissionRecorder.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/ReferenceRecord.h"
#include "shell/ScreenPlayback.h"
#include "shell/ScreenReference.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

namespace {

class PlaybackServices : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    // Whatever recording is asked for, the mission reported is the same one and the open succeeds,
    // so no recording file is needed.
    bool openRecording(const std::string&, std::string& m) override { return m = "Single1.pms", true; }
    bool selectMission(const std::string&) override { return true; }
    double recordingLength() override { return 3600.0; }
    double currentSimulationTime() override { return now; }
    bool recorderPlayForward() override { return true; }
    bool getRecordingEvents(RecordingEvent* out, int& count) override {
        // With no buffer, or one shorter than 1000, nothing is copied: count is set to the size
        // needed and the result is false. A caller asks again with enough room.
        if (!out || count < 1000) return count = 1000, false;
        // Events lie 3.6 seconds apart, so the last one, number 999, falls at 3596.4 and stays
        // inside the recording's 3600 seconds.
        for (int i = 0; i < 1000; ++i) out[i] = RecordingEvent{3.6 * i, "Fulcrum" + std::to_string(i) + " destroyed"};
        return count = 1000, true;
    }
    // The benchmark writes this directly to move the simulation time between updates.
    double now = 0.0;
};

struct World : benchshell::ShellHost {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        benchshell::makeLayouts({"Menu", "navigate", "dlgProgBar", "ScreenPlayback", "ScreenReference"});
        std::string refrec;
        // Writes one section for each category name the record itself defines, so the file cannot
        // drift from the names the screen looks up. Items are numbered from 1 and Total agrees
        // with them.
        for (const char* section : ReferenceRecord::categoryNames()) {
            refrec += std::string("[") + section + "]\r\nTotal=50\r\n";
            for (int i = 1; i <= 50; ++i)
                refrec += "Item" + std::to_string(i) + "=Entry " + std::to_string(i) + ",a.rtf,a.3ds,a.bmp,b.bmp\r\n";
        }
        // The file must exist before a reference screen is constructed, as that is when its
        // entries are read.
        plat::fs::writeFileAtomic("Menu/DAT/refrec.ini", refrec);
        open(services, 25);
    }
    ~World() {
        close();
    }
    // The cast is unchecked, so this is valid only while the playback screen is the current one.
    // Callers request screen 25 and drain first.
    ScreenPlayback& playback() { return *static_cast<ScreenPlayback*>(shell.currentScreen()); }
    PlaybackServices services;
};

World& world() {
    static World w;
    return w;
}

void BM_PlaybackFill1000Rows(benchmark::State& state) {
    World& w = world();
    w.shell.requestScreen(25, true, false);
    World::drain();
    // The recording is loaded once outside the timing; the loop then repeats just the step that
    // follows when the mission is ready.
    w.playback().loadRecording("Demo.rec");
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        w.playback().onMissionReady();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_fill", double(plat::time::highResNs() - t0) / 1e6 / double(n), 5.0, "ms");
}
BENCHMARK(BM_PlaybackFill1000Rows);

void BM_PlaybackUpdate1000Events(benchmark::State& state) {
    World& w = world();
    w.shell.requestScreen(25, true, false);
    World::drain();
    w.playback().loadRecording("Demo.rec");
    // The list is filled and Play pressed before the timer starts, so the loop measures the
    // updates of a running playback.
    w.playback().onMissionReady();
    w.playback().onButton(ScreenPlayback::kPlay, skin::kChecked);
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // The time walks through the recording, so the shown event moves now and then.
        w.services.now = double(n % 36000) * 0.1;
        w.playback().update();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_update", double(plat::time::highResNs() - t0) / 1e6 / double(n), 0.05, "ms");
}
BENCHMARK(BM_PlaybackUpdate1000Events);

void BM_ReferenceConstruction18x50(benchmark::State& state) {
    World& w = world();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Without this, later passes would find the parsed ini file in the cache and measure only
        // the first construction fully. The clearing itself is inside the timing.
        plat::ini::clearCache();
        auto screen = std::make_unique<ScreenReference>(w.shell);
        // Reading the size of the last of the 18 categories uses the finished screen, so its
        // construction cannot be optimized away.
        benchmark::DoNotOptimize(screen->category(17).size());
        ++n;
    }
    BenchGoals(state).atMost("ms_per_construction", double(plat::time::highResNs() - t0) / 1e6 / double(n), 20.0, "ms");
}
BENCHMARK(BM_ReferenceConstruction18x50);

}  // namespace

BENCHMARK_MAIN();
