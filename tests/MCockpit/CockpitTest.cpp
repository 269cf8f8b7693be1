#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CockpitRender/CockpitRender.h"
#include "CockpitTestSupport.h"
#include "CEntity/EntityVisualSettings.h"
#include "MCockpit/MCockpitEvents.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "MCockpit/Sms.h"
#include "MCockpit/TvDesignation.h"
#include "MCockpit/WeaponStation.h"
#include "SimUnit/GameEvent.h"
#include "Weapons/MWeapon.h"
#include "MCockpit/SoundId.h"
#include "app/ChatEditLine.h"
#include "camera/CameraManager.h"
#include "camera/CockpitCamera.h"
#include "camera/SmartViewDirector.h"
#include "camera/ViewChooser.h"
#include "kernel/GameplayOptions.h"
#include "visuals/GraphicObject.h"
#include "visuals/LightNameIndex.h"
#include "visuals/ModelRegistry.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

constexpr float kKnots = 1.9427955f;
constexpr float kDeg = 3.14159265f / 180.0f;

using S = CockpitSession;

// --- Lifecycle --------------------------------------------------------------------------------

TEST(CockpitLifecycle, TypeTableUpdatesAndRestart) {
    S s;
    CockpitAircraft* a = s.add(110, true);
    MCockpit& c = a->cp();
    EXPECT_EQ(c.cockpitIndex(), 0);
    EXPECT_EQ(c.twinEngine(), 1);
    EXPECT_EQ(c.avionics(), 1);
    EXPECT_EQ(c.twoSeat(), 1);
    EXPECT_FLOAT_EQ(c.gunAngle(), 0.75f);  // the test settings' [GunAngles] F15
    EXPECT_EQ(c.state(), CockpitComponent::Ready);

    const size_t pendingBefore = s.handler->pendingCount();
    const double t0 = s.now();
    S::command(a, 126);
    EXPECT_EQ(c.state(), CockpitComponent::Running);
    // First start: the assignment (2, 0, 3), then the master mode cycle's (2, 7, 3).
    EXPECT_EQ(c.masterMode(), 1);
    EXPECT_EQ(c.displayPage(0), 2);
    EXPECT_EQ(c.displayPage(1), 7);
    EXPECT_EQ(c.displayPage(2), 3);
    s.advance(2.0 - (s.now() - t0));
    EXPECT_EQ(c.updateRuns(0), 9);  // once at the start, then 0.25 .. 2.0
    EXPECT_EQ(c.updateRuns(1), 2);  // once at the start, then 2.0

    S::command(a, 96, 4, 1);
    EXPECT_EQ(c.displayPage(1), 4);
    S::command(a, 127);
    EXPECT_EQ(c.state(), CockpitComponent::Stopped);
    EXPECT_EQ(c.updateHandle(0), 0u);
    EXPECT_EQ(c.updateHandle(1), 0u);
    EXPECT_EQ(s.handler->pendingCount(), pendingBefore);
    s.advance(1.0);
    EXPECT_EQ(c.updateRuns(0), 9);
    // A restart keeps the pilot's choices: no first-start steps.
    S::command(a, 126);
    EXPECT_EQ(c.displayPage(1), 4);
    EXPECT_EQ(c.masterMode(), 1);
    S::command(a, 127);
    S::command(a, 127);  // a stopped cockpit stays stopped
    EXPECT_EQ(c.state(), CockpitComponent::Stopped);
}

TEST(CockpitLifecycle, UnknownTypeKeepsDefaultsAndOneDisplayShowsPage2) {
    S s;
    CockpitAircraft* a = s.add(999, true);
    EXPECT_EQ(a->cp().cockpitIndex(), 6);
    EXPECT_FLOAT_EQ(a->cp().gunAngle(), 0.5f);
    CockpitAircraft* b = s.add(212, false);
    EXPECT_FLOAT_EQ(b->cp().gunAngle(), 1.0f);
    EXPECT_EQ(a->cp().displayCount(), 3);
}

// A program folder of its own whose "tgen.ini" names a cockpits folder of three layouts: one
// display, left and right, left and middle; a fourth cockpit's folder is missing.
struct CockpitFolders {
    CockpitFolders() {
        char tmpl[] = "/tmp/cockpit_layouts_XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        root = tmpl;
        write("tgen.ini", "[Render]\nCockpitDir=" + root + "/Cockpits\n");
        write("Cockpits/Cockpits.ibx",
              "[COCKPITS]\nCockpit006=One\nCockpit000=LeftRight\nCockpit010=LeftMiddle\nCockpit009=Missing\n");
        write("Cockpits/One/cockpit.ibx", "[MFD]\nLeftActive=1\nRightActive=0\nMiddleActive=0\n");
        write("Cockpits/LeftRight/cockpit.ibx", "[MFD]\nMiddleActive=0\n");
        write("Cockpits/LeftMiddle/cockpit.ibx", "[MFD]\nRightActive=0\n");
        plat::sys::setProgramPathOverride(root + "/vexa");
        plat::ini::clearCache();
    }
    ~CockpitFolders() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
        plat::ini::clearCache();
    }
    void write(const std::string& rel, const std::string& text) const {
        const std::filesystem::path p = std::filesystem::path(root) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string root;
};

std::vector<int> shownPages(const MCockpit& c) {
    std::vector<int> pages;
    for (int d = 0; d < c.displayCount(); ++d) pages.push_back(c.displayPage(d));
    return pages;
}

// The cockpit's layout gives its display count: the first start, the master mode cycle and a
// reset put their pages on the displays it has.
TEST(CockpitLifecycle, DisplaysOfTheCockpitsLayout) {
    S s;
    CockpitFolders folders;
    ASSERT_FALSE(folders.root.empty());
    const struct {
        int type, displays;
        std::vector<int> started, airToGround, navigation, reset;
    } cases[] = {
        {100, 1, {2}, {1}, {3}, {2}},
        {110, 2, {2, 3}, {2, 1}, {2, 3}, {2, 3}},
        {120, 2, {2, 7}, {2, 1}, {2, 3}, {2, 7}},  // no right display: the second shows 7
        {130, 3, {2, 7, 3}, {2, 1, 3}, {2, 0, 3}, {2, 7, 3}},  // its folder is missing: three stand
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CockpitAircraft* a = s.add(c.type, true);
        MCockpit& cp = a->cp();
        S::command(a, GameEvent::MissionStart);
        EXPECT_EQ(cp.displayCount(), c.displays);
        EXPECT_EQ(cp.masterMode(), 1);
        EXPECT_EQ(shownPages(cp), c.started);
        S::command(a, GameEvent::ChangeMasterMode);
        EXPECT_EQ(shownPages(cp), c.airToGround);
        S::command(a, GameEvent::ChangeMasterMode);
        EXPECT_EQ(shownPages(cp), c.navigation);
        S::command(a, GameEvent::MissionEnd);
        cp.reset();
        EXPECT_EQ(shownPages(cp), c.reset);
    }
    CockpitDescription none;
    EXPECT_FALSE(CockpitRender::readDescription(9, none));
    EXPECT_FALSE(CockpitRender::readDescription(7, none));  // no entry
    EXPECT_EQ(none.displayCount, 3);
}

// A start warns again of a missile still on its way, runs the threat tracker with the other
// components and brings the 2D cockpit's view back up from the instruments.
TEST(CockpitLifecycle, StartWarnsOfAMissileStillComingAndLevelsTheView) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    CockpitAircraft* launcher = s.add(180, false);
    MCockpit& c = a->cp();
    EXPECT_EQ(c.targetTracker()->status(), CockpitComponent::Ready);
    c.onMissileLaunched(launcher, nullptr, 0);
    ASSERT_TRUE(c.targetTracker()->hasMissileInFlight());
    S::command(a, 117);  // the view scrolls down to the instruments
    ASSERT_TRUE(MCockpit::cockpitAngleFlag());
    ASSERT_NE(theCameraManager, nullptr);
    ASSERT_TRUE(theCameraManager->getCockpitCamera().scrollMode());
    const int warnings = s.voiceCount(SoundId(26, 3, 0));
    S::command(a, GameEvent::MissionStart);
    EXPECT_EQ(c.targetTracker()->status(), CockpitComponent::Changed);  // its table publishes
    EXPECT_FALSE(MCockpit::cockpitAngleFlag());
    EXPECT_FALSE(theCameraManager->getCockpitCamera().scrollMode());
    // A cockpit sounds only once it runs: the first start is silent, a start of the running
    // cockpit warns.
    EXPECT_EQ(s.voiceCount(SoundId(26, 3, 0)), warnings);
    S::command(a, GameEvent::MissionStart);
    EXPECT_EQ(s.voiceCount(SoundId(26, 3, 0)), warnings + 1);
    S::command(a, GameEvent::MissionEnd);
    EXPECT_EQ(c.targetTracker()->status(), CockpitComponent::Stopped);
}

