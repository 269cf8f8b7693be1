// The player's weapons as he sees them, end to end on a real window: flying Gulf1 from the
// cockpit view the gun's rounds show as tracer streaks along the line of fire, and a heat or a
// radar missile fired at a Fulcrum put ahead of him kills it, with its burst on the screen and
// the kill credited to him; in Vietnam1 a bomb released on the bombing page's cue kills a
// truck of the convoy and the debriefing counts it.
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
#include "MCockpit/BombingPage.h"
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
#include "app/CVexaMsgBoxDlg.h"
#include "app/MessageBoxQueue.h"
#include "debrief/MissionDebrief.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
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

// A Fulcrum put ahead on the player's heading, slower than him, the radar locked on it: one
// missile kills it. The burst glows where the missile ended, the Fulcrum is destroyed and the
// kill is the player's. The heat missile from close behind, the radar missile from further out.
struct MissileShot {
    const char* name;
    int32_t weapon;      // subtype selected before the shot
    float ahead;         // metres
    const char* hudAfter;  // the head-up display's weapon line after the kill
};

class MissileFlight : public ::testing::TestWithParam<MissileShot> {};

INSTANTIATE_TEST_SUITE_P(Weapons, MissileFlight,
                         ::testing::Values(MissileShot{"Aim9", 570, 1500.0f, "1 AIM9M RDY"},
                                           MissileShot{"Aim120", 600, 6000.0f, "3 AIM120 RDY"}),
                         [](const ::testing::TestParamInfo<MissileShot>& i) { return std::string(i.param.name); });

TEST_P(MissileFlight, OneMissileKillsAFulcrumAheadWithABurstOnTheScreen) {
    const MissileShot shot = GetParam();
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Gulf1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0, burstGlow = 0, glowBefore = -1, shotsAfter = 0;
    double placedAt = 0.0, firedAt = -1.0, killedAt = -1.0;
    EntityId missileId;
    Vec3 lastMissile;
    std::string burstShot, state;
    // The player's own choice stays: the other missile of the kind on the other wing, whatever
    // the aircraft's brain would pick.
    std::vector<int32_t> selectedAfterShot;
    std::string hudWeaponLine;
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
            Pose p(own.position + heading * shot.ahead, EulerAngles(0.0f, 0.0f, yaw));
            fulcrum->motion()->currentMotion()->startModelMotion(SimTime(f.t), p, heading * 150.0f);
            placedAt = f.t;
            stage = 1;
            return;
        }
        if (stage == 1) {
            // The radar's contacts are refreshed by its own scans: lock once it holds the Fulcrum.
            if (!c->radar().hasLock() || c->radar().getLockedTarget() != fulcrum)
                c->radar().lockContact(fulcrum->descriptor()->id.packed());
            // The weapon asked for, stepped to as the air-to-air weapon key does.
            for (int i = 0; i < 4 && c->getSms()->selectedWeaponType() != shot.weapon; ++i)
                command(GameEvent::SelectAaWeapon);
            if (c->radar().getLockedTarget() == fulcrum && c->getSms()->selectedWeaponType() == shot.weapon &&
                f.t - placedAt > 1.0) {
                Point at;
                Shot s;
                if (onMainView(f, fulcrum->motion()->getPosition(SimTime(f.t)), at) && s.read(f.screenshot()))
                    glowBefore = glowNear(s, {at}, 40);
                command(GameEvent::FireSelectedWeapon);
                command(GameEvent::FireSelectedWeaponRelease);
                firedAt = f.t;
                stage = 2;
            } else if (f.t - placedAt > 20.0) {
                state = "the radar never locked the Fulcrum with the weapon selected";
                f.end();
            }
            return;
        }
        if (stage == 2 || stage == 3) {
            const int32_t now = c->getSms()->selectedWeaponType();
            if (selectedAfterShot.empty() || selectedAfterShot.back() != now) selectedAfterShot.push_back(now);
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
                    if (f.cockpit)
                        for (int i = 0; i < CRHud::kLines; ++i)
                            if (f.cockpit->hud().line(i).find(" RDY") != std::string::npos ||
                                f.cockpit->hud().line(i).find(" MAL") != std::string::npos)
                                hudWeaponLine = f.cockpit->hud().line(i);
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
    std::printf("%s: fired %.1f s after placing, killed %.1f s after firing; burst pixels %d (%s), before %d\n",
                shot.name, firedAt - placedAt, killedAt - firedAt, burstGlow, burstShot.c_str(), glowBefore);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(selectedAfterShot, std::vector<int32_t>{shot.weapon});
    EXPECT_EQ(hudWeaponLine, shot.hudAfter);
    EXPECT_LE(glowBefore, 3);
    EXPECT_GE(burstGlow, 40) << "no burst on the screen: " << burstShot;
    endRun(root);
}

