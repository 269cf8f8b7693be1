/*
 * Checks the TV, cockpit, refuelling, snap-in HUD and padlock cameras against worked numbers. Most
 * tests fill a state record by hand, pass it to a controller's update together with a time, and
 * read the placement or the controller's own values back. Time is an argument, so a test can step
 * it freely or hold it still. The peep and snap-in tests go through the session's camera manager
 * instead, because they check effects outside the camera: the cockpit mode and the queued events.
 * Where a session is used it is built before the camera, and it can carry settings as ini text.
 */
#include "CameraTestSupport.h"

#include <cmath>

#include "camera/CameraModes.h"
#include "camera/CockpitCamera.h"
#include "camera/PadlockCockpitCamera.h"
#include "camera/RefuelCamera.h"
#include "camera/SnapInHudCamera.h"
#include "camera/TVCamera.h"

namespace {

// The carrier is level with yaw zero, 1000 m up. Elevation and azimuth in the tests can therefore
// be compared directly, with no attitude to take off first.
TVState carrierAtOrigin() {
    TVState s;
    s.carrierLocation = Pose(Vec3(0, 0, 1000), EulerAngles());
    s.carrierAttitude = s.carrierLocation.angles;
    return s;
}

TEST(TVCamera, SlewStepsBeyondTheDeadZoneOnly) {
    CameraSession s;
    TVCamera tv;
    const TVState state = carrierAtOrigin();
    Placement p;
    tv.update(0, &state, p, 1.0);  // the restart: zoom level 1
    // A deflection of 20 is still inside the dead zone and 21 is outside. One update at zoom level
    // 1 moves a third of a degree; at level 4 it moves 1/24, which is a third halved three times.
    struct Case {
        int zoom, vertical, horizontal;
        float elevation, azimuth;
    } cases[] = {
        {1, 20, -20, 0, 0},
        {1, 21, 0, 1.0f / 3.0f, 0},
        {1, 0, -21, 0, -1.0f / 3.0f},
        {4, -90, 0, -1.0f / 24.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.vertical << " " << c.horizontal);
        while (tv.zoomLevel() < c.zoom) tv.zoomIn();
        while (tv.zoomLevel() > c.zoom) tv.zoomOut();
        // Slewing adds to the offsets, so they are cleared for each row; the expected values are
        // one step from zero.
        tv.setOffsets(0, 0);
        tv.setSlew(nullptr, c.vertical, c.horizontal);
        tv.update(0, &state, p, 2.0);
        EXPECT_NEAR(tv.elevationOffset(), c.elevation, 1e-6);
        EXPECT_NEAR(tv.azimuthOffset(), c.azimuth, 1e-6);
    }
    EXPECT_FLOAT_EQ(TVCamera::slewStep(4, 1.5f), 1.0f / 24.0f);
}

TEST(TVCamera, WideGimbalsSeeBelowTheNose) {
    CameraSession s;
    TVCamera tv;
    const Pose carrier(Vec3(0, 0, 1000), EulerAngles());
    // 50 degrees below the nose, straight ahead.
    const float d = 50.0f * 0.017453292f;
    const Vec3 point(0, 1000 * std::cos(d), 1000 - 1000 * std::sin(d));
    EXPECT_FALSE(tv.isInGimbals(carrier, point));
    // The call returns the setting that was in force before it: false, false again, and then true
    // when the wide gimbals are switched off.
    EXPECT_FALSE(tv.setWideGimbals(false));
    EXPECT_EQ(tv.lowerGimbal(), -45);
    EXPECT_FALSE(tv.setWideGimbals(true));
    EXPECT_EQ(tv.lowerGimbal(), -150);
    EXPECT_TRUE(tv.isInGimbals(carrier, point));
    tv.setOffsets(-30, 0);
    // Looking 30 degrees down widens the yaw limit from 60 by 1.333 degrees per degree, to about
    // 100.
    EXPECT_FLOAT_EQ(tv.yawLimit(), 60.0f + 1.333f * 30.0f);
    EXPECT_TRUE(tv.setWideGimbals(false));
    EXPECT_EQ(tv.yawGimbal(), 30);
}

TEST(TVCamera, AimWithoutPointLockIsLookedAtOnce) {
    CameraSession s;
    TVCamera tv;
    TVState state = carrierAtOrigin();
    state.weaponInFlight = 1;
    state.designatedValid = 1;
    // The point is 1000 m ahead and about 176 m lower, which is 10 degrees down. A single update
    // must reach it without a gradual slew, and without tracking being switched on.
    state.designatedLocation.position = Vec3(0, 1000, 1000 - 1000 * std::tan(10.0f * 0.017453292f));
    Placement p;
    tv.update(0, &state, p, 1.0);
    EXPECT_NEAR(p.pitch, -10.0f, 1e-3);
    EXPECT_NEAR(tv.elevationOffset(), -10.0f, 1e-3);
    EXPECT_FALSE(tv.tracking());
}

// Yaw is zero and the location has y = 20, so a movement of the eye along the aircraft's nose
// shows as p.y minus 20.
CockpitState cockpitState(int typeCode, bool cockpit3D) {
    CockpitState s;
    s.location = Pose(Vec3(10, 20, 500), EulerAngles());
    s.velocity = Vec3(0, 200, 0);
    s.typeCode = typeCode;
    s.cockpitViewActive = cockpit3D ? 1 : 0;
    return s;
}

TEST(CockpitCamera, LowerPitchLimitFollowsTheYaw) {
    CameraSession s;
    CockpitCamera cam;
    cam.selectAircraft(100);
    EXPECT_FLOAT_EQ(cam.lowerPitchLimit(0), 20.0f);
    // The limit is still 20 at 72.5, half of 145, and has dropped to 10 at 145.
    EXPECT_FLOAT_EQ(cam.lowerPitchLimit(72.5f), 20.0f);
    EXPECT_FLOAT_EQ(cam.lowerPitchLimit(145.0f), 10.0f);
}

TEST(CockpitCamera, JoltLastsItsTimeAndPeaksHalfway) {
    CameraSession s;
    CockpitCamera cam;
    const CockpitState st = cockpitState(100, true);
    Placement p;
    cam.restart();
    // This update takes up the restart before the jolt begins, so the later readings show the jolt
    // alone.
    cam.update(0, &st, p, 10.0);
    cam.startJolt(10.0);
    // The jolt lasts 1.5 s here. At 0.75 s it peaks at 0.04 m, at 1.2 s it is on its way back, and
    // at exactly 1.5 s it is over.
    cam.update(0, &st, p, 10.75);
    EXPECT_NEAR(p.y - 20.0f, 0.04f, 1e-4);
    cam.update(0, &st, p, 11.2);
    EXPECT_GT(p.y - 20.0f, 0.0f);
    EXPECT_LT(p.y - 20.0f, 0.04f);
    cam.update(0, &st, p, 11.5);
    EXPECT_FALSE(cam.shakeActive());
    EXPECT_FLOAT_EQ(p.y, 20.0f);
}

TEST(CockpitCamera, JoltOfNoDurationEndsAtOnce) {
    // A duration of zero would turn the elapsed share into 0/0, which is not a number and would
    // spread into the eye position. The finite check below guards against that.
    CameraSession s("[DualView]\nzoomInTime=0\n");
    CockpitCamera cam;
    const CockpitState st = cockpitState(100, true);
    Placement p;
    cam.restart();
    cam.update(0, &st, p, 1.0);
    cam.startJolt(1.0);
    cam.update(0, &st, p, 1.0);
    EXPECT_FALSE(cam.shakeActive());
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(CockpitCamera, AircraftRecordsAndScrollTilt) {
    CameraSession s(
        "[F16]\nsideAngleLimit=120\nheadUpwards=50\n[F117]\ntiltAngleScroll2D=50\n[F15]\ntiltAngleScroll2D=50\n");
    CockpitCamera cam;
    // A type without a record gets the side limit of 120 given under F16, but not its headUpwards,
    // which stays 0. Type 100 does get that one, read in hundredths: 50 becomes 0.5.
    cam.selectAircraft(999);
    EXPECT_FLOAT_EQ(cam.sideLimit(), 120.0f);
    EXPECT_FLOAT_EQ(cam.headUpwards(), 0.0f);
    cam.selectAircraft(100);
    EXPECT_FLOAT_EQ(cam.headUpwards(), 0.5f);
    cam.setScrollMode(true, 0.0);
    // Both tilt records hold 50, which comes out as 5 degrees, and the aircraft type decides the
    // sign.
    cam.selectCrossTilt(215);
    EXPECT_FLOAT_EQ(cam.crossTilt(), 5.0f);
    cam.selectCrossTilt(110);
    EXPECT_FLOAT_EQ(cam.crossTilt(), -5.0f);
}

TEST(CockpitCamera, PeepRightFromTheTwoDimensionalCockpit) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1, true, true);
    playerEntity = a;
    a->cockpit()->setCockpitViewActive(0);
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(6, a, 1.0, 0, 0, false), CameraManager::Switched);
    c.setLookDirection(15, false);
    // Eight updates from 1.1 to 1.45 s give the head time to turn. Look direction 15 must end 80
    // degrees to the right and bring up the 3D cockpit by itself.
    for (int i = 0; i < 8; ++i) c.update(1.1 + 0.05 * i);
    EXPECT_EQ(a->cockpit()->cockpitViewActive(), 1);
    Pose eye;
    c.getCameraPlacement(eye, 0);
    EXPECT_NEAR(eye.angles.yaw.value(), 80.0f * 0.017453292f, 1e-3);
}