// The first start hands an airborne aircraft to the autopilot, which the first stick movement
// past half way takes back; on the ground it stays off.
TEST(CockpitLifecycle, StartEngagesTheAutopilotInTheAir) {
    const struct {
        const char* what;
        float onGround;
        int mode;
    } cases[] = {{"in the air", 0.0f, 1}, {"on the ground", 1.0f, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        S s;
        CockpitAircraft* a = s.add(100, true);
        a->setParam(27, k.onGround);
        S::command(a, GameEvent::MissionStart);
        MCockpit& c = a->cp();
        EXPECT_EQ(c.autopilotMode(), k.mode);
        EXPECT_EQ(c.warningLights().isOn(MCockpit::kAutopilotLight), k.mode);
        const MotionInput* sent = a->motion->last(MotionInput::AutopilotCommand);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->state, k.mode);
        if (k.mode == 0) continue;
        S::command(a, 1, 0, 80);  // a firm pull
        EXPECT_EQ(c.autopilotMode(), 0);
        EXPECT_EQ(a->motion->last(MotionInput::AutopilotCommand)->state, 0);
    }
}

// The start gives the display the designation switch of the gameplay options; the stop marks
// the aircraft's visual settings.
TEST(CockpitLifecycle, StartPublishesTheDesignationSwitchAndStopMarksTheVisualSettings) {
    GameplayOptions& options = GameplayOptions::instance();
    const bool was = options.isOn(GameplayOptions::DesignationFollowsRadarLock);
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on);
        options.set(GameplayOptions::DesignationFollowsRadarLock, on != 0);
        S s;
        CockpitAircraft* a = s.add(100, true);
        s.display.setDesignationFollowsRadarLock(1 - on);
        S::command(a, GameEvent::MissionStart);
        EXPECT_EQ(s.display.designationFollowsRadarLock(), on);
        ASSERT_NE(a->visualSettings(), nullptr);
        // A script hid the aircraft; the outside views after the flight draw it again.
        a->visualSettings()->hide();
        S::command(a, GameEvent::MissionEnd);
        EXPECT_TRUE(a->visualSettings()->isVisible());
    }
    options.set(GameplayOptions::DesignationFollowsRadarLock, was);
}

// --- Commands ---------------------------------------------------------------------------------

TEST(CockpitCommands, FlightRows) {
    struct Case {
        const char* what;
        int cutout;        // malfunction set before
        int autopilot;     // the autopilot mode cycled to after the start
        int id, w0, w1;
        int expectType;    // an input of this type is sent (0: none of the watched ones)
        bool restart;      // input 27 sent, cut-out cleared
    };
    const Case cases[] = {
        {"throttle 5 in a cut-out restarts", 2, 0, 4, 5, 0, 2, true},
        {"throttle 6 in a cut-out does nothing", 3, 0, 9, 6, 0, 0, false},
        {"throttle up never restarts", 2, 0, 5, 0, 0, 0, false},
        {"throttle 60", 0, 0, 4, 60, 0, 2, false},
        {"throttle -1 is no axis", 0, 0, 9, -1, 0, 0, false},
        {"throttle down", 0, 0, 6, 0, 0, 4, false},
        {"mode 2: no throttle", 0, 2, 4, 40, 0, 0, false},
        {"mode 2: no throttle up", 0, 2, 5, 0, 0, 0, false},
        {"pedals", 0, 0, 10, -30, 0, 5, false},
        {"wheel brakes", 0, 0, 18, 7, 0, 9, false},
        {"trim up", 0, 0, 23, 0, 0, 35, false},
        {"stick 50 keeps the autopilot", 0, 1, 1, 50, -50, 0, false},
        {"stick 51 ends it", 0, 1, 1, 51, 0, 17, false},
    };
    for (const Case& k : cases) {
        S s;
        CockpitAircraft* a = s.add(100, true);
        a->setParam(49, 0.1f);
        S::command(a, 126);
        a->cp().malfunctions().set(k.cutout);
        for (int i = 0; i < 3 && a->cp().autopilotMode() != k.autopilot; ++i) S::command(a, 16);
        ASSERT_EQ(a->cp().autopilotMode(), k.autopilot) << k.what;
        a->motion->log.clear();
        S::command(a, k.id, k.w0, k.w1);
        const LoggingMMotion& m = *a->motion;
        for (int t : {2, 3, 4, 5, 9, 17, 35}) EXPECT_EQ(m.count(t), t == k.expectType ? 1 : 0) << k.what << " type " << t;
        EXPECT_EQ(m.count(27), k.restart ? 1 : 0) << k.what;
        if (k.restart) {
            EXPECT_EQ(a->cp().malfunctions().isSet(2) + a->cp().malfunctions().isSet(3), 0) << k.what;
        }
        if (k.expectType == 2) {
            EXPECT_FLOAT_EQ(m.last(2)->value, float(k.w0) * 0.01f) << k.what;
        }
        if (k.expectType == 5) {
            EXPECT_FLOAT_EQ(m.last(5)->value, -0.3f);
        }
        if (k.expectType == 9) {
            EXPECT_EQ(m.last(9)->state, 1);
        }
        if (k.expectType == 35) {
            EXPECT_FLOAT_EQ(m.last(35)->value, 0.1f + 0.017453292f);
        }
        if (k.expectType == 17) {
            EXPECT_EQ(m.last(17)->state, 0);
            EXPECT_EQ(a->cp().warningLights().isOn(MCockpit::kAutopilotLight), 0);
        }
        if (k.id == 1 && k.expectType == 0) {
            EXPECT_EQ(a->cp().warningLights().isOn(MCockpit::kAutopilotLight), 1);
        }
    }
}

TEST(CockpitCommands, AutopilotCycle) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    MCockpit& c = a->cp();
    EXPECT_EQ(c.autopilotMode(), 1);  // started in the air
    const int clicks = s.voiceCount(SoundId(37, 0, 0));
    S::command(a, 16);
    EXPECT_EQ(c.autopilotMode(), 2);
    EXPECT_EQ(a->motion->last(17)->state, 2);
    S::command(a, 16);
    EXPECT_EQ(c.autopilotMode(), 0);
    EXPECT_EQ(c.warningLights().isOn(MCockpit::kAutopilotLight), 0);
    S::command(a, 16);
    EXPECT_EQ(c.autopilotMode(), 1);
    EXPECT_EQ(c.warningLights().isOn(MCockpit::kAutopilotLight), 1);
    S::command(a, 16);
    S::command(a, 16);
    ASSERT_EQ(c.autopilotMode(), 0);
    EXPECT_EQ(s.voiceCount(SoundId(37, 0, 0)), clicks + 5);  // a click each
    // On the ground the mode is first 2, so the cycle ends at 0.
    a->setParam(27, 1.0f);
    S::command(a, 16);
    EXPECT_EQ(c.autopilotMode(), 0);
    c.malfunctions().set(11);
    S::command(a, 16);
    EXPECT_EQ(c.autopilotMode(), 0);
}

