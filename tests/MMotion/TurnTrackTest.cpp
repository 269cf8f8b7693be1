// The turn track as the helicopter motions read it: straight and speed-changing tracks, the
// leg before the start, the turn rate and radius, and the plan from a pose.
#include <gtest/gtest.h>

#include <cmath>

#include "MMotion/FlightMotionState.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

TEST(TurnTrack, StraightTracksAndSpeedChanges) {
    struct Case {
        float heading;
        Vec3 at10, velocity;
    } cases[] = {
        {0.0f, Vec3(0, 500, 100), Vec3(0, 50, 0)},
        {kHalfPi, Vec3(500, 0, 100), Vec3(50, 0, 0)},
    };
    for (const Case& c : cases) {
        FlightMotionState t;
        t.planFromPose(SimTime(0.0), Pose(Vec3(0, 0, 100), EulerAngles(Angle(0), Angle(0), Angle(c.heading))), 0, 0,
                       50, 0, 50, 0, 0.5f);
        const Vec3 p = t.positionAt(SimTime(10.0)), v = t.velocityAt(SimTime(10.0));
        EXPECT_NEAR(p.x, c.at10.x, 1e-3f) << c.heading;
        EXPECT_NEAR(p.y, c.at10.y, 1e-3f) << c.heading;
        EXPECT_EQ(p.z, 100.0f);
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4f) << c.heading;
        EXPECT_NEAR(v.y, c.velocity.y, 1e-4f) << c.heading;
        EXPECT_EQ(t.turnRateAt(SimTime(3.0)), 0.0f);
        EXPECT_EQ(t.turnRadiusAt(SimTime(3.0)), 0.0f);
    }
    FlightMotionState s;
    s.plan(SimTime(100.0), Vec3(), 0.0f, 0, 0, 10, 0, 30, 2, 0.5f);
    EXPECT_FLOAT_EQ(s.speedAt(SimTime(105.0)), 20.0f);
    EXPECT_FLOAT_EQ(s.speedAt(SimTime(112.0)), 30.0f);
    EXPECT_FLOAT_EQ(s.distanceAt(SimTime(110.0)), 200.0f);
    EXPECT_FLOAT_EQ(s.distanceAt(SimTime(112.0)), 260.0f);

    // Pose form: position and heading written, pitch and roll left alone.
    Pose pose(Vec3(), EulerAngles(Angle(0.1f), Angle(0.2f), Angle(0)));
    s.poseAt(SimTime(110.0), pose);
    EXPECT_FLOAT_EQ(pose.position.y, 200.0f);
    EXPECT_FLOAT_EQ(pose.angles.pitch.value(), 0.1f);
    EXPECT_FLOAT_EQ(pose.angles.roll.value(), 0.2f);
}

TEST(TurnTrack, LegsRatesAndRadiiOfATurn) {
    FlightMotionState t;
    // From straight into a 500 m right turn over 4 s at 50 m/s.
    t.plan(SimTime(10.0), Vec3(0, 0, 50), 0.0f, 0.0f, 500.0f, 50, 0, 50, 0, 4.0f);
    double dt = 0.0;
    EXPECT_EQ(t.legAt(SimTime(8.0), dt), 0);
    EXPECT_DOUBLE_EQ(dt, -2.0);
    EXPECT_EQ(t.legAt(SimTime(20.0), dt), 4);
    EXPECT_DOUBLE_EQ(dt, 6.0);
    // The rate grows linearly from v / 1500 (a straight start turns at the straight radius)
    // to v / R, and stays there.
    EXPECT_NEAR(t.turnRateAt(SimTime(12.0)), (50.0f / 1500.0f + 0.1f) / 2.0f, 1e-4f);
    EXPECT_NEAR(t.turnRateAt(SimTime(30.0)), 0.1f, 1e-5f);
    EXPECT_NEAR(t.turnRadiusAt(SimTime(30.0)), 500.0f, 0.1f);
    // A turn at 0.0025 rad/s has a rate but counts as no radius.
    FlightMotionState wide;
    wide.plan(SimTime(0.0), Vec3(), 0.0f, 20000.0f, 20000.0f, 50, 0, 50, 0, 0.7f);
    EXPECT_NEAR(wide.turnRateAt(SimTime(30.0)), 0.0025f, 1e-6f);
    EXPECT_EQ(wide.turnRadiusAt(SimTime(30.0)), 0.0f);
    // After the manoeuvre the heading comes from the legs; both readings agree there.
    EXPECT_NEAR(t.headingAt(SimTime(30.0)), t.headingOnLegs(SimTime(30.0)), 1e-5f);
    // Headings are reduced keeping their sign.
    FlightMotionState left;
    left.plan(SimTime(0.0), Vec3(), 0.0f, -100.0f, -100.0f, 50, 0, 50, 0, 0.7f);
    EXPECT_LT(left.headingAt(SimTime(10.0)), 0.0f);
    EXPECT_GT(left.headingAt(SimTime(10.0)), -6.2831855f);
}

}  // namespace