TEST(RefuelCamera, TourOfFourViewpointsLastsSixteenSeconds) {
    CameraSession s;
    RefuelCamera cam;
    RefuelState st;
    st.positionA = Vec3(0, 0, 3000);
    Placement p;
    cam.restart();
    std::vector<double> changes;
    int index = 0;
    for (int i = 0; i <= 170; ++i) {
        // Dividing the counter gives exactly 4.0 at i = 40. Adding 0.1 repeatedly would drift, and
        // the exact comparison of the change times below would fail.
        const double t = i / 10.0;
        cam.update(0, &st, p, t);
        if (cam.viewpointIndex() != index) changes.push_back(t), index = cam.viewpointIndex();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.pitch));
    }
    EXPECT_EQ(changes, (std::vector<double>{4.0, 8.0, 12.0, 16.0}));
    // The fourth change wraps round to the first viewpoint.
    EXPECT_EQ(index, 0);
}

TEST(SnapInHudCamera, LookingLeftSchedulesOneHandOver) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(11, a, 1.0, 0, 0, false), CameraManager::Switched);
    // The count is taken after the switch, so events already queued by then do not matter.
    const size_t before = s.handler->pendingCount();
    c.setLookDirection(3, false);
    c.update(1.1);
    // The look direction is still held in this second update, yet no second event may be queued;
    // eventSent is what remembers the first.
    c.update(1.2);
    EXPECT_EQ(s.handler->pendingCount(), before + 1);
    EXPECT_EQ(SnapInHudCamera::hatCode(3), 19);
    EXPECT_TRUE(static_cast<SnapInHudCamera*>(c.controller(11))->eventSent());
    // A new switch into the view may hand over again.
    c.setLookDirection(0, false);
    c.switchCamera(11, a, 2.0, 0, 0, false);
    EXPECT_FALSE(static_cast<SnapInHudCamera*>(c.controller(11))->eventSent());
}

