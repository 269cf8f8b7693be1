// The Fulcrums of Single1 engage the player, end to end: once the mission flies and Fulcrum1
// holds a straight course, the player's jet is put 11 km ahead of it, nose on, the player
// invulnerable. Fulcrum1's radar finds it, its brain takes it for the target, the chase (flight
// command 21) starts and a heat missile is launched at the player, all within 120 s of simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/TargetTracker.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "autopilot/Autopilot.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "mission/MissionLoader.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

constexpr int kDogChase = 21;
// Late enough for Fulcrum1 to have turned onto the first leg of its route.
constexpr double kMoveAt = 30.0;
// Its heading changes less than this over a second: it flies straight. Put ahead of it while it
// still turned, the player was some 50 degrees off its nose by the time its radar found him,
// outside the missile's 30 degrees, and the head-on pass gave a launch only where a frame fell
// in its brief moments inside: otherwise a tail chase of some 100 s against the bound below.
constexpr float kSteadyHeading = 0.5f * float(M_PI) / 180.0f;
constexpr float kAhead = 11000.0f;
constexpr double kBound = 120.0;

int flightCommandOf(CEntity* e) {
    const Autopilot* a = e && e->motion() ? e->motion()->autopilot() : nullptr;
    return a ? a->currentCommand() : -1;
}

// A missile in the player's launch list fired by the entity.
bool missileFrom(CEntity* launcher) {
    if (!playerEntity || !playerEntity->cockpit() || !launcher) return false;
    for (const auto& m : playerEntity->cockpit()->targetTracker()->missileList()) {
        CEntity* e = EntityRegistry::findById(m.missile);
        MWeapon* w = e ? e->asWeapon() : nullptr;
        if (w && w->launcher() == launcher) return true;
    }
    return false;
}

}  // namespace

TEST(CombatFlight, FulcrumFindsThePlayerChasesAndLaunches) {
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    // As the program's start-up does (in its working folder, before the mission loads): the
    // weapons' flight parameters.
    ASSERT_TRUE(WeaponMotionParams::load()) << WeaponMotionParams::filePath();
    int stage = 0;
    double movedAt = -1.0, chaseAt = -1.0, targetAt = -1.0, fireAt = -1.0, launchAt = -1.0;
    int commandBefore = -1;
    double headingAt = -1.0;  // Fulcrum1's heading a second ago
    float heading = 0.0f;
    bool straight = false;
    std::string last;  // the state at the end, for the failure message
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        GameplayOptions::instance().setInvulnerable(true);
        if (plat::time::tickMs() - start > 400000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        CEntity* fulcrum = EntityRegistry::findByName("Fulcrum1");
        if (stage == 0 && fulcrum && fulcrum->motion() && t >= kMoveAt - 1.0 && t - headingAt >= 1.0) {
            const Vec3 v = fulcrum->motion()->getVelocity(SimTime(t));
            const float now = std::atan2(v.x, v.y);
            const float turned = std::remainder(now - heading, 2.0f * float(M_PI));
            straight = headingAt >= 0.0 && std::fabs(turned) < kSteadyHeading;
            heading = now;
            headingAt = t;
        }
        if (stage == 0 && t >= kMoveAt && straight && playerEntity && fulcrum && playerEntity->motion() &&
            playerEntity->motion()->currentMotion()) {
            commandBefore = flightCommandOf(fulcrum);
            const Pose f = fulcrum->motion()->getLocation(SimTime(t));
            Vec3 ahead = fulcrum->motion()->getVelocity(SimTime(t));
            ahead.z = 0.0f;
            ahead = ahead.normalized();
            const float yaw = std::atan2(ahead.x, ahead.y);
            Pose p(f.position + ahead * kAhead, EulerAngles(0.0f, 0.0f, yaw + float(M_PI)));
            p.position.z = f.position.z;
            playerEntity->motion()->currentMotion()->startModelMotion(SimTime(t), p, ahead * -200.0f);
            // The jet, put on a new heading, flies straight on: the autopilot the cockpit's start
            // engaged would turn it back onto the heading it held (the pilot's command 16 ends it).
            for (int i = 0; i < 3 && playerEntity->cockpit() && playerEntity->cockpit()->autopilotMode() != 0; ++i) {
                GameEventPayload none;
                playerEntity->cockpit()->handleCommand(16, &none, 0);
            }
            movedAt = t;
            stage = 1;
        } else if (stage == 1) {
            MBrain* brain = fulcrum ? fulcrum->brain() : nullptr;
            if (targetAt < 0.0 && brain && brain->target() == playerEntity) targetAt = t - movedAt;
            if (chaseAt < 0.0 && flightCommandOf(fulcrum) == kDogChase) chaseAt = t - movedAt;
            const Sms* sms = fulcrum && fulcrum->cockpit() ? fulcrum->cockpit()->getSms() : nullptr;
            if (fireAt < 0.0 && sms && sms->fireRequests() > 0 && playerEntity &&
                sms->lastFireTarget() == playerEntity->descriptor()->id)
                fireAt = t - movedAt;
            if (launchAt < 0.0 && missileFrom(fulcrum)) launchAt = t - movedAt;
            if ((launchAt >= 0.0 && chaseAt >= 0.0) || t - movedAt > kBound) {
                char text[256];
                const Vec3 a = fulcrum ? fulcrum->motion()->getPosition(SimTime(t)) : Vec3();
                const Vec3 b = playerEntity ? playerEntity->motion()->getPosition(SimTime(t)) : Vec3();
                std::snprintf(text, sizeof text,
                              "at %.1f s: command %d (before %d), target %s, range %.0f m; target at %.1f, chase at %.1f, "
                              "fire request at %.1f, launch at %.1f",
                              t - movedAt, flightCommandOf(fulcrum), commandBefore,
                              brain && brain->target() && brain->target()->descriptor() ? brain->target()->descriptor()->name()
                                                                                        : "none",
                              (a - b).length(), targetAt, chaseAt, fireAt, launchAt);
                last = text;
                ui::post(main, 1374, 0, 0);
                stage = 2;
            }
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 2) << "the simulation did not reach its checks";
    std::printf("%s\n", last.c_str());
    EXPECT_EQ(commandBefore, 11) << last;  // on its route until then
    EXPECT_GE(targetAt, 0.0) << last;
    EXPECT_GE(chaseAt, targetAt) << last;
    EXPECT_GE(fireAt, 0.0) << last;
    EXPECT_GE(launchAt, 0.0) << last;
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