TEST(CockpitCommands, StickRampsWithoutAJoystick) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    // A small stick input is the autopilot's while it flies: the start engaged it.
    while (a->cp().autopilotMode() != 0) S::command(a, 16);
    const double t0 = s.now();
    const double T = keyboardSensitivity();
    EXPECT_NEAR(T, 0.1, 1e-6);  // the setting 0 counts as 1
    S::command(a, 1, 40, -20);
    MCockpit::StickRamp x = a->cp().stickRamp(0), y = a->cp().stickRamp(1);
    EXPECT_NEAR(x.valueAt(t0 + T / 2), 10.0f, 1e-3);
    EXPECT_NEAR(y.valueAt(t0 + T / 2), -5.0f, 1e-3);
    EXPECT_FLOAT_EQ(x.valueAt(t0 + T + 0.01), 40.0f);
    a->motion->log.clear();
    s.advance(0.05);
    ASSERT_TRUE(a->cp().update());
    ASSERT_EQ(a->motion->count(1), 1);
    s.advance(0.1);
    a->cp().update();
    const MotionInput* last = a->motion->last(1);
    EXPECT_FLOAT_EQ(last->value, -0.2f);  // the second word drives the pitch
    EXPECT_FLOAT_EQ(last->value2, 0.4f);
    a->cp().update();
    EXPECT_EQ(a->motion->count(1), 2);  // finished: nothing more
}

TEST(CockpitCommands, EntryRules) {
    S s;
    CockpitAircraft* ai = s.add(100, false);
    S::command(ai, 4, 50);
    EXPECT_EQ(ai->motion->count(2), 0);  // no pilot, not relayed
    S::command(ai, 4, 50, 0, 1);
    EXPECT_EQ(ai->motion->count(2), 1);
    S::command(ai, 200, 0, 0, 1);  // outside 1..154
    // Pages outside 0..9 and displays outside 0..2 are ignored.
    CockpitAircraft* p = s.add(100, true);
    S::command(p, 126);
    S::command(p, 96, 12, 1);
    S::command(p, 96, 4, 7);
    S::command(p, 95, -3);
    EXPECT_EQ(p->cp().displayPage(0), 2);
    EXPECT_EQ(p->cp().displayPage(1), 7);
    EXPECT_EQ(p->cp().displayPage(2), 3);
}

TEST(CockpitCommands, FlapsSpeedBrakesAndViews) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    MCockpit& c = a->cp();
    S::command(a, 12);
    EXPECT_EQ(c.switchStates().state(3), 1);
    EXPECT_EQ(a->motion->last(6)->state, 1);
    s.advance(2.0);
    EXPECT_EQ(c.switchStates().state(3), 2);
    S::command(a, 12);
    EXPECT_EQ(a->motion->last(6)->state, 0);
    // Speed brakes out in the air keep their noise playing; in again it stops.
    S::command(a, 17);
    EXPECT_EQ(c.warningLights().isOn(MCockpit::kSpeedBrakeLight), 1);
    EXPECT_EQ(a->motion->last(8)->state, 1);
    // The loop is asked for; without sound data it plays nothing, so its handle stays 0.
    ASSERT_FALSE(theSpeechManager->voicesPlayed().empty());
    EXPECT_EQ(theSpeechManager->voicesPlayed().back(), uint32_t(SoundId(30, 0, 0)));
    S::command(a, 17);
    EXPECT_EQ(a->motion->last(8)->state, 0);
    EXPECT_EQ(c.voiceHandle(MCockpit::kSpeedBrakeVoice), 0u);
    // Views: from the cockpit (6) command 35 without the cockpit-view flag goes to 11.
    theCameraManager->switchCamera(6, a, s.now(), 0, 0, true);
    S::command(a, 35);
    EXPECT_EQ(theCameraManager->getCameraType(0), 11);
    S::command(a, 35);
    EXPECT_EQ(theCameraManager->getCameraType(0), 6);
    // From a chase view: back to 11 when 11 was shown before it.
    theCameraManager->switchCamera(11, a, s.now(), 0, 0, true);
    theCameraManager->switchCamera(15, a, s.now(), 0, 0, true);
    S::command(a, 35);
    EXPECT_EQ(theCameraManager->getCameraType(0), 11);
    // Malfunctions 4 and 8 refuse flaps and speed brakes.
    c.malfunctions().set(4);
    c.malfunctions().set(8);
    const size_t n = a->motion->log.size();
    S::command(a, 12);
    S::command(a, 17);
    EXPECT_EQ(a->motion->log.size(), n);
}

// --- Damage -----------------------------------------------------------------------------------

TEST(CockpitDamage, Table) {
    struct Case {
        int type;
        int aircraft;
        std::vector<int> codes;       // input 14 codes, in order
        std::vector<std::string> texts;
        std::vector<int> flags;       // set afterwards
    };
    const Case cases[] = {
        {2, 100, {9}, {"Engine cut out - restart throttle"}, {2}},
        {12, 110, {12, 11}, {"Left engine on fire - use extinguisher "}, {12, 14, 15, 16}},
        {14, 110, {12, 11}, {"Left after burner damage ", "Right after burner damage"}, {14, 15, 16}},
        {32, 100, {}, {"Main generator failure "}, {1, 19, 21, 22, 27, 28, 32}},
        {34, 100, {}, {"Total generator failure"}, {1, 21, 22, 27, 28, 33, 34}},
        {38, 120, {12, 11}, {"Heavy engine fire - use extinguisher", "Total afterburner failure"}, {14, 15, 16, 38}},
        {10, 100, {}, {"Gear legs jammed"}, {10}},  // the test settings' text
        {0, 100, {}, {}, {}},
    };
    for (const Case& k : cases) {
        S s;
        CockpitAircraft* a = s.add(k.aircraft, true);
        S::command(a, 126);
        const size_t texts = s.texts().size();
        const size_t voices = s.voices().size();
        const bool generator = k.type == 32 || k.type == 34;
        if (generator) {
            // A threat on the display and the radar on before the power goes.
            CockpitAircraft* bandit = s.add(180, false);
            bandit->descriptor()->side = 2;
            bandit->place(Vec3(0, 8000, 3000));
            s.frame(10);
            ASSERT_TRUE(a->cp().targetTracker()->addThreat(bandit));
            a->cp().targetTracker()->update();
            ASSERT_EQ(s.display.threatCount(), 1);
        }
        a->motion->log.clear();
        a->cp().applyDamage(k.type);
        if (generator) {
            EXPECT_TRUE(a->cp().radar().failed()) << k.type;
            EXPECT_EQ(s.display.threatCount(), 0) << k.type;
        }
        std::vector<int> codes;
        for (const MotionInput& in : a->motion->log)
            if (in.type == 14) codes.push_back(in.state);
        EXPECT_EQ(codes, k.codes) << k.type;
        ASSERT_EQ(s.texts().size() - texts, k.texts.size()) << k.type;
        for (size_t i = 0; i < k.texts.size(); ++i) {
            EXPECT_EQ(s.texts()[texts + i].text, k.texts[i]) << k.type;
            EXPECT_EQ(s.texts()[texts + i].colour, 0x0000FFu) << k.type;
        }
        for (int f : k.flags) EXPECT_EQ(a->cp().malfunctions().isSet(f), 1) << k.type << " flag " << f;
        int set = 0;
        for (int f = 0; f < MalfunctionFlags::kCount; ++f) set += a->cp().malfunctions().isSet(f);
        EXPECT_EQ(set, int(k.flags.size())) << k.type;
        EXPECT_EQ(a->cp().warningLights().isOn(MCockpit::kMalfunctionLight), k.type != 0) << k.type;
        if (k.type == 38) {
            EXPECT_EQ(s.voiceCount(SoundId(49, 4, 0)), 0);  // the F4 has no voice warnings
        }
        if (k.type == 32) {
            EXPECT_EQ(s.voiceCount(SoundId(18, 1, 0)), 1);
        }
        if (k.type == 0) {
            EXPECT_EQ(s.voices().size(), voices);
        }
        if (k.type == 10) {
            EXPECT_EQ(a->cp().landingGearState(), 1);
        }
    }
}

