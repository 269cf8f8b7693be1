// Air refuelling end to end, on a real window: Tanker1 puts the player in trail behind and
// below the tanker's boom; the refuelling toggle (command 113) pressed after 8 s of flight, as
// a new pilot does once he has read the briefing, brings the receiver to positioning (stage 3)
// with the tanker dialogue so far, and in the pre-contact window the refuelling view shows the
// tanker. The autopilot then flies him into contact: the boom operator's directions are spoken,
// the fuel flows, and at the break-away the player has his stick back. Then the join from where
// a late request finds the receiver (past the window, far behind, beside, ahead), flown by the
// refuelling autopilot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "MCockpit/AircraftRefuelingComponent.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/TankerRefuelingComponent.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "camera/CameraManager.h"
#include "flightmodel/AircraftControls.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "radio/MissionSoundsManager.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/StagedFlight.h"

namespace ui = plat::ui;

TEST(RefuelFlight, Tanker1FlownToFuelTaken) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Tanker1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    MissionSoundsManager::instance().clearTankerMessages();
    std::string log;
    plat::log::setCapture([&log](plat::log::Level, const std::string& line) { log += line + "\n"; });
    int stage = 0, waitFrames = 0;
    double toggledAt = 0.0;
    std::string shot;
    int cameraType = -1;
    float fuelAtToggle = 0.0f, fuelAtEnd = 0.0f;
    int highestStage = 0;
    bool controlAtEnd = false;
    double contactAt = -1.0;
    // The receiver's offset from the boom tip (tanker axes) on entering each stage, and its
    // largest length while in it.
    Vec3 entry[11];
    float largest[11] = {};
    bool seen[11] = {};
    const uint32_t began = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - began > 400000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimWindow& sim = theMainWindow->simWnd();
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        switch (stage) {
        case 0:
            if (sim.exists() && sim.framesDrawn() >= 10 && t >= 8.0 && playerCockpit) {
                GameEventPayload none{0, 0};
                theSimGameEventHandler->postGameEvent(113, &none);
                toggledAt = t;
                fuelAtToggle = playerCockpit->engine().getCachedLevel();
                stage = 1;
            }
            break;
        case 1:
            // Positioning, and in the pre-contact window the refuelling view (camera type 7).
            if (playerCockpit && playerCockpit->refuelStage() >= 3 && theCameraManager &&
                theCameraManager->getCameraType(0) == 7) {
                waitFrames = sim.framesDrawn() + 10;
                stage = 2;
            } else if (t - toggledAt > 120.0) {
                // The receiver closes on the boom at some 5 m/s from 400 m: about 60 s, and far
                // apart frames on a loaded machine make it longer in simulated time.
                ui::post(main, 1374, 0, 0);
                stage = 9;
            }
            break;
        case 2:
            if (sim.framesDrawn() >= waitFrames) {
                cameraType = theCameraManager ? theCameraManager->getCameraType(0) : -1;
                ui::send(main, 1330, 151, 0);
                shot = bridge.lastScreenshot();
                stage = 3;
            }
            break;
        case 3:
            // Contact, transfer and the break-away, flown by the refuelling formation.
            if (playerCockpit) {
                const int now = playerCockpit->refuelStage();
                auto* receiver = dynamic_cast<AircraftRefuelingComponent*>(playerCockpit->refueling());
                if (now > 0 && now <= 10 && receiver && receiver->tanker()) {
                    const Vec3 o = TankerRefuelingComponent::receiverOffset(receiver->tanker(), playerEntity);
                    if (!seen[now]) entry[now] = o, seen[now] = true;
                    largest[now] = std::max(largest[now], o.length());
                }
                if (now >= 4 && contactAt < 0.0) contactAt = t;
                highestStage = std::max(highestStage, now);
                if (highestStage >= 7 && now == 0) {
                    fuelAtEnd = playerCockpit->engine().getCachedLevel();
                    controlAtEnd = theSimGameEventHandler->playerHasControl();
                    ui::post(main, 1374, 0, 0);
                    stage = 4;
                } else if (t - toggledAt > 240.0) {
                    ui::post(main, 1374, 0, 0);
                    stage = 8;
                }
            }
            break;
        default: break;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_NE(log.find("refuel Austin1: stage 3, tanker Tanker1"), std::string::npos);
    ASSERT_GE(stage, 3) << "the receiver did not reach the refuelling view within 120 s of simulated time";
    EXPECT_EQ(stage, 4) << "the refuelling did not end within 240 s of simulated time; highest stage " << highestStage;
    EXPECT_GT(contactAt, 0.0);
    // The receiver's pose at each stage, flown by the autopilot: positioning within the tanker's
    // 1000 m, contact below the contact distance, held on the boom (inside the director
    // lights' outer band) until the disconnect, then dropping back while clearing.
    const float A = AircraftRefuelingComponent::kLocalContact, B = 7.62f;
    const struct {
        int stage;
        float entryBelow, largestBelow, largestAbove;
    } poses[] = {{3, 1000.0f, 1000.0f, 0.0f}, {4, A, B, 0.0f}, {5, B, B, 0.0f}, {6, B, B, 0.0f},
                 {7, B, B, 0.0f},             {8, B, B, 0.0f}, {9, B, 1000.0f, B}};
    for (const auto& p : poses) {
        SCOPED_TRACE(p.stage);
        ASSERT_TRUE(seen[p.stage]);
        EXPECT_LT(entry[p.stage].length(), p.entryBelow);
        EXPECT_LT(largest[p.stage], p.largestBelow);
        EXPECT_GT(largest[p.stage], p.largestAbove);
    }
    EXPECT_GT(fuelAtEnd, fuelAtToggle) << "no fuel taken";
    EXPECT_TRUE(controlAtEnd) << "the player's stick was not given back at the break-away";
    // The boom operator's directions reached the voice (a "radio:" line is written when a
    // phrase is spoken, not when it is only asked for).
    EXPECT_NE(log.find("radio: Tanker1 BOOMER_DIRECTION_MESSAGE"), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find("radio: Austin1 CLEAR_CONTACT_TANKER_MESSAGE"), std::string::npos);
    // The dialogue so far in order: request vector, tanker chosen, join (the periodic vector
    // call may come between).
    std::vector<int> dialogue;
    for (int m : MissionSoundsManager::instance().tankerMessages())
        if (m == 3 || m == 4 || m == 7) dialogue.push_back(m);
    ASSERT_GE(dialogue.size(), 3u);
    EXPECT_EQ(std::vector<int>(dialogue.begin(), dialogue.begin() + 3), (std::vector<int>{3, 4, 7}));
    EXPECT_EQ(cameraType, 7);
    Shot s;
    ASSERT_TRUE(s.read(shot)) << shot;
    // The tanker fills the middle of the refuelling view: many colours, unlike the sky.
    std::set<uint32_t> colours;
    int differ = 0;
    const uint32_t sky = s.at(2, 2);
    for (int y = s.height * 3 / 8; y < s.height * 5 / 8; ++y)
        for (int x = s.width * 3 / 8; x < s.width * 5 / 8; ++x) {
            const uint32_t c = s.at(x, y);
            colours.insert(c);
            differ += c != sky;
        }
    EXPECT_GE(colours.size(), 40u);  // 61 to 70 seen under load; a clear sky gives about 15
    EXPECT_GT(differ, s.width * s.height / 64 / 4);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

namespace {

// Where a late request finds the receiver: put at an offset (tanker body axes from the tanker's
// centre, at the tanker's velocity) at a time, left to fly on with the autopilot that a flight
// in the air starts with, the request made at a later time or the same, contact within a bound
// of simulated time after it.
struct LateJoin {
    const char* name;
    Vec3 offset;
    double placedAt, requestAt, contactWithin;
    // The join comes in from behind the boom, through the pre-contact window.
    bool throughWindow;
};

class RefuelJoin : public ::testing::TestWithParam<LateJoin> {};

}  // namespace

// With the autopilot on (as a flight starts in the air) the request hands the join to its
// refuelling mode, which flies the receiver to the pre-contact window and on into contact: the
// window's own switch-over then finds the mode set, and the fuel flows.
TEST_P(RefuelJoin, ALateRequestIsFlownToContact) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const LateJoin& c = GetParam();
    const std::string root = prepareRun({"/f", "Tanker1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int step = 0, modeAfterRequest = -1;
    double requestedAt = -1.0, preContactAt = -1.0, contactAt = -1.0;
    float fuelAtRequest = 0.0f, fuelAtEnd = 0.0f;
    float below = 0.0f;  // the deepest the receiver went under the boom tip, m
    runStagedFlight(app, 420000, [&](const FlightPass& p) {
        CEntity* tanker = EntityRegistry::findByName("Tanker1");
        if (!playerCockpit || !playerEntity || !tanker || !tanker->motion() || p.t < 0.5) return;
        const SimTime now(p.t);
        auto* receiver = dynamic_cast<AircraftRefuelingComponent*>(playerCockpit->refueling());
        switch (step) {
        case 0: {
            if (p.t < c.placedAt) break;
            AircraftControls* axes = tanker->motion()->aircraftControls();
            ASSERT_NE(axes, nullptr);
            const Pose t = tanker->motion()->getLocation(now);
            Vec3 world;
            axes->bodyToWorld(c.offset, world);
            playerEntity->motion()->relocateFlightModel(now, Pose(t.position + world, t.angles),
                                                        tanker->motion()->getVelocity(now));
            // The restart fills the tanks: back to the mission's load, so that fuel can flow.
            MotionInput fuel;
            fuel.type = 26;
            fuel.value = 2000.0f;
            fuel.setTime(now);
            playerEntity->motion()->handleMotionInput(fuel);
            step = 1;
            break;
        }
        case 1:
            if (p.t >= c.requestAt) {
                GameEventPayload none{0, 0};
                theSimGameEventHandler->postGameEvent(113, &none);
                requestedAt = p.t;
                fuelAtRequest = playerCockpit->engine().getCachedLevel();
                step = 2;
            }
            break;
        case 2: {
            if (modeAfterRequest < 0 && playerCockpit->refuelStage() != 0) modeAfterRequest = playerCockpit->autopilotMode();
            const Vec3 o = TankerRefuelingComponent::receiverOffset(tanker, playerEntity);
            if (playerCockpit->refuelStage() >= 3) below = std::min(below, o.z);
            if (preContactAt < 0.0 && receiver && receiver->preContact()) preContactAt = p.t;
            if (contactAt < 0.0 && playerCockpit->refuelStage() >= 4) contactAt = p.t;
            if (playerCockpit->refuelStage() == 6 && playerCockpit->engine().getCachedLevel() > fuelAtRequest + 400.0f) {
                fuelAtEnd = playerCockpit->engine().getCachedLevel();
                p.end();
                step = 3;
            } else if (p.t - requestedAt > c.contactWithin + 30.0) {
                p.end();
                step = 4;
            }
            break;
        }
        default: break;
        }
    });
    app.ExitInstance();
    EXPECT_EQ(modeAfterRequest, 3) << "the request left the autopilot out of its refuelling mode";
    ASSERT_GT(contactAt, 0.0) << "no contact within " << c.contactWithin + 30.0 << " s of the request";
    EXPECT_LT(contactAt - requestedAt, c.contactWithin);
    if (c.throughWindow) {
        EXPECT_GT(preContactAt, 0.0) << "never in the pre-contact window";
        EXPECT_LT(preContactAt, contactAt);
    }
    EXPECT_GT(fuelAtEnd, fuelAtRequest) << "no fuel taken";
    // Dropping back from ahead it stays near the boom's height rather than losing hundreds of
    // metres under a level path.
    EXPECT_GT(below, -150.0f);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// Bounds: the join from 2 km took 35 s; from past the window, beside or ahead the receiver
// first drops back under the tanker with its brake out, and contact came some 100 s after the
// request on a machine loaded by other builds (frames far apart). From beside and ahead it
// comes up to the boom from below rather than through the pre-contact window.
INSTANTIATE_TEST_SUITE_P(StartOffsets, RefuelJoin,
                         ::testing::Values(LateJoin{"PastTheWindow", Vec3(0.0f, -58.0f, -14.0f), 0.5, 20.0, 150.0, false},
                                           LateJoin{"TwoKilometresBehind", Vec3(0.0f, -2000.0f, -100.0f), 8.0, 8.0, 120.0, true},
                                           LateJoin{"Beside", Vec3(300.0f, -30.0f, 0.0f), 30.0, 30.0, 150.0, false},
                                           LateJoin{"Ahead", Vec3(0.0f, 400.0f, -20.0f), 50.0, 50.0, 180.0, false}),
                         [](const ::testing::TestParamInfo<LateJoin>& i) { return std::string(i.param.name); });
