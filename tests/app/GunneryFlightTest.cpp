// The player's weapons as he sees them, end to end on a real window flying Gulf1 from the
// cockpit view: the gun's rounds show as tracer streaks along the line of fire, and a heat
// missile fired at a Fulcrum put ahead of him kills it, with its burst on the screen and the
// kill credited to him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CockpitRender/RenderBridge.h"
#include "MCockpit/CockpitPage.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/TargetTracker.h"
#include "MCockpit/WeaponStation.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "Weapons/MWeapon.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "platform/sys.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/StagedFlight.h"

namespace {

struct Point {
    int x, y;
};

// The glow of a tracer or a burst: orange, far from the sky's blue, the desert's beige and the
// head-up display's green.
bool glowing(uint32_t rgb) {
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return r >= 150 && r - b >= 90 && g <= r - 25;
}

// Glowing pixels within the radius of any of the points.
int glowNear(const Shot& shot, const std::vector<Point>& points, int radius) {
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            bool near = false;
            for (const Point& p : points)
                if (std::abs(x - p.x) <= radius && std::abs(y - p.y) <= radius) {
                    near = true;
                    break;
                }
            n += near && glowing(shot.at(x, y));
        }
    return n;
}

// A world point in the main view's pixels, when it falls inside the view.
bool onMainView(const FlightPass& f, const Vec3& p, Point& out) {
    const int scene = f.bridge.viewport(0).scene;
    int x = 0, y = 0;
    float depth = 0.0f;
    const ViewportRecord& v = f.bridge.viewport(0);
    if (scene < 0 || !theCLTgenAPI->worldToScreen(scene, p.x, p.y, p.z, x, y, depth) || depth <= 0.0f) return false;
    if (x < v.rect[0] || x >= v.rect[2] || y < v.rect[1] || y >= v.rect[3]) return false;
    out = Point{x, y};
    return true;
}

void command(int id) {
    GameEventPayload none;
    playerEntity->cockpit()->handleCommand(id, &none, 0);
}