TEST(CockpitDamage, SecondAfterburnerFailureAndHitsAndAi) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    a->cp().applyDamage(16);
    const size_t texts = s.texts().size();
    const size_t inputs = a->motion->log.size();
    a->cp().applyDamage(16);
    EXPECT_EQ(s.texts().size(), texts);
    EXPECT_EQ(a->motion->log.size(), inputs);
    // Hits of exactly 0.25 and 1 pick no malfunction.
    CockpitAircraft* b = s.add(100, true);
    S::command(b, 126);
    for (int i = 0; i < 50; ++i) {
        b->cp().onHit(0.25f, EntityId(24, 9));
        b->cp().onHit(1.0f, EntityId(24, 9));
    }
    for (int f = 0; f < MalfunctionFlags::kCount; ++f) EXPECT_EQ(b->cp().malfunctions().isSet(f), 0) << f;
    EXPECT_EQ(b->motion->count(15), 100);  // each hit jolts the aircraft
    // An AI aircraft takes malfunctions silently.
    CockpitAircraft* ai = s.add(110, false);
    const size_t aiTexts = s.texts().size(), aiVoices = s.voices().size();
    ai->cp().applyDamage(12);
    EXPECT_EQ(ai->cp().malfunctions().isSet(12), 1);
    EXPECT_EQ(s.texts().size(), aiTexts);
    EXPECT_EQ(s.voices().size(), aiVoices);
}

// A hit seen from inside the cockpit shakes the pilot's view; seen from outside it does not,
// nor does a gun round's.
TEST(CockpitDamage, AHitShakesTheCockpitViewSeenFromInside) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    CockpitAircraft* shooter = s.add(180, false);
    S::command(a, GameEvent::MissionStart);
    ASSERT_NE(theCameraManager, nullptr);
    // The model of a gun round: only its type code matters here.
    CockpitAircraft* round = s.add(565, false);
    const struct {
        int cockpitView;
        CEntity* by;
        bool shakes;
    } cases[] = {{0, shooter, false}, {1, round, false}, {1, shooter, true}};
    // The cases that leave the view still come first.
    const CockpitCamera& camera = theCameraManager->getCockpitCamera();
    for (const auto& c : cases) {
        s.display.setCockpitViewFlag(c.cockpitView);
        a->cp().onHit(0.2f, c.by->descriptor()->id);
        EXPECT_EQ(camera.shakeActive(), c.shakes) << "view " << c.cockpitView << " type " << c.by->descriptor()->typeCode;
    }
}

// The gear legs' parts of the aircraft's model show once the legs are down and go with a reset;
// a part the model lacks stays -1.
TEST(CockpitGear, ThePartsOfTheModelShowWithTheLegsDown) {
    S s;
    constexpr int kModel = 777;
    auto* model = new GraphicObject(kModel);
    for (const char* name : {"LGF", "LGR"}) {
        LightRecord l;
        l.name = name;
        model->addLight(l);
    }
    theModelRegistry->addModel(kModel, model);
    CockpitAircraft* a = s.add(100, true);
    a->visualSettings()->setModel(0, kModel, EntityVisualSettings::INTACT);
    a->cp().init();
    const int front = LightNameIndex::find("LGF"), right = LightNameIndex::find("LGR");
    EXPECT_EQ(a->cp().gearPart(0), front);
    EXPECT_EQ(a->cp().gearPart(1), -1);
    EXPECT_EQ(a->cp().gearPart(2), right);
    auto lit = [&](int light) {
        const EntityVisualSettings::LightEntry* e = a->visualSettings()->findLight(light);
        return e && e->on;
    };
    a->flight->angles[25] = 88.0f * kDeg;  // the legs are down
    GearEvent down(a->descriptor()->id, true, 1);
    down.execute();
    EXPECT_TRUE(lit(front));
    EXPECT_TRUE(lit(right));
    a->cp().reset();
    EXPECT_FALSE(lit(front));
    EXPECT_FALSE(lit(right));
    // Without a model of its own the aircraft has none of the parts.
    CockpitAircraft* plain = s.add(100, false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plain->cp().gearPart(i), -1) << i;
}

// --- Display feed -----------------------------------------------------------------------------

StationRecord loadout(int32_t subtype, int quantity, const char* name, int32_t objectType) {
    StationRecord r;
    r.objectType = objectType;
    r.subType = subtype;
    r.quantity = quantity;
    r.weaponName = name;
    r.weight = 100.0f;
    return r;
}

// Type 100's cockpit layout with one, two or three displays (it carries a built-in pod).
struct LayoutOf100 : CockpitFolders {
    explicit LayoutOf100(int displays) {
        write("Cockpits/One/cockpit.ibx", displays == 1   ? "[MFD]\nLeftActive=1\nRightActive=0\nMiddleActive=0\n"
                                          : displays == 2 ? "[MFD]\nMiddleActive=0\n"
                                                          : "[MFD]\n");
        plat::ini::clearCache();
    }
};

