// The guided-weapon designation: who may be listed, the sight limits, cycling through the list,
// a selection kept over a refresh, and the laser's own designation in mode 0.
#include <gtest/gtest.h>

#include <cmath>

#include "MCockpit/DesignationObject.h"
#include "MCockpit/LaserDesignation.h"
#include "MCockpit/TvDesignation.h"
#include "RadarWorld.h"
#include "SimUnit/GameEvent.h"

namespace {
constexpr float kDegree = 0.017453292f;
}

TEST(Designation, RangeLimitOfTheList) {
    RadarWorld w;
    DesignationObject& tv = w.own->cp().tvDesignation();
    const struct {
        float north;
        bool eligible;
    } cases[] = {{22248.0f, true}, {22249.0f, false}, {5000.0f, true}};
    for (const auto& c : cases) {
        CockpitAircraft* t = w.enemy(c.north);
        w.s.frame(10);
        Vec3 point;
        EXPECT_EQ(tv.eligible(t, DesignationEntry::Candidate, point), c.eligible) << c.north;
        // The aircraft itself is listed only as a designating aircraft.
        EXPECT_FALSE(tv.eligible(w.own, DesignationEntry::Candidate, point));
    }
    // Behind the ridge the terrain hides it.
    CockpitAircraft* hidden = w.enemy(9000.0f);
    w.terrain.ridge = true;
    w.terrain.ridgeY = 116000 + 8000;
    w.s.frame(10);
    Vec3 point;
    EXPECT_FALSE(tv.eligible(hidden, DesignationEntry::Candidate, point));
}

TEST(Designation, SightLimits) {
    const Pose pose(Vec3(0, 0, 1000), EulerAngles());
    const float d = 5000.0f;
    auto at = [&](float elevationDeg, float bearingDeg) {
        const float e = elevationDeg * kDegree, b = bearingDeg * kDegree;
        return Vec3(d * std::cos(e) * std::sin(b), d * std::cos(e) * std::cos(b), 1000.0f + d * std::sin(e));
    };
    const struct {
        float elevation, bearing;
        bool pass;
    } cases[] = {{-70.0f, 0.0f, false}, {-70.0f, 90.0f, false}, {70.0f, 0.0f, true}, {0.0f, 66.0f, false},
                 {0.0f, -66.0f, false}, {0.0f, 64.0f, true}, {-60.0f, 10.0f, true}};
    for (const auto& c : cases)
        EXPECT_EQ(DesignationObject::withinSightLimits(pose, at(c.elevation, c.bearing)), c.pass)
            << c.elevation << " " << c.bearing;
}

TEST(Designation, NextTargetWrapsAndASelectionSurvivesARefresh) {
    RadarWorld w;
    DesignationObject& tv = w.own->cp().tvDesignation();
    CockpitAircraft* only = w.enemy(4000.0f);
    w.s.frame(10);
    ASSERT_TRUE(tv.refreshTargetList(true));
    EXPECT_TRUE(tv.nextTarget());  // the first listed entry
    EXPECT_EQ(tv.selection()->resolve(), only);
    EXPECT_FALSE(tv.nextTarget());  // the only one: nothing changes

    w.enemy(5000.0f, 3000.0f, 0, 500.0f);
    w.enemy(6000.0f, 3000.0f, 0, -500.0f);
    w.s.frame(10);
    ASSERT_TRUE(tv.refreshTargetList(true));
    ASSERT_EQ(tv.poolA().count(), 3);
    // The kind-1 selection is found again in the new list.
    ASSERT_NE(tv.selection(), nullptr);
    EXPECT_EQ(tv.selection()->resolve(), only);
    EXPECT_EQ(tv.selection()->kind, DesignationEntry::Candidate);
    std::vector<CEntity*> seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(tv.nextTarget());
        seen.push_back(tv.selection()->resolve());
    }
    EXPECT_EQ(seen.back(), only);  // wrapped round to where it began
    EXPECT_NE(seen[0], seen[1]);
    // The display lists them.
    EXPECT_EQ(w.s.display.pages().targetCount, 3);
}