TEST(PadlockCockpitCamera, HeadHoldsAtTheLimitUntilTheTargetIsCloseToTheOther) {
    CameraSession s;
    PadlockCockpitCamera cam(nullptr);
    PadlockState st;
    st.locationA = Pose(Vec3(0, 0, 1000), EulerAngles());
    st.attitudeA = st.locationA.angles;
    // Places the target on a circle of 1000 m at the observer's own height, so only the azimuth
    // changes.
    auto at = [&](float azimuth) {
        const float r = azimuth * 0.017453292f;
        st.locationB.position = Vec3(1000 * std::sin(r), 1000 * std::cos(r), 1000);
    };
    Placement p;
    cam.restart();
    at(150);
    // A target at 150 lies beyond the limit, so the head stops at 145. The repeated updates fill
    // the sample average and let the head arrive.
    for (int i = 0; i < 30; ++i) cam.update(0, &st, p, i);
    EXPECT_FLOAT_EQ(cam.headAzimuth(), 145.0f);
    // Through the tail: the samples average, so each azimuth is held a few updates.
    for (float az : {160.0f, 170.0f, 180.0f, -170.0f, -160.0f}) {
        at(az);
        for (int i = 0; i < 3; ++i) cam.update(0, &st, p, 0);
        EXPECT_FLOAT_EQ(cam.headAzimuth(), 145.0f) << az;
    }
    at(-155);
    for (int i = 0; i < 3; ++i) cam.update(0, &st, p, 0);
    const float first = cam.headAzimuth();
    EXPECT_LT(first, 145.0f);
    // The time stays at 0 and the head still turns 8 degrees, so its speed counts updates and not
    // seconds. From 145 to -145 is 290 degrees, or 37 updates, which the 60 below cover.
    cam.update(0, &st, p, 0);
    EXPECT_FLOAT_EQ(first - cam.headAzimuth(), 8.0f);
    for (int i = 0; i < 60; ++i) cam.update(0, &st, p, 0);
    EXPECT_FLOAT_EQ(cam.headAzimuth(), -145.0f);
}

TEST(PadlockCockpitCamera, AtTheLimitSwingsOnlyWithinTenDegrees) {
    struct Case {
        // A head resting at one limit crosses over only when the target is within 10 degrees of
        // the other. From 145, a target at -160 is 15 away from -145 and the head holds; at -155
        // it is exactly 10 away and the head is released. From -145, 156 holds and 154 releases.
        // In the release the wanted angle is returned unclamped, while a head at 0 gets the plain
        // clamp to 145 or -145.
        float wanted, head, result;
    } cases[] = {
        {150, 0, 145}, {-150, 0, -145}, {-160, 145, 145}, {-155, 145, -155}, {156, -145, -145}, {154, -145, 154},
        {100, 145, 100},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PadlockCockpitCamera::limitAzimuth(c.wanted, c.head, 145), c.result) << c.wanted << " " << c.head;
}

}  // namespace