// The laser page asked for by the page key: the first time it takes the display beside the
// radar's; asked for again, three displays put the first display's page on the third.
TEST(CockpitPages, TheLaserPageAskedForTwice) {
    const struct {
        int displays;
        std::vector<int> started, first, again;
    } cases[] = {
        {1, {2}, {6}, {6}},
        {2, {2, 3}, {2, 6}, {2, 6}},
        {3, {2, 7, 3}, {2, 6, 3}, {2, 6, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displays);
        S s;
        LayoutOf100 layout(c.displays);
        CockpitAircraft* a = s.add(100, true);
        MCockpit& cp = a->cp();
        S::command(a, GameEvent::MissionStart);
        ASSERT_EQ(cp.displayCount(), c.displays);
        EXPECT_EQ(shownPages(cp), c.started);
        S::command(a, GameEvent::DisplayMfd, 6);
        EXPECT_EQ(shownPages(cp), c.first);
        EXPECT_EQ(cp.guidanceIndex(), 2);
        S::command(a, GameEvent::DisplayMfd, 6);
        EXPECT_EQ(shownPages(cp), c.again);
    }
    // Where the laser page itself stands on the third display it stays there.
    S s;
    LayoutOf100 layout(3);
    CockpitAircraft* a = s.add(100, true);
    S::command(a, GameEvent::MissionStart);
    S::command(a, GameEvent::CockpitCommand96, 6, 2);
    ASSERT_EQ(shownPages(a->cp()), (std::vector<int>{2, 7, 6}));
    S::command(a, GameEvent::DisplayMfd, 6);
    EXPECT_EQ(shownPages(a->cp()), (std::vector<int>{2, 7, 6}));
}

// A laser bomb puts the laser page on the free display and the weapon after it gives that
// display back its page; the pod looks along the boresight while the laser is on. A TV
// weapon puts its page (5) on a display the same way. Without a pod the laser bomb has the
// bombing page and no display changes.
TEST(CockpitPages, GuidedWeaponsTakeADisplayAndGiveItBack) {
    const struct {
        int displays, subtype;
        bool pod;
        int page, guidance, sensorPage;
        std::vector<int> during;
    } cases[] = {
        {3, 650, true, 6, 2, 6, {2, 6, 3}},
        {2, 650, true, 6, 2, 6, {2, 6}},
        {1, 650, true, 6, 2, 6, {6}},
        {3, 635, true, 7, 1, 5, {2, 5, 3}},
        {1, 635, true, 7, 1, 5, {5}},
        {3, 650, false, 5, 0, 0, {2, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.displays) + " displays, weapon " + std::to_string(c.subtype));
        S s;
        LayoutOf100 layout(c.displays);
        // Type 130 has no pod of its own (and three displays: its layout is missing).
        CockpitAircraft* a = s.add(c.pod ? 100 : 130, true);
        MCockpit& cp = a->cp();
        S::command(a, GameEvent::MissionStart);
        cp.loadStation(loadout(500, 2, "MK82", 22), 1);
        cp.loadStation(loadout(c.subtype, 2, "GUIDED", 22), 4);
        s.frame(10);
        S::command(a, GameEvent::CockpitCommand81, 1);
        const std::vector<int> before = shownPages(cp);
        S::command(a, GameEvent::CockpitCommand81, 4);
        EXPECT_EQ(cp.currentPage(), c.page);
        EXPECT_EQ(cp.guidanceIndex(), c.guidance);
        if (c.sensorPage) {
            EXPECT_TRUE(cp.isPageShown(c.sensorPage));
        }
        if (c.pod) {
            EXPECT_EQ(shownPages(cp), c.during);
        }
        if (c.subtype == 650 && c.pod) {
            S::command(a, GameEvent::Laser);
            ASSERT_TRUE(cp.laserOn());
            S::command(a, GameEvent::CockpitCommand81, 1);
            S::command(a, GameEvent::CockpitCommand81, 4);
            const Vec3 ahead = cp.boresightLaserSpot();
            EXPECT_NEAR((cp.cameraTarget() - ahead).length(), 0.0f, 1.0f) << "the pod looks along the boresight";
        }
        S::command(a, GameEvent::CockpitCommand81, 1);
        EXPECT_EQ(cp.currentPage(), 5);
        EXPECT_EQ(shownPages(cp), before) << "the bombs give the display back";
        EXPECT_EQ(cp.guidanceIndex(), 0);
    }
}

// The scenes' options as the renderer is told them.
class SceneOptions : public CLTgenAPI {
public:
    SceneOptions() : _previous(theCLTgenAPI) { theCLTgenAPI = this; }
    ~SceneOptions() override { theCLTgenAPI = _previous; }
    bool setSceneOption(int scene, uint8_t option) override { return options[scene] = option, true; }
    std::map<int, int> options;

private:
    CLTgenAPI* _previous;
};

// Night vision reaches the renderer's scenes, all but the sensor view's, and only from the
// local player's cockpit with avionics; a start turns it off again.
TEST(CockpitCommands, NightVisionDarkensTheScenesButTheSensorView) {
    S s;
    SceneOptions renderer;
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    bridge.viewport(0).scene = 3;
    bridge.viewport(1).scene = 4;
    CockpitAircraft* a = s.add(100, true);
    CockpitAircraft* ai = s.add(100, false);
    CockpitAircraft* noAvionics = s.add(130, false);
    S::command(a, GameEvent::MissionStart);
    EXPECT_EQ(renderer.options[3], 0);
    S::command(a, GameEvent::NightVision);
    EXPECT_EQ(renderer.options[3], 1);
    EXPECT_EQ(renderer.options.count(4), 0u) << "the sensor view keeps its own option";
    EXPECT_EQ(s.display.viewportsOption(), 1);
    S::command(ai, GameEvent::NightVision);
    S::command(ai, GameEvent::MissionStart);
    EXPECT_EQ(renderer.options[3], 1) << "another aircraft's cockpit";
    S::command(noAvionics, GameEvent::NightVision);
    EXPECT_EQ(noAvionics->cp().viewportsOption(), 0);
    S::command(a, GameEvent::MissionEnd);
    S::command(a, GameEvent::MissionStart);
    EXPECT_EQ(renderer.options[3], 0);
    EXPECT_EQ(s.display.viewportsOption(), 0);
    bridge.viewport(0).scene = -1;
    bridge.viewport(1).scene = -1;
}

// Off the pages that slew (3 and 6) the slew flag holds only while the active designation
// object has a designation to slew; its guidance value stands meanwhile.
TEST(DisplayFeed, TheSlewStaysOffTheSensorPagesWhileTheDesignationHolds) {
    S s;
    CockpitFolders folders;  // type 100 flies a cockpit of one display
    CockpitAircraft* a = s.add(100, true);
    MCockpit& c = a->cp();
    S::command(a, GameEvent::MissionStart);
    ASSERT_EQ(c.displayCount(), 1);
    ASSERT_EQ(c.guidanceIndex(), 0);
    auto slewThenLeavePage3 = [&] {
        S::command(a, GameEvent::CockpitCommand96, 3, 0);
        S::command(a, GameEvent::FullScreenWeaponMfd);
        EXPECT_EQ(c.slewFlag(), 1);
        S::command(a, GameEvent::DisplayMfd, 1);
        EXPECT_FALSE(c.isPageShown(3));
        s.frame(10);
        c.update();
    };
    slewThenLeavePage3();
    EXPECT_EQ(c.slewFlag(), 0) << "no designation object is active";
    c.loadStation(loadout(635, 2, "AGM65", 22), 4);
    S::command(a, GameEvent::CockpitCommand81, 4);  // the TV missile: the TV designation holds it
    ASSERT_EQ(c.guidanceIndex(), 1);
    ASSERT_NE(c.tvDesignation().designationStatus(), 0);
    slewThenLeavePage3();
    EXPECT_EQ(c.slewFlag(), 1);
    EXPECT_EQ(s.display.flight().guidance, 1);
}

// The laser page shows the spot of the pilot's own laser, not only one received from another
// aircraft.
TEST(DisplayFeed, TheOwnLaserSpotReachesTheLaserPage) {
    S s;
    CockpitAircraft* a = s.add(100, true);  // a type with a built-in targeting pod
    S::command(a, GameEvent::MissionStart);
    S::command(a, GameEvent::NavMasterMode, 0);
    S::command(a, GameEvent::CockpitCommand96, 6, 1);
    ASSERT_TRUE(a->cp().isPageShown(6));
    ASSERT_EQ(a->cp().currentPage(), 0);
    s.frame(10);
    a->cp().update();
    EXPECT_EQ(s.display.flight().spotShown, 0) << "laser off";
    S::command(a, GameEvent::CockpitCommand37);
    ASSERT_TRUE(a->cp().laserSpotActive());
    s.frame(10);
    a->cp().update();
    EXPECT_EQ(s.display.flight().spotShown, 1);
    EXPECT_EQ(s.display.flight().spotPage, 1);
}

// The gun page's bullet-stream flag goes to the display while that page is current, by type.
TEST(DisplayFeed, BulletStreamOfTheGunPage) {
    const struct {
        int type, stream;
    } cases[] = {{100, 1}, {120, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        S s;
        CockpitAircraft* a = s.add(c.type, true);
        a->cp().loadStation(loadout(565, 500, "M61", 23), 11);
        S::command(a, GameEvent::MissionStart);
        ASSERT_EQ(a->cp().currentPage(), 3);
        s.frame(10);
        a->cp().update();
        EXPECT_EQ(s.display.flight().bulletStream, c.stream);
        S::command(a, GameEvent::NavMasterMode, 0);  // off the gun page
        s.frame(10);
        a->cp().update();
        EXPECT_EQ(s.display.flight().bulletStream, 0);
    }
}

// --- Indicators -------------------------------------------------------------------------------

TEST(CockpitIndicators, SwitchesAndLights) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    MCockpit& c = a->cp();
    SwitchStates& sw = c.switchStates();
    sw.switchOn(2, 2.0);
    EXPECT_EQ(sw.state(2), 1);
    s.advance(1.99);
    EXPECT_EQ(sw.state(2), 1);
    s.advance(0.02);
    EXPECT_EQ(sw.state(2), 2);
    EXPECT_EQ(sw.handle(2), 0u);
    // Overlapping timed moves and a state set under way never carry a switch past its ends.
    sw.switchOff(3, 2.0);
    sw.setState(3, 1);
    sw.switchOn(3, 2.0);
    sw.switchOn(3, 2.0);
    s.advance(10.0);
    EXPECT_GE(sw.state(3), 0);
    EXPECT_LE(sw.state(3), 2);
    sw.switchOff(2, 0.0);
    EXPECT_EQ(sw.state(2), 0);
    // Indicator 0 off without a period stays changing until update sees 1 and 2 off.
    sw.setState(0, 2);
    sw.switchOff(0, 0.0);
    EXPECT_EQ(sw.state(0), 1);
    sw.update();
    EXPECT_EQ(sw.state(0), 0);
    EXPECT_EQ(s.display.specialIndicators()[0], 0);

    WarningLights& l = c.warningLights();
    l.turnOn(3, 3.0);
    s.advance(1.0);
    l.turnOn(3);
    s.advance(1.99);
    EXPECT_EQ(l.isOn(3), 1);
    s.advance(0.02);
    EXPECT_EQ(l.isOn(3), 0);
    // Publishing happens on the update after a change only.
    l.turnOn(7);
    const int published = s.display.publishCount();
    l.update();
    EXPECT_EQ(s.display.warningLights()[7], 1);
    l.update();
    EXPECT_EQ(s.display.publishCount(), published + 1);
    EXPECT_EQ(l.isOn(11), 0);
    l.turnOn(11);  // out of range: ignored
}

TEST(CockpitIndicators, RandomMalfunctionRanges) {
    S s;
    CockpitAircraft* twin = s.add(110, true);
    CockpitAircraft* single = s.add(100, false);
    Formation* flight = theFormationsManager->addFormation(1, 1, "Austin");
    flight->setMember(0, twin->descriptor()->id);
    flight->setMember(1, single->descriptor()->id);
    twin->descriptor()->formation->formation = flight;
    single->descriptor()->formation->formation = flight;
    struct Range {
        float severity;
        int lo, hi;
    };
    for (const Range& r : {Range{0.1f, 0, 12}, Range{0.5f, 10, 31}, Range{0.9f, 28, 38}}) {
        for (int i = 0; i < 300; ++i) {
            MalfunctionFlags fresh;
            fresh.setOwner(&twin->cp());
            const int k = fresh.pickRandom(r.severity);
            if (k == 0) continue;
            EXPECT_GE(k, r.lo) << r.severity;
            EXPECT_LE(k, r.hi) << r.severity;
        }
    }
    MalfunctionFlags& m = single->cp().malfunctions();
    for (int i = 0; i < 2000; ++i) {
        const int k = m.pickRandom(float(i % 10) / 10.0f + 0.05f);
        EXPECT_FALSE(MalfunctionFlags::isRightEngineKind(k)) << k;
        if (i % 40 == 0) m.reset();
    }
    EXPECT_EQ(m.pickRandom(0.0f), 0);
    EXPECT_EQ(m.isSet(39), 0);
}

// --- Gear -------------------------------------------------------------------------------------

TEST(CockpitGear, LimitsAndSequence) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    MCockpit& c = a->cp();
    a->setParam(5, 301.0f / kKnots);
    S::command(a, 14);
    EXPECT_EQ(c.warningLights().isOn(MCockpit::kGearDownLight), 0);
    EXPECT_EQ(a->motion->count(30), 0);
    a->setParam(5, 300.0f / kKnots);
    const double t0 = s.now();
    // A smart view hears of the gear moving (its gear step; the test aircraft has no gear
    // camera to show).
    theCameraManager->startSmartView(CameraTargets(a), s.now(), 0);
    ASSERT_TRUE(theCameraManager->isSmartView(0));
    S::command(a, 14);
    EXPECT_EQ(theCameraManager->smartViewDirector().state(), 7);
    EXPECT_EQ(c.warningLights().isOn(MCockpit::kGearDownLight), 1);
    EXPECT_EQ(c.switchStates().state(1), 1);
    EXPECT_EQ(a->motion->last(30)->state, 1);
    EXPECT_EQ(a->motion->last(31)->state, 1);
    EXPECT_EQ(s.voiceCount(SoundId(32, 0, 0)), 1);
    // The doors open past 85 degrees: the gear input; the legs down: the doors input ends it.
    a->flight->angles[26] = 80.0f * kDeg;
    s.advance(0.5);
    EXPECT_EQ(a->motion->count(7), 0);
    a->flight->angles[26] = 86.0f * kDeg;
    s.advance(0.25);
    ASSERT_EQ(a->motion->count(7), 1);
    EXPECT_EQ(a->motion->last(7)->state, 1);
    a->flight->angles[25] = 88.0f * kDeg;
    s.advance(0.25);
    EXPECT_EQ(a->motion->last(31)->state, 0);
    s.advance(2.0 - (s.now() - t0) + 0.05);
    EXPECT_EQ(c.landingGearState(), 2);
    // Raising on the ground does nothing.
    a->setParam(27, 1.0f);
    S::command(a, 14);
    EXPECT_EQ(c.landingGearState(), 2);
    EXPECT_EQ(c.warningLights().isOn(MCockpit::kGearDownLight), 1);
}

