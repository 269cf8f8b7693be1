// Terrain and geometry helpers of the motions.
#include <gtest/gtest.h>

#include <cmath>

#include "MMotion/MotionGeometry.h"
#include "MMotion/StaticMotion.h"
#include "MotionTestSupport.h"

namespace {

// Radians per degree; the angle types and helpers used here work in radians.
constexpr float kDeg = kmath::kPi / 180.0f;

// Columns are speed, acceleration, distance and expected time. From rest at 2, 100 is covered when
// t * t = 100, so in 10 s. A speed of -10 counts like 10, a body with neither speed nor
// acceleration gets 1e8 instead of a division by zero, and no distance takes no time.
TEST(MotionGeometry, TimeToCoverDistance) {
    struct Case {
        float v, a, d;
        double t;
    } cases[] = {{10, 0, 100, 10}, {0, 2, 100, 10}, {-10, 0, 100, 10}, {0, 0, 100, 1e8}, {5, -10, 100, 10}, {3, 1, 0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(timeToCoverDistance(c.v, c.a, c.d).seconds(), c.t, 1e-5) << c.v << " " << c.a;
}

// The two ends are treated differently: a point beyond the end is clamped to the end, while a
// point behind the start comes back unchanged, still 30 off the line. A segment that is nearly a
// point gives its start.
TEST(MotionGeometry, ProjectOntoSegment) {
    const Vec3 b(0, 0, 0), c(100, 0, 0);
    struct Case {
        Vec3 a, b, c, expected;
    } cases[] = {
        {Vec3(50, 0, 0), b, c, Vec3(50, 0, 0)},               // on the line
        {Vec3(50, 30, 0), b, Vec3(0.05f, 0, 0), b},           // segment of 0.05
        {Vec3(150, 30, 0), b, c, c},                          // beyond the end
        {Vec3(-20, 30, 0), b, c, Vec3(-20, 30, 0)},           // behind the start
        {Vec3(40, 30, 0), b, c, Vec3(40, 0, 0)},
    };
    for (const Case& k : cases) {
        Vec3 p = projectOntoSegment(k.a, k.b, k.c);
        EXPECT_NEAR(p.x, k.expected.x, 1e-3f);
        EXPECT_NEAR(p.y, k.expected.y, 1e-3f);
    }
}

TEST(MotionGeometry, AngleDifferenceTakesTheShortWay) {
    // The plain difference is -340 degrees; wrapped it is a turn of +20 from the first angle to
    // the second.
    EXPECT_NEAR(angleDifference(170 * kDeg, -170 * kDeg).value(), 20 * kDeg, 1e-5f);
    EXPECT_NEAR(angleDifference(-170 * kDeg, 170 * kDeg).value(), -20 * kDeg, 1e-5f);
}

TEST(MotionGeometry, AlignedAttitudeOnFlatGroundAndWithoutTerrain) {
    // The height is an output that is written only when there is terrain: it keeps 7 at first and
    // becomes 12 once the flat terrain exists.
    float h = 7.0f;
    EulerAngles a = terrainAlignedAttitude(Vec3(1, 2, 3), Angle(1.0f), h);
    EXPECT_FLOAT_EQ(a.pitch.value(), 0.0f);
    EXPECT_FLOAT_EQ(a.yaw.value(), 1.0f);
    EXPECT_FLOAT_EQ(h, 7.0f);
    EXPECT_FLOAT_EQ(terrainHeightUnder(Vec3()), 0.1f);
    PlaneTerrain flat(12.0f, Vec3(0, 0, 1));
    a = terrainAlignedAttitude(Vec3(1, 2, 3), Angle(1.0f), h);
    EXPECT_NEAR(a.pitch.value(), 0.0f, 1e-6f);
    EXPECT_NEAR(a.roll.value(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(a.yaw.value(), 1.0f);
    EXPECT_FLOAT_EQ(h, 12.0f);
    // Heading runs from positive y towards positive x, so 90 degrees points along x.
    EXPECT_NEAR(levelHeadingDirection(EulerAngles(Angle(0), Angle(0), Angle(90 * kDeg))).x, 1.0f, 1e-5f);
}

// The incoming height of 500 is discarded: z is the terrain's 30 plus the offset, as in 30 + 15 =
// 45. Category 2 appears twice because its offset matters: at 100 it keeps 0.3 * 0.2222222 of its
// pitch, at 0.05 it lies on the slope like a ground unit. Category 7 keeps its tilt.
TEST(MotionGeometry, PlacementOnTheTerrainByCategory) {
    PlaneTerrain slope(30.0f, Vec3(0, -std::sin(10 * kDeg), std::cos(10 * kDeg)));
    const EulerAngles tilted(Angle(0.3f), Angle(0.2f), Angle(0.0f));
    const Vec3 forward(0, 1, 0);
    struct Case {
        int category;
        float offset;
        float z, pitch, roll;
    } cases[] = {
        {4, 0.0f, 30.0f, 0.0f, 0.0f},                 // a boat sits on the water, level
        {3, 15.0f, 45.0f, -5 * kDeg, 0.2f},           // a helicopter 15 m up noses down 5 degrees
        {2, 100.0f, 130.0f, 0.3f * 0.2222222f, 0.2f},  // an aircraft aloft keeps a fraction of its pitch
        {1, 0.0f, 30.0f, -10 * kDeg, 0.0f},           // a ground unit follows the slope
        {2, 0.05f, 30.05f, -10 * kDeg, 0.0f},
        {7, 2.0f, 32.0f, 0.3f, 0.2f},
    };
    for (const Case& c : cases) {
        StaticMotion m(c.category, nullptr);
        Pose p = m.placeOnTerrain(Vec3(1, 2, 500), tilted, forward, c.offset);
        EXPECT_NEAR(p.position.z, c.z, 1e-4f) << c.category;
        EXPECT_NEAR(p.angles.pitch.value(), c.pitch, 1e-5f) << c.category;
        EXPECT_NEAR(p.angles.roll.value(), c.roll, 1e-5f) << c.category;
    }
    StaticMotion boat(4, nullptr);
    Pose p(Vec3(0, 0, 9), tilted);
    // Works on the pose in place, taking z from 9 to 30 and the roll from 0.2 to 0.
    boat.fitPoseToTerrain(p, 0.0f);
    EXPECT_FLOAT_EQ(p.position.z, 30.0f);
    EXPECT_FLOAT_EQ(p.angles.roll.value(), 0.0f);
}

}  // namespace
