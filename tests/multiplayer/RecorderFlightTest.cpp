// A recorded flight end to end, on a real window: "/f Single1.pms" with the Demo pilot's
// mission-recording switch flies 30 s and ends the mission, which leaves
// resource/recorder/lastMission.rec; the dump tool reads it back, and "/p" replays it forward,
// backward and forward again, each aircraft on its recorded track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/EntityDescriptor.h"
#include "MMotion/MMotion.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimulationClock.h"
#include "mission/MissionLoader.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/ShellNotificationReceiver.h"
#include "app/CSimApp.h"
#include "app/SimSession.h"
#include "multiplayer/MissionRecorder.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {
struct Sample {
    double time = -1.0;
    Vec3 position;
};
double distance(const Vec3& a, const Vec3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
double simNow() { return theSimulationClock ? theSimulationClock->getTime() : 0.0; }
Vec3 positionOf(CEntity* e) { return e && e->motion() ? e->motion()->getLocation(SimTime(simNow())).position : Vec3(); }
bool isAircraft(const EntityId& id) { return (id.objectType >= 1 && id.objectType <= 3) || id.objectType == 28; }
bool isAircraft(const CEntity* e) { return e && e->descriptor() && (isAircraft(e->descriptor()->id) || e == playerEntity); }

// Where each aircraft (by packed id) was in the recorded flight, frame by frame.
using Track = std::vector<Sample>;
std::map<uint32_t, Track> recordedTracks;
void sampleAircraft() {
    const double now = simNow();
    for (auto& [id, e] : EntityRegistry::instance()) {
        if (!isAircraft(e) || !e->motion()) continue;
        Track& t = recordedTracks[id.packed()];
        if (t.empty() || now > t.back().time) t.push_back({now, positionOf(e)});
    }
}
// The recorded position at t, between the frames either side; false outside the track.
bool recordedAt(const Track& track, double t, Vec3& out) {
    for (size_t i = 1; i < track.size(); ++i) {
        if (track[i].time < t) continue;
        const Sample& a = track[i - 1];
        const Sample& b = track[i];
        if (a.time > t) return false;
        const double k = b.time > a.time ? (t - a.time) / (b.time - a.time) : 0.0;
        out = Vec3(float(a.position.x + k * (b.position.x - a.position.x)), float(a.position.y + k * (b.position.y - a.position.y)),
                   float(a.position.z + k * (b.position.z - a.position.z)));
        return true;
    }
    return false;
}
// The largest distance of a replayed aircraft from its recorded track now, and how many were
// compared.
double worstOffTrack(int& compared) {
    compared = 0;
    double worst = 0.0;
    for (const auto& [packed, track] : recordedTracks) {
        CEntity* e = EntityRegistry::findByPackedId(packed);
        Vec3 at;
        if (!e || !e->motion() || !recordedAt(track, simNow(), at)) continue;
        ++compared;
        worst = std::max(worst, distance(positionOf(e), at));
    }
    return worst;
}

// Passes every notification on to the shell's own receiver and keeps the play states (code 6).
class PlayStateWatch : public ShellNotificationReceiver {
public:
    explicit PlayStateWatch(ShellNotificationReceiver* next) : _next(next) {}
    bool notify(int code, void* argument) override {
        if (code == 6 && argument) states.push_back(*static_cast<int*>(argument));
        return _next ? _next->notify(code, argument) : false;
    }
    std::vector<int> states;

private:
    ShellNotificationReceiver* _next;
};

std::string recordedFile;

std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Flies Single1 for 30 s as the Demo pilot and keeps the recording it leaves in recordedFile,
// checking it on the way; whichever test comes first in the shuffled order flies it.
void recordSingle1() {
    const std::string root = prepareRun({"/f", "Single1.pms"});
    const std::string rec = plat::fs::resolve(root + "/resource/recorder/lastMission.rec");
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0;
    bool recording = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - start > 120000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimGameEventHandler* h = theSimGameEventHandler;
        if (h && h->getSimTime() > 0.0 && stage == 0) sampleAircraft();
        if (stage == 0 && h && h->getSimTime() >= 30.0) {
            recording = h->missionRecorder() && h->missionRecorder()->state() == MissionRecorder::Recording;
            theSimSession->postGameEventCallback(GameEvent::MissionEnd, 0, 0);
            stage = 1;
        } else if (stage == 1) {
            ui::post(main, 1374, 0, 0);
            stage = 2;
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 2) << dumpFile(root + "/error.c");
    EXPECT_TRUE(recording);
    ASSERT_TRUE(fs::exists(rec)) << dumpFile(root + "/error.c");
    const std::string listing = root + "/dump.txt";
    ASSERT_EQ(std::system((std::string(VEXA_RECDUMP) + " " + rec + " > " + listing).c_str()), 0) << dumpFile(listing);
    const std::string text = dumpFile(listing);
    EXPECT_NE(text.find("version 5\n"), std::string::npos) << text.substr(0, 2000);
    const double length = std::atof(text.c_str() + text.find("length ") + 7);
    EXPECT_NEAR(length, 30.0, 1.0);
    EXPECT_NE(text.find("id 23"), std::string::npos) << text.substr(0, 4000);
    // The entity track ends with the end marker.
    const size_t events = text.find("events ");
    ASSERT_NE(events, std::string::npos);
    EXPECT_NE(text.rfind("id 53", events), std::string::npos);
    recordedFile = dumpFile(rec);
    if (const char* keep = std::getenv("VEXA_KEEP_REC")) fs::copy_file(rec, keep, fs::copy_options::overwrite_existing);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
}  // namespace

TEST(RecordedFlight, Single1LeavesARecordingThatReadsBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (recordedFile.empty()) recordSingle1();
    EXPECT_FALSE(recordedFile.empty());
}

// The recording of the flight above, replayed by "/p": at 20 s every aircraft flies on its
// recorded track, backward at 10 s again, forward at 20 s again, and backward to the start
// marker the replay pauses itself and says so to the shell.
TEST(RecordedFlight, Single1ReplaysForwardAndBackward) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (recordedFile.empty()) recordSingle1();
    ASSERT_FALSE(recordedFile.empty()) << "Single1 left no recording";
    const std::string root = prepareRun({"/p", "resource\\recorder\\lastMission.rec"});
    {
        std::ofstream out(plat::fs::resolve(root + "/resource/recorder") + "/lastMission.rec", std::ios::binary);
        out << recordedFile;
    }
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    ShellNotifier& notifier = SimGlobals::instance().shellNotifier();
    std::unique_ptr<PlayStateWatch> watch;
    ShellNotificationReceiver* shellReceiver = nullptr;
    int stage = 0;
    double off[3] = {-1, -1, -1};
    int compared[3] = {0, 0, 0};
    double reversedTo = 1e9;
    bool pausedAtStart = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - start > 200000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimGameEventHandler* h = theSimGameEventHandler;
        MissionRecorder* r = h ? h->missionRecorder() : nullptr;
        if (!r || !r->isPlayingBack() || r->tracksNotOpened() || !theSimulationClock) return more;
        if (!watch) {
            shellReceiver = notifier.receiver();
            watch = std::make_unique<PlayStateWatch>(shellReceiver);
            notifier.setReceiver(watch.get());
        }
        const double now = theSimulationClock->getTime();
        if (stage == 0 && now >= 20.0) {
            off[0] = worstOffTrack(compared[0]);
            r->playReverse();
            stage = 1;
        } else if (stage == 1 && now <= 10.0) {
            off[1] = worstOffTrack(compared[1]);
            r->play();
            stage = 2;
        } else if (stage == 2 && now >= 20.0) {
            off[2] = worstOffTrack(compared[2]);
            r->playReverse();
            stage = 3;
        } else if (stage == 3) {
            reversedTo = std::min(reversedTo, now);
            if (r->paused()) {
                pausedAtStart = true;
                ui::post(main, 1374, 0, 0);
                stage = 4;
            }
        }
        return more;
    });
    if (watch) notifier.setReceiver(shellReceiver);
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 4) << dumpFile(root + "/error.c");
    // Between its records, a few tenths of a second apart, a replayed aircraft flies on along
    // the line from the record before: it keeps within a quarter second's flight of the
    // recorded track (the turns are what it misses; on a loaded machine the frames either side
    // of the compared time are a tenth of a second or more apart in the recording and in the
    // replay, and a wrong record or a lost one puts it seconds' flight away).
    double speed = 0.0;
    for (const auto& [packed, track] : recordedTracks) {
        Vec3 a, b;
        if (recordedAt(track, 10.0, a) && recordedAt(track, 20.0, b)) speed = std::max(speed, distance(a, b) / 10.0);
    }
    EXPECT_GT(speed, 50.0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The player's aircraft and its wingman at least.
        EXPECT_GE(compared[i], 2);
        EXPECT_LT(off[i], 0.25 * speed);
    }
    EXPECT_TRUE(pausedAtStart);
    EXPECT_LT(reversedTo, 1.0);
    ASSERT_NE(watch, nullptr);
    // Forward, backward, forward, backward, then paused.
    ASSERT_FALSE(watch->states.empty());
    EXPECT_EQ(watch->states.back(), 2);
    EXPECT_NE(std::find(watch->states.begin(), watch->states.end(), 1), watch->states.end());
    std::fprintf(stderr, "replay: off track %.2f m at 20 s, %.2f m back at 10 s, %.2f m at 20 s again (%d aircraft, %.0f m/s); "
                 "stopped at %.2f s\n", off[0], off[1], off[2], compared[0], speed, reversedTo);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