TEST(CockpitGear, RaisingEndsBelowFiveDegrees) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    GearEvent phase3(a->descriptor()->id, false, 3);
    a->flight->angles[25] = 5.0f * kDeg;
    const size_t pending = s.handler->pendingCount();
    phase3.execute();
    EXPECT_EQ(s.handler->pendingCount(), pending + 1);  // polls again
    EXPECT_EQ(a->motion->count(30), 0);
    a->flight->angles[25] = 4.9f * kDeg;
    GearEvent again(a->descriptor()->id, false, 3);
    again.execute();
    EXPECT_EQ(a->motion->last(30)->state, 0);
    EXPECT_EQ(a->motion->last(31)->state, 0);
    EXPECT_EQ(again.describe(), "File: GlobalSimIncludes/mcp.MCockpitEvents Class: Gear Event");
}

TEST(CockpitGear, AiCommandsTakeTheSameRows) {
    S s;
    CockpitAircraft* ai = s.add(100, false);
    S::command(ai, 14, 1, 0, 1);
    EXPECT_EQ(ai->cp().landingGearState(), 2);  // relayed: the legs are set at once
    EXPECT_EQ(ai->motion->last(30)->state, 1);
    S::command(ai, 14, 1, 0, 1);  // the same state again: nothing
    EXPECT_EQ(ai->motion->count(30), 1);
    ai->flight->angles[26] = 90.0f * kDeg;
    s.advance(0.3);
    EXPECT_EQ(ai->motion->last(7)->state, 1);
    EXPECT_EQ(s.voiceCount(SoundId(32, 0, 0)), 0);  // silent
    ai->cp().applyDamage(10);
    const size_t n = ai->motion->log.size();
    S::command(ai, 14, 0, 0, 1);
    EXPECT_EQ(ai->motion->log.size(), n);  // gear damage: no leg moves
}

// --- Texts ------------------------------------------------------------------------------------

TEST(CockpitText, ColoursAndWrapping) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    for (int colour : {5, -1, 0}) {
        a->cp().displayTextMessage("x", colour, 0, 0);
        EXPECT_EQ(s.texts().back().colour, 0xB2D7FFu) << colour;
    }
    a->cp().displayTextMessage("y", 4, 0, 0);
    EXPECT_EQ(s.texts().back().colour, 0x7B7B7Bu);

    MessageLines lines;
    auto tail = [&](int n) {
        std::vector<std::string> t;
        for (int i = MessageLines::kLineCount - n; i < MessageLines::kLineCount; ++i) t.push_back(lines.line(i));
        return t;
    };
    std::string words;
    while (words.size() < 300) words += "abcdefghi ";
    words.resize(300);
    EXPECT_EQ(lines.addWrappedText(words.c_str(), 128), 1);
    const auto wrapped = tail(3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(wrapped[size_t(i)].size(), 127u);  // held to the 127 a line holds
        EXPECT_EQ(wrapped[size_t(i)].back(), ' ');
    }
    EXPECT_EQ(wrapped[0] + wrapped[1] + wrapped[2], words);
    // Exactly N characters split at the last blank; a long word is cut at N.
    lines.addWrappedText("abc defgh", 9);
    EXPECT_EQ(tail(2), (std::vector<std::string>{"abc ", "defgh"}));
    lines.addWrappedText("abcdefghijkl", 5);
    EXPECT_EQ(tail(3), (std::vector<std::string>{"abcde", "fghij", "kl"}));
    lines.setEnabled(false);
    EXPECT_EQ(lines.addWrappedText("z", 5), 0);
}

// The outside views print the view's name on the left and, in the orbit view only, the orbit's
// azimuth on the right: the display data's two status texts, a long name cut to 80 characters.
TEST(CockpitText, TheViewsCaptionsAreTheStatusTexts) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, GameEvent::MissionStart);
    s.advance(0.1);
    theCameraManager->switchCamera(19, a, s.now(), 0, 0, true);
    theCameraManager->appendViewName("Orbit view", 0);
    s.advance(0.1);
    ASSERT_TRUE(a->cp().update());
    const CockpitDisplayData::Hud& h = s.display.hud();
    EXPECT_STREQ(h.status[0], "Orbit view");
    ASSERT_NE(theCameraManager->getOrbitLabel()[0], '\0');
    EXPECT_STREQ(h.status[1], theCameraManager->getOrbitLabel());
    theCameraManager->switchCamera(15, a, s.now(), 0, 0, true);
    const std::string longName(100, 'n');
    theCameraManager->appendViewName(longName.c_str(), 0);
    s.advance(0.1);
    ASSERT_TRUE(a->cp().update());
    EXPECT_EQ(std::string(s.display.hud().status[0]), longName.substr(0, 80));
    EXPECT_STREQ(s.display.hud().status[1], "");
}