TEST(Designation, LaserModeZeroSelectsItsOwnDesignation) {
    RadarWorld w;
    LaserDesignation& laser = w.own->cp().laserDesignation();
    CockpitAircraft* target = w.enemy(5000.0f, 0.0f);
    w.s.frame(10);
    EXPECT_FALSE(laser.setLaserMode(3));
    EXPECT_EQ(laser.laserMode(), 1);
    // A designation made once stays the cockpit's designated point.
    ASSERT_TRUE(laser.designateEntity(target));
    ASSERT_TRUE(laser.clearDesignation());
    EXPECT_EQ(laser.selection(), nullptr);
    CockpitSession::command(w.own, GameEvent::CockpitCommand37);  // laser on
    EXPECT_TRUE(w.own->cp().laserOn());
    ASSERT_TRUE(laser.setLaserMode(0));
    laser.refreshTargetList(true);
    ASSERT_NE(laser.selection(), nullptr);
    EXPECT_EQ(laser.selection()->kind, DesignationEntry::Designator);
    EXPECT_EQ(laser.selection()->resolve(), w.own);
    EXPECT_TRUE(laser.designationHeld());
}

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/TVCamera.h"

namespace {

TEST(Designation, ThePodsCameraRunsInTheSensorSlotAndLooksAtTheDesignation) {
    RadarWorld w;  // type 100 carries a built-in targeting pod
    CockpitAircraft* target = w.enemy(5000.0f, 0.0f);
    CockpitSession::command(w.own, GameEvent::MissionStart);
    ASSERT_NE(theCameraManager, nullptr);
    EXPECT_EQ(theCameraManager->getCameraType(1), 10);
    EXPECT_NE(theCameraManager->getCameraType(0), 10);
    w.s.frame(10);
    w.own->cp().update();
    EXPECT_EQ(w.s.display.hud().sensorPicture, 1);
    // The laser page's designation slaves the camera to the target's place.
    w.own->cp().assignCameraTarget(w.own, nullptr, nullptr, true);
    const Vec3 at = target->motion->getPosition(SimTime(w.s.now()));
    w.own->cp().assignCameraTarget(nullptr, &at, target, true);
    CameraMode& tv = *theCameraManager->mode(10);
    ASSERT_TRUE(tv.update(w.s.now()));
    const auto& state = *static_cast<const TVState*>(tv.targetState());
    EXPECT_EQ(state.designatedValid, 1);
    EXPECT_NEAR((state.designatedLocation.position - at).length(), 0.0f, 0.01f);
    EXPECT_NEAR((w.own->cp().cameraTarget() - at).length(), 0.0f, 0.01f);
    // Without a designation object nothing is pointed unless forced.
    const Vec3 elsewhere = at + Vec3(1000, 0, 0);
    w.own->cp().assignCameraTarget(nullptr, &elsewhere, nullptr, false);
    ASSERT_EQ(w.own->cp().activeDesignation(), nullptr);
    EXPECT_NEAR((w.own->cp().cameraTarget() - at).length(), 0.0f, 0.01f);
}

}  // namespace

// The laser page put on a display by either display key makes the laser designation the
// active one, and the next-target key then steps through what it lists, the pod's camera
// following the object designated.
TEST(Designation, TheLaserPageOnADisplayStepsThroughItsListByTheNextTargetKey) {
    const struct {
        const char* how;
        int id;
        int page, display;
    } cases[] = {{"page to the free display", GameEvent::DisplayMfd, 6, 0},
                 {"page on a chosen display", GameEvent::CockpitCommand96, 6, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        RadarWorld w;  // type 100 carries a built-in targeting pod
        CockpitAircraft* near = w.enemy(4000.0f, 0.0f);
        CockpitAircraft* far = w.enemy(6000.0f, 0.0f, 0, 400.0f);
        CockpitSession::command(w.own, GameEvent::MissionStart);
        CockpitSession::command(w.own, GameEvent::NavMasterMode, 0);
        MCockpit& cp = w.own->cp();
        ASSERT_EQ(cp.guidanceIndex(), 0);
        CockpitSession::command(w.own, c.id, c.page, c.display);
        ASSERT_TRUE(cp.isPageShown(6));
        EXPECT_EQ(cp.guidanceIndex(), 2);
        ASSERT_EQ(cp.activeDesignation(), &cp.laserDesignation());
        w.s.frame(10);
        ASSERT_TRUE(cp.laserDesignation().refreshTargetList(true));
        ASSERT_EQ(cp.laserDesignation().poolA().count(), 2);
        std::vector<CEntity*> seen;
        for (int i = 0; i < 3; ++i) {
            CockpitSession::command(w.own, GameEvent::NextHarmTarget);
            const DesignationEntry* e = cp.laserDesignation().selection();
            ASSERT_NE(e, nullptr) << i;
            seen.push_back(e->resolve());
            EXPECT_EQ(theCameraManager->getTVCamera().trackedObject(), seen.back()) << i;
        }
        EXPECT_NE(seen[0], seen[1]);
        EXPECT_EQ(seen[2], seen[0]);  // round again
        EXPECT_TRUE((seen[0] == near && seen[1] == far) || (seen[0] == far && seen[1] == near));
    }
}