void endRun(const std::string& root) {
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace

// The rounds leave the gun port low on the left and run into the pipper: from the cockpit they
// are seen nearly end on, so they show only if they glow against the sky and are drawn from
// the eye's nearest slice on.
TEST(GunneryFlight, TheGunsRoundsShowAlongTheLineOfFireFromTheCockpit) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Gulf1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0, best = 0, before = 0, shots = 0;
    double firedAt = 0.0;
    std::string bestShot;
    const int code = runStagedFlight(app, 180000, [&](const FlightPass& f) {
        MCockpit* c = playerEntity ? playerEntity->cockpit() : nullptr;
        if (!c || !theCLTgenAPI || !theCameraManager || f.sim.framesDrawn() < 30 || f.t < 3.0) return;
        if (stage == 0) {
            if (!theCameraManager->isCockpitView(0)) return;
            Shot s;
            if (!s.read(f.screenshot())) return;
            // Before the trigger, round the point the stream will run to.
            const Pose own = playerEntity->motion()->getLocation(SimTime(f.t));
            Point aim;
            const Vec3 ahead = CockpitPage::bodyToWorld(own.angles, Vec3(0.0f, 1000.0f, 0.0f));
            if (onMainView(f, own.position + ahead, aim)) before = glowNear(s, {aim}, 60);
            command(GameEvent::FireGun);
            firedAt = f.t;
            stage = 1;
            return;
        }
        if (stage != 1) return;
        WeaponStation* gun = c->getSms()->storesList().station(StoresList::kGun);
        CEntity* round = gun ? gun->lastReleased() : nullptr;
        if (!round || !round->motion() || f.t - firedAt < 0.3) return;
        // At this moment every round in the air lies on the line from the newest one along the
        // rounds' speed over the aircraft's: the line of fire, sampled every 10 m.
        const Vec3 p = round->motion()->getPosition(SimTime(f.t));
        // A frame with the newest round near the eye: five rounds fly each second and the
        // frames between show the stream's far part only, a few pixels round the pipper.
        const float out = (p - playerEntity->motion()->getPosition(SimTime(f.t))).length();
        if (out < 15.0f || out > 70.0f) {
            if (f.t - firedAt > 6.0) {
                command(GameEvent::FireGunRelease);
                stage = 3;
                f.end();
            }
            return;
        }
        Vec3 d = round->motion()->getVelocity(SimTime(f.t)) - playerEntity->motion()->getVelocity(SimTime(f.t));
        if (!(d.length() > 1.0f)) return;
        d = d.normalized();
        std::vector<Point> line;
        for (float s = 0.0f; s <= 1500.0f; s += 10.0f) {
            Point q;
            if (onMainView(f, p + d * s, q)) line.push_back(q);
        }
        Shot shot;
        if (line.empty() || !shot.read(f.screenshot())) return;
        const int n = glowNear(shot, line, 5);
        if (n > best) best = n, bestShot = f.bridge.lastScreenshot();
        if (++shots >= 3) {
            command(GameEvent::FireGunRelease);
            stage = 2;
            f.end();
        }
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_GE(stage, 2) << "the gun was not fired from the cockpit view";
    ASSERT_GE(shots, 1) << "no frame showed a round within 70 m of the eye";
    std::printf("tracer pixels along the line of fire: %d (best of %d pictures, %s); before the trigger %d\n", best,
                shots, bestShot.c_str(), before);
    EXPECT_LE(before, 3) << "the picture glowed round the pipper before the gun fired";
    EXPECT_GE(best, 25) << "no tracer streaks along the line of fire: " << bestShot;
    endRun(root);
}

// A Fulcrum put 1.5 km ahead on the player's heading, slower than him, the radar locked on it:
// one AIM-9 kills it. The burst glows where the missile ended, the Fulcrum is destroyed and
// the kill is the player's.
TEST(GunneryFlight, AHeatMissileKillsAFulcrumAheadWithABurstOnTheScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Gulf1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0, burstGlow = 0, glowBefore = -1, shotsAfter = 0;
    double placedAt = 0.0, firedAt = -1.0, killedAt = -1.0;
    EntityId missileId;
    Vec3 lastMissile;
    std::string burstShot, state;
    const int code = runStagedFlight(app, 240000, [&](const FlightPass& f) {
        GameplayOptions::instance().setInvulnerable(true);
        MCockpit* c = playerEntity ? playerEntity->cockpit() : nullptr;
        CEntity* fulcrum = EntityRegistry::findByName("Fulcrum1");
        if (!c || !fulcrum || !fulcrum->motion() || !theCLTgenAPI || f.sim.framesDrawn() < 30 || f.t < 3.0) return;
        const Pose own = playerEntity->motion()->getLocation(SimTime(f.t));
        if (stage == 0) {
            Vec3 heading = playerEntity->motion()->getVelocity(SimTime(f.t));
            heading.z = 0.0f;
            heading = heading.normalized();
            const float yaw = std::atan2(heading.x, heading.y);
            Pose p(own.position + heading * 1500.0f, EulerAngles(0.0f, 0.0f, yaw));
            fulcrum->motion()->currentMotion()->startModelMotion(SimTime(f.t), p, heading * 150.0f);
            placedAt = f.t;
            stage = 1;
            return;
        }
        if (stage == 1) {
            // The radar's contacts are refreshed by its own scans: lock once it holds the Fulcrum.
            if (!c->radar().hasLock() || c->radar().getLockedTarget() != fulcrum)
                c->radar().lockContact(fulcrum->descriptor()->id.packed());
            if (c->radar().getLockedTarget() == fulcrum && f.t - placedAt > 1.0) {
                Point at;
                Shot s;
                if (onMainView(f, fulcrum->motion()->getPosition(SimTime(f.t)), at) && s.read(f.screenshot()))
                    glowBefore = glowNear(s, {at}, 40);
                command(GameEvent::FireSelectedWeapon);
                command(GameEvent::FireSelectedWeaponRelease);
                firedAt = f.t;
                stage = 2;
            } else if (f.t - placedAt > 20.0) {
                state = "the radar never locked the Fulcrum";
                f.end();
            }
            return;
        }
        if (stage == 2 || stage == 3) {
            if (missileId.isNull())
                for (const auto& m : c->targetTracker()->missileList()) {
                    CEntity* e = EntityRegistry::findById(m.missile);
                    MWeapon* w = e ? e->asWeapon() : nullptr;
                    if (w && w->launcher() == playerEntity) missileId = m.missile;
                }
            if (CEntity* m = EntityRegistry::findById(missileId); m && m->motion())
                lastMissile = m->motion()->getPosition(SimTime(f.t));
            if (stage == 2 && fulcrum->status() && !fulcrum->status()->isAliveAndControlled()) {
                killedAt = f.t;
                stage = 3;
            }
            if (stage == 3) {
                // The burst over its first frames, where the missile ended or the wreck falls.
                std::vector<Point> near;
                Point q;
                if (onMainView(f, lastMissile, q)) near.push_back(q);
                if (onMainView(f, fulcrum->motion()->getPosition(SimTime(f.t)), q)) near.push_back(q);
                Shot s;
                if (!near.empty() && s.read(f.screenshot())) {
                    const int n = glowNear(s, near, 40);
                    if (n > burstGlow) burstGlow = n, burstShot = f.bridge.lastScreenshot();
                }
                if (++shotsAfter >= 8) {
                    stage = 4;
                    f.end();
                }
            } else if (f.t - firedAt > 30.0) {
                state = "the missile did not kill the Fulcrum within 30 s";
                f.end();
            }
        }
    });
    const int kills = playerEntity && playerEntity->status() ? playerEntity->status()->kills() : -1;
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 4) << state << " (stage " << stage << ", fired at " << firedAt << ")";
    std::printf("fired %.1f s after placing, killed %.1f s after firing; burst pixels %d (%s), before %d\n",
                firedAt - placedAt, killedAt - firedAt, burstGlow, burstShot.c_str(), glowBefore);
    EXPECT_EQ(kills, 1);
    EXPECT_LE(glowBefore, 3);
    EXPECT_GE(burstGlow, 40) << "no burst on the screen: " << burstShot;
    endRun(root);
}