TEST(CockpitText, CheatsAndTheSecondMultiplayerLock) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    GameEventPayload cheat;
    cheat.word0 = 27;
    a->cp().handleCheat(&cheat);
    EXPECT_EQ(a->cp().safetyFlag(), 1);
    EXPECT_EQ(s.texts().back().text, "Safety Off");
    EXPECT_EQ(s.texts().back().colour, 0x7B7B7Bu);
    cheat.word0 = 28;
    a->cp().handleCheat(&cheat);
    EXPECT_EQ(s.texts().back().text, "Cheat: Text messages off");
    const size_t n = s.texts().size();
    EXPECT_EQ(a->cp().displayTextMessage("hidden", 1, 0, 0), 0);
    EXPECT_EQ(s.texts().size(), n);
    a->cp().handleCheat(&cheat);
    EXPECT_EQ(s.texts().back().text, "Cheat: Text messages on");

    theMultiplayerGameManager->setInSession(true);
    CockpitAircraft* l1 = s.add(100, false);
    CockpitAircraft* l2 = s.add(100, false);
    a->cp().onRadarLock(l1, false);
    EXPECT_EQ(a->cp().warningLights().isOn(MCockpit::kAirLockLight), 1);
    s.advance(1.0);
    a->cp().onRadarLock(l2, false);  // within the shared 5 s window
    EXPECT_EQ(a->cp().targetTracker()->threatCount(), 1);
    s.advance(4.5);
    a->cp().onRadarLock(l2, false);
    EXPECT_EQ(a->cp().targetTracker()->threatCount(), 2);
    theMultiplayerGameManager->setInSession(false);
}

// --- Missiles fired at the aircraft ---------------------------------------------------------

TEST(CockpitThreats, AMissileAtThePlayerCutsTheSmartViewToItAndWarns) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    CockpitAircraft* bandit = s.add(100, false);
    CockpitAircraft* first = s.add(100, false);
    CockpitAircraft* second = s.add(100, false);
    MCockpit& c = a->cp();
    theCameraManager->startSmartView(CameraTargets(a), s.now(), 0);
    ASSERT_TRUE(theCameraManager->isSmartView(0));
    c.onMissileLaunched(bandit, first, 0);
    EXPECT_EQ(theCameraManager->smartViewDirector().state(), 9);
    EXPECT_EQ(s.voiceCount(SoundId(26, 3, 0)), 1);
    c.onMissileLaunched(bandit, second, 0);
    c.onMissileGone(bandit, first, 0);
    EXPECT_TRUE(c.targetTracker()->hasMissileInFlight());
    c.onMissileGone(bandit, second, 0);
    EXPECT_FALSE(c.targetTracker()->hasMissileInFlight());
    // An AI's cockpit neither warns the player nor moves his view.
    const size_t voices = s.voices().size();
    const int state = theCameraManager->smartViewDirector().state();
    bandit->cp().onMissileLaunched(a, second, 0);
    EXPECT_EQ(s.voices().size(), voices);
    EXPECT_EQ(theCameraManager->smartViewDirector().state(), state);
}

// --- Stores rows ------------------------------------------------------------------------------

StationRecord storeOf(int32_t subtype, int quantity, const char* name, int32_t objectType) {
    StationRecord r;
    r.objectType = objectType;
    r.subType = subtype;
    r.quantity = quantity;
    r.weaponName = name;
    r.weight = 100.0f;
    return r;
}

// A player aircraft under way with two heat missiles, a gun, bombs and, unless told, two tanks.
CockpitAircraft* armedPlayer(S& s, int type = 100, bool tanks = true) {
    CockpitAircraft* a = s.add(type, true);
    a->place(Vec3(1000, 2000, 3000), Vec3(0, 200, 0));
    MCockpit& c = a->cp();
    c.loadStation(storeOf(570, 1, "AIM9M", 24), 0);
    c.loadStation(storeOf(570, 1, "AIM9M", 24), 8);
    c.loadStation(storeOf(500, 4, "MK82", 22), 4);
    if (tanks) {
        c.loadStation(storeOf(Sms::kExternalTank, 1, "TANK", 22), 3);
        c.loadStation(storeOf(Sms::kExternalTank, 1, "TANK", 22), 5);
    }
    c.loadStation(storeOf(565, 510, "GAU", 23), 11);
    c.start();
    s.frame(10);
    return a;
}

int countOn(CockpitAircraft* a, int station) {
    const WeaponStation* w = a->cp().getSms()->storesList().station(station);
    return w ? w->count() : -1;
}

TEST(CockpitStores, AReleaseTakesTheSmartViewToTheWeaponButTheGunDoesNot) {
    S s;
    CockpitAircraft* a = armedPlayer(s);
    MCockpit& c = a->cp();
    ASSERT_EQ(c.getSms()->selectedWeaponType(), 570);
    const SmartViewDirector& director = theCameraManager->smartViewDirector();
    theCameraManager->startSmartView(CameraTargets(a), s.now(), 0);
    ASSERT_TRUE(theCameraManager->isSmartView(0));
    ASSERT_NE(director.state(), 8);
    CEntity* missile = c.getSms()->storesList().getSelectedStation();
    S::command(a, GameEvent::FireSelectedWeapon);
    S::command(a, GameEvent::FireSelectedWeaponRelease);
    ASSERT_EQ(missile->asWeapon()->fired(), 1);
    EXPECT_EQ(director.state(), 8);
    EXPECT_EQ(theCameraManager->getCameraType(0), 17);  // the launch view on the missile

    // The gun's burst leaves the view where it is.
    theCameraManager->startSmartView(CameraTargets(a), s.now(), 0);
    const int state = director.state();
    S::command(a, GameEvent::CockpitCommand81, 11);
    ASSERT_EQ(c.getSms()->selectedWeaponType(), 565);
    const int rounds = countOn(a, 11);
    S::command(a, GameEvent::FireSelectedWeapon);
    EXPECT_LT(countOn(a, 11), rounds);
    S::command(a, GameEvent::FireSelectedWeaponRelease);
    EXPECT_EQ(director.state(), state);
}

TEST(CockpitStores, TheWeaponViewFollowsTheLastReleaseAndNeverTheGun) {
    S s;
    CockpitAircraft* a = armedPlayer(s);
    MCockpit& c = a->cp();
    StoresList& stores = c.getSms()->storesList();
    CameraManager& cameras = *theCameraManager;
    ViewChooser chooser;
    auto weaponView = [&](CEntity* weapon) {
        EXPECT_EQ(cameras.getCameraType(0), 17);
        int type = 0;
        CEntity* first = nullptr;
        CEntity* second = nullptr;
        cameras.getCurrentCamera(type, first, second);
        EXPECT_EQ(first, weapon);
        EXPECT_EQ(second, a);
        EXPECT_EQ(cameras.getViewName(0), cameras.viewNameText(20));
    };
    // Nothing released: the selected station's weapon, but never the gun.
    CEntity* missile = stores.getSelectedStation();
    ASSERT_TRUE(chooser.chooseView(0, 30));
    weaponView(missile);
    ASSERT_TRUE(chooser.chooseView(0, 8));
    S::command(a, GameEvent::CockpitCommand81, 11);
    ASSERT_EQ(c.getSms()->selectedWeaponType(), 565);
    EXPECT_FALSE(chooser.chooseView(0, 30));
    EXPECT_EQ(cameras.getCameraType(0), 15);
    // A missile in flight is shown whatever is selected afterwards, the gun included.
    S::command(a, GameEvent::CockpitCommand81, 0);
    ASSERT_EQ(stores.getSelectedStation(), missile);
    S::command(a, GameEvent::FireSelectedWeapon);
    S::command(a, GameEvent::FireSelectedWeaponRelease);
    ASSERT_EQ(missile->asWeapon()->fired(), 1);
    for (int station : {4, 11}) {
        SCOPED_TRACE(station);
        ASSERT_TRUE(chooser.chooseView(0, 8));
        S::command(a, GameEvent::CockpitCommand81, station);
        ASSERT_EQ(c.getSms()->selectedWeaponType(), station == 4 ? 500 : 565);
        EXPECT_TRUE(chooser.chooseView(0, 30));
        weaponView(missile);
    }
}

