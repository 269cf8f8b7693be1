// The flight controller heard in Single1, end to end: a copy of the run tree, "/f Single1.pms"
// with the player invulnerable, 80 s of simulation. The first vector comes 72 s after the
// mission start, for one of the two Fulcrums (they share a callsign), in the controller's voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SimUnit/SimRegistration.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "kernel/GameplayOptions.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "radio/PhraseKeywordRegistry.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

namespace {
struct Heard {
    double time;
    std::string text;
};
std::vector<Heard> waves;
class Announcements : public RegistrationAction {
public:
    void run(const GameEventRecord& e) override {
        if (auto* a = dynamic_cast<const SpeechAnnouncementRecord*>(&e))
            waves.push_back({theSimGameEventHandler->getSimTime(), a->wave});
    }
    RegistrationAction* clone() const override { return new Announcements; }
};
}  // namespace

TEST(RadioFlight, TheControllerCallsOneFulcrumAfterSeventyTwoSeconds) {
    prepareRun({"/f", "Single1.pms"});
    std::vector<Heard> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) {
        lines.push_back({theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0, text});
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool listening = false, done = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        GameplayOptions::instance().setInvulnerable(true);
        if (!listening && theSimGameEventHandler) {
            SimRegistration r(SpeechAnnouncementRecord::kEventId);
            r.setAction(new Announcements);
            theSimGameEventHandler->addListener(r);
            listening = true;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (!done && (t >= 80.0 || plat::time::tickMs() - start > 200000)) {
            ui::post(main, 1374, 0, 0);
            done = true;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(done);
    std::vector<Heard> vectors;
    for (const Heard& h : lines)
        if (h.text.find("VECTOR_TO_AIRCRAFT_MESSAGE") != std::string::npos && h.text.rfind("radio: ", 0) == 0)
            vectors.push_back(h);
    ASSERT_FALSE(vectors.empty()) << "no vector was called";
    const Heard& first = vectors.front();
    EXPECT_GE(first.time, 72.0);
    EXPECT_LE(first.time, 74.0);
    const std::string voice = " VECTOR_TO_AIRCRAFT_MESSAGE in \"Stitched\\Controller_US\\rd_\"";
    EXPECT_TRUE(first.text == "radio: Fulcrum1" + voice || first.text == "radio: Fulcrum2" + voice) << first.text;
    // One callsign, one contact: the other Fulcrum is never called.
    const std::string called = first.text.substr(7, 8);
    for (const Heard& h : vectors) EXPECT_NE(h.text.find(called), std::string::npos) << h.text;
    // Its words begin with the controller's name, in the controller's voice.
    bool named = false;
    for (const Heard& w : waves)
        if (w.time >= first.time - 0.01 && w.time <= first.time + 0.01) {
            named = w.text == "Stitched\\Controller_US\\rd_buckeye";
            break;
        }
    EXPECT_TRUE(named);
}

// Voice commands asked for on a machine without a speech engine: the recognizer says so once and
// the mission flies on.
TEST(RadioFlight, SpeechRecognitionWithoutAnEngineFliesOn) {
    const std::string root = prepareRun({"/f", "Single1.pms"});
    {
        std::ifstream in(root + "/sim.ibx", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string ini = text.str();
        const size_t at = ini.find("SpeechRecognition=0");
        ASSERT_NE(at, std::string::npos);
        ini[at + 18] = '1';
        std::ofstream(root + "/sim.ibx", std::ios::binary) << ini;
        plat::ini::clearCache();
        SimSettings::destroy();
    }
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool flew = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (!flew && (t >= 5.0 || plat::time::tickMs() - start > 120000)) {
            flew = t >= 5.0;
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(flew);
    const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Speech: No speech recognition engine is started") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
}

// The tower talks to the player parked at Nellis hangar 0 in Tower1, 40 s of simulation. The
// first request and clearance fall in the radio's silent first 10 s; after 30 s without movement
// the dialogue restarts: the request, and one tower tick later the clearance in the tower's voice,
// their words streamed on the speech slot in order.
TEST(TowerFlight, TheParkedPlayerAsksToTaxiAgainAfterThirtySecondsStill) {
    const std::string root = prepareRun({"/f", "Tower1.pms"});
    waves.clear();
    std::vector<Heard> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) {
        lines.push_back({theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0, text});
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool listening = false, done = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        if (!listening && theSimGameEventHandler) {
            SimRegistration r(SpeechAnnouncementRecord::kEventId);
            r.setAction(new Announcements);
            theSimGameEventHandler->addListener(r);
            listening = true;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (!done && (t >= 40.0 || plat::time::tickMs() - start > 200000)) {
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            done = true;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(done);
    std::vector<Heard> said;
    for (const Heard& h : lines)
        if (h.text.rfind("radio: ", 0) == 0) said.push_back(h);
    ASSERT_EQ(said.size(), 2u) << (said.empty() ? "the tower was silent" : said.front().text);
    EXPECT_EQ(said[0].text.rfind("radio: Austin1 TAXI_REQUEST_MESSAGE", 0), 0u) << said[0].text;
    EXPECT_GE(said[0].time, 30.0);
    EXPECT_LE(said[0].time, 34.0);
    EXPECT_EQ(said[1].text, "radio: Austin1 CLEAR_TO_TAXI_MESSAGE in \"Stitched\\Tower_Nellis\\tn_\"");
    EXPECT_NEAR(said[1].time - said[0].time, 1.0, 0.5);

    // Request then clearance, word by word; the tower's words come from its folder where it has
    // them and fall back to the common words elsewhere.
    const std::string tower = "Stitched\\Tower_Nellis\\tn_";
    std::vector<std::string> heard;
    for (const Heard& w : waves) heard.push_back(w.text);
    ASSERT_EQ(heard.size(), 7u);
    const std::string player = heard[0].substr(0, heard[0].size() - 5);
    EXPECT_EQ(heard, (std::vector<std::string>{player + "tower", player + "austin", player + "n1", player + "readytaxi",
                                               tower + "austin", tower + "n1", tower + "taxirunway"}));
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(waves[i].time, said[0].time, 0.01);
    for (size_t i = 4; i < 7; ++i) EXPECT_NEAR(waves[i].time, said[1].time, 0.01);
    const std::string sounds = root + "/Resource/SoundFiles/";
    EXPECT_TRUE(std::filesystem::exists(sounds + "Stitched/Tower_Nellis/tn_taxirunway.wav"));
    EXPECT_FALSE(std::filesystem::exists(sounds + "Stitched/Tower_Nellis/tn_austin.wav"));
    EXPECT_TRUE(std::filesystem::exists(sounds + "austin.wav"));
}
