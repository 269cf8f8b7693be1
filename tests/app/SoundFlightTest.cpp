// The flight is heard, end to end on the null sink: a copy of the run tree, "/f Single1.pms",
// five seconds of simulation; the sound folder is logged, the recorded mix is not silent, the
// player's engine plays the high-engine sound, and after the pause command the sink stays silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "mission/MissionLoader.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

namespace {
// Frames of S16 stereo in [from, to) of the recording that are not zero.
size_t loudFrames(const std::vector<int16_t>& mix, size_t from, size_t to) {
    size_t n = 0;
    for (size_t f = from; f < to && 2 * f + 1 < mix.size(); ++f) n += mix[2 * f] != 0 || mix[2 * f + 1] != 0;
    return n;
}
}  // namespace

TEST(SoundFlight, SingleOneIsHeardAndThePauseSilencesIt) {
    prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0;
    uint32_t engineId = 0;
    size_t heard = 0, heardAfterPause = 1;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 120000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        plat::audio::Device* d = plat::audio::Device::current();
        if (stage == 0 && t >= 5.0 && playerEntity && d) {
            if (playerEntity->engineSound()) engineId = playerEntity->engineSound()->slotId(0);
            const std::vector<int16_t> mix = d->recorded();
            heard = loudFrames(mix, 0, mix.size() / 2);
            theMainWindow->onCommand(GameEvent::Pause, 0);
            stage = 1;
        } else if (stage == 1 && theSimGameEventHandler->runState() == SimGameEventHandler::Paused) {
            // Half a second of the sink after the pause: nothing plays.
            d->clearRecording();
            d->advance(500);
            const std::vector<int16_t> mix = d->recorded();
            heardAfterPause = loudFrames(mix, 0, mix.size() / 2);
            ui::post(main, 1374, 0, 0);
            stage = 2;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 2) << "the simulation did not reach its checks";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sound: null sink, 22050 Hz"), lines.end());
    EXPECT_GT(heard, 22050u) << "less than a second of the flight was heard";
    EXPECT_EQ(engineId, AircraftEngineSound::kHighEngine);
    EXPECT_EQ(heardAfterPause, 0u);
}