TEST(CockpitStores, EcmJettisonPageSelectAndReloadRows) {
    using Step = std::function<void(S&, CockpitAircraft*)>;
    struct Case {
        const char* what;
        int type;
        bool tanks;
        Step before;
        int id;     // a command, or minus a cheat code
        int param;
        Step check;
    };
    auto lightOn = [](CockpitAircraft* a, int light) { return a->cp().warningLights().isOn(light) != 0; };
    auto fireMissile = [](S&, CockpitAircraft* a) {
        S::command(a, GameEvent::FireSelectedWeapon);
        S::command(a, GameEvent::FireSelectedWeaponRelease);
        ASSERT_EQ(countOn(a, 0), 0);
    };
    auto standby = [fireMissile](S& s, CockpitAircraft* a) {
        fireMissile(s, a);
        S::command(a, GameEvent::RadarStandby);
        ASSERT_EQ(a->cp().radar().currentMode(), RadarMode::kStandby);
    };
    const Step nothing = [](S&, CockpitAircraft*) {};
    size_t textsBefore = 0;
    auto noText = [&textsBefore](S& s, CockpitAircraft*) { EXPECT_EQ(s.texts().size(), textsBefore); };
    auto lastText = [](S& s, const char* text, uint32_t colour) {
        ASSERT_FALSE(s.texts().empty());
        EXPECT_EQ(s.texts().back().text, text);
        EXPECT_EQ(s.texts().back().colour, colour);
    };
    const Case cases[] = {
        {"ECM on", 100, true, nothing, GameEvent::EcmJammer, 0,
         [&](S& s, CockpitAircraft* a) {
             EXPECT_TRUE(lightOn(a, MCockpit::kEcmLight));
             EXPECT_TRUE(a->cp().getSms()->ecmOn());
             lastText(s, "ECM on", 0xFFFFFFu);
         }},
        {"ECM off again", 100, true, [](S&, CockpitAircraft* a) { S::command(a, GameEvent::EcmJammer); }, GameEvent::EcmJammer, 0,
         [&](S& s, CockpitAircraft* a) {
             EXPECT_FALSE(lightOn(a, MCockpit::kEcmLight));
             EXPECT_FALSE(a->cp().getSms()->ecmOn());
             lastText(s, "ECM off", 0xFFFFFFu);
         }},
        {"ECM switch broken", 100, true, [](S&, CockpitAircraft* a) { a->cp().malfunctions().set(1); }, GameEvent::EcmJammer, 0,
         [&](S& s, CockpitAircraft* a) {
             EXPECT_FALSE(lightOn(a, MCockpit::kEcmLight));
             EXPECT_FALSE(a->cp().getSms()->ecmOn());
             noText(s, a);
         }},
        {"ECM failed", 100, true, [](S&, CockpitAircraft* a) { a->cp().getSms()->failEcm(); }, GameEvent::EcmJammer, 0,
         [&](S& s, CockpitAircraft* a) {
             EXPECT_FALSE(lightOn(a, MCockpit::kEcmLight));
             noText(s, a);
         }},
        {"no ECM on this type", 110, true, nothing, GameEvent::EcmJammer, 0,
         [&](S& s, CockpitAircraft* a) {
             EXPECT_FALSE(lightOn(a, MCockpit::kEcmLight));
             noText(s, a);
         }},
        {"jettison: the tanks first", 100, true, nothing, GameEvent::JettisonStores, 0,
         [](S&, CockpitAircraft* a) {
             EXPECT_TRUE(a->cp().getSms()->tanksDropped());
             EXPECT_EQ(countOn(a, 3) + countOn(a, 5), 0);
             EXPECT_EQ(countOn(a, 4), 4);
             EXPECT_FALSE(a->cp().getSms()->bombsJettisoned());
         }},
        {"jettison: then the bombs", 100, true, [](S&, CockpitAircraft* a) { S::command(a, GameEvent::JettisonStores); },
         GameEvent::JettisonStores, 0,
         [](S&, CockpitAircraft* a) {
             EXPECT_EQ(countOn(a, 4), 0);
             EXPECT_TRUE(a->cp().getSms()->bombsJettisoned());
             EXPECT_EQ(countOn(a, 0), 1);  // missiles stay
         }},
        {"jettison: without tanks the bombs at once", 100, false, nothing, GameEvent::JettisonStores, 0,
         [](S&, CockpitAircraft* a) {
             EXPECT_EQ(countOn(a, 4), 0);
             EXPECT_TRUE(a->cp().getSms()->bombsJettisoned());
         }},
        {"jettison: gear down", 100, true,
         [](S&, CockpitAircraft* a) { a->cp().warningLights().turnOn(MCockpit::kGearDownLight); }, GameEvent::JettisonStores, 0,
         [](S&, CockpitAircraft* a) {
             EXPECT_EQ(countOn(a, 3), 1);
             EXPECT_EQ(countOn(a, 4), 4);
         }},
        {"page select: navigation", 100, true, nothing, GameEvent::NavMasterMode, 0,
         [](S&, CockpitAircraft* a) {
             EXPECT_EQ(a->cp().weaponKind(), 0);
             EXPECT_EQ(a->cp().previousWeaponKind(), 4);
             EXPECT_EQ(a->cp().currentPage(), 0);
         }},
        {"page select: page 5 refused", 100, true, nothing, GameEvent::NavMasterMode, 5,
         [](S&, CockpitAircraft* a) {
             EXPECT_EQ(a->cp().weaponKind(), 4);
             EXPECT_EQ(a->cp().currentPage(), 1);
         }},
        {"page select: the laser page needs a pod", 120, true, nothing, GameEvent::NavMasterMode, 6,
         [](S&, CockpitAircraft* a) {
             EXPECT_EQ(a->cp().currentPage(), 1);
             EXPECT_EQ(a->cp().guidanceIndex(), 0);
         }},
        {"page select: a burst under way keeps its page", 100, true,
         [](S&, CockpitAircraft* a) { ASSERT_EQ(a->cp().getSms()->startGun(nullptr, 0), 1); }, GameEvent::NavMasterMode, 0,
         [](S&, CockpitAircraft* a) {
             EXPECT_EQ(a->cp().currentPage(), 1);
             a->cp().getSms()->stopGun(true);
         }},
        {"reload in standby", 100, true, standby, -4, 0,
         [&](S& s, CockpitAircraft* a) {
             EXPECT_EQ(countOn(a, 0), 1);
             lastText(s, "Cheat: Reload Weapons", 0x7B7B7Bu);
         }},
        {"reload refused with the radar on", 100, true,
         [fireMissile](S& s, CockpitAircraft* a) {
             fireMissile(s, a);
             S::command(a, GameEvent::CockpitCommand40, RadarMode::kTws);
             ASSERT_NE(a->cp().radar().currentMode(), RadarMode::kStandby);
         },
         -4, 0,
         [&](S& s, CockpitAircraft* a) {
             EXPECT_EQ(countOn(a, 0), 0);
             noText(s, a);
         }},
        {"reload refused in a multiplayer session", 100, true,
         [standby](S& s, CockpitAircraft* a) {
             standby(s, a);
             theMultiplayerGameManager->setInSession(true);
         },
         -4, 0,
         [&](S& s, CockpitAircraft* a) {
             theMultiplayerGameManager->setInSession(false);
             EXPECT_EQ(countOn(a, 0), 0);
             noText(s, a);
         }},
        {"reload after a jettison fills nothing", 100, true,
         [standby](S& s, CockpitAircraft* a) {
             S::command(a, GameEvent::JettisonStores);
             standby(s, a);
         },
         -4, 0, [](S&, CockpitAircraft* a) { EXPECT_EQ(countOn(a, 0) + countOn(a, 3), 0); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        S s;
        CockpitAircraft* a = armedPlayer(s, k.type, k.tanks);
        k.before(s, a);
        textsBefore = s.texts().size();
        if (k.id > 0) {
            S::command(a, k.id, k.param);
        } else {
            GameEventPayload cheat;
            cheat.word0 = -k.id;
            a->cp().handleCheat(&cheat);
        }
        k.check(s, a);
        a->cp().stop();
    }
}

}  // namespace