// Vietnam1's F-16 put 4 km short of the convoy, 300 m above it and heading at it, a Mk 82
// selected: released when the bombing page's impact point meets the leading truck's place at
// the end of the fall, the bomb kills the truck, and the debriefing of the mission ended then
// counts it as the player's ground kill.
TEST(GunneryFlight, ABombReleasedOnTheImpactCueKillsATruck) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Vietnam1.pms"});
    std::vector<std::string> debrief;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) {
        if (text.rfind("Debrief: ", 0) == 0) debrief.push_back(text.substr(9));
    });
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return kAnswerYes; });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0, groundKills = -1;
    double placedAt = 0.0, releasedAt = -1.0, killedAt = -1.0, previousT = 0.0;
    float missBy = 1e9f;
    bool held = true;
    std::string state;
    const int code = runStagedFlight(app, 240000, [&](const FlightPass& f) {
        if (stage == 3) {
            if (theMessageBoxQueue().current()) theMessageBoxQueue().close(kAnswerYes);
            if (!debrief.empty() && debrief.back().rfind("score ", 0) == 0) {
                if (const MissionDebrief* d = theMissionLoader ? theMissionLoader->debriefManager() : nullptr)
                    groundKills = d->countGroundKills();
                stage = 4;
                f.end();
            }
            return;
        }
        GameplayOptions::instance().setInvulnerable(true);
        MCockpit* c = playerEntity ? playerEntity->cockpit() : nullptr;
        CEntity* truck = EntityRegistry::findByName("Truck1");
        if (!c || !truck || !truck->motion() || !theCLTgenAPI || f.sim.framesDrawn() < 30 || f.t < 3.0) return;
        const SimTime now(f.t);
        const Vec3 t = truck->motion()->getPosition(now);
        if (stage == 0) {
            const Vec3 own = playerEntity->motion()->getPosition(now);
            Vec3 toward = t - own;
            toward.z = 0.0f;
            toward = toward.normalized();
            Vec3 start = t - toward * 4000.0f;
            start.z = t.z + 300.0f;
            const float yaw = std::atan2(toward.x, toward.y);
            playerEntity->motion()->currentMotion()->startModelMotion(now, Pose(start, EulerAngles(0.0f, 0.0f, yaw)),
                                                                     toward * 200.0f);
            // The autopilot would turn the jet back onto the heading it held.
            for (int i = 0; i < 3 && c->autopilotMode() != 0; ++i) command(16);
            placedAt = f.t;
            stage = 1;
            return;
        }
        const double lastT = previousT;
        previousT = f.t;
        if (stage == 1) {
            for (int i = 0; i < 6 && c->getSms()->selectedWeaponType() != 500; ++i) command(GameEvent::SelectAgWeapon);
            const BombingPage* page = c->currentBombingPage();
            if (c->getSms()->selectedWeaponType() != 500 || !page || page->impactPoint().equals(Vec3())) {
                if (f.t - placedAt > 25.0) {
                    state = "no bombing page with an impact point";
                    f.end();
                }
                return;
            }
            // Where the truck will be when a bomb released now lands.
            const float fall = std::sqrt(2.0f * std::max(playerEntity->motion()->getPosition(now).z - t.z, 1.0f) / 9.81f);
            Vec3 lead = t + truck->motion()->getVelocity(now) * fall - page->impactPoint();
            lead.z = 0.0f;
            const Vec3 ahead = playerEntity->motion()->getVelocity(now);
            // The impact point comes within half a frame's travel of the truck: release. Frames
            // fall far apart on a loaded machine, and waiting for the point to pass let it pass
            // by as much as a whole frame's.
            const float speed = std::hypot(ahead.x, ahead.y);
            const float frame = float(std::clamp(f.t - lastT, 0.0, 0.5));
            if (speed > 0.0f && (lead.x * ahead.x + lead.y * ahead.y) / speed <= 0.5f * speed * frame) {
                missBy = lead.length();
                // Held as a key is: the release runs on the next event of its ripple.
                command(GameEvent::FireSelectedWeapon);
                releasedAt = f.t;
                stage = 2;
            } else if (f.t - placedAt > 40.0) {
                state = "the impact point never reached the truck";
                f.end();
            }
            return;
        }
        if (stage == 2 && held && f.t - releasedAt > 0.3) {
            command(GameEvent::FireSelectedWeaponRelease);
            held = false;
        }
        if (stage == 2 && truck->status() && !truck->status()->isAliveAndControlled()) {
            killedAt = f.t;
            // The mission ends as by the end-mission key; its unload writes the debriefing.
            plat::ui::post(f.main, CMainWindow::kCommandMessage, 140, 0);
            stage = 3;
        } else if (stage == 2 && f.t - releasedAt > 30.0) {
            state = "the bomb did not kill the truck within 30 s";
            f.end();
        }
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    MessageBoxQueue::setModalScript(nullptr);
    plat::log::setCapture({});
    std::string lines;
    for (const std::string& l : debrief) lines += l + "\n";
    ASSERT_EQ(stage, 4) << state << " (released " << releasedAt - placedAt << " s after placing, " << missBy
                        << " m from the lead)";
    std::printf("bomb released %.1f s after placing, %.0f m from the lead; truck killed %.1f s later\n",
                releasedAt - placedAt, missBy, killedAt - releasedAt);
    // The convoy drives close together: one bomb may take more than the truck aimed at.
    EXPECT_GE(groundKills, 1) << lines;
    EXPECT_NE(lines.find("Austin 1 destroyed enemy Truck 1 using Mk 82."), std::string::npos) << lines;
    endRun(root);
}
