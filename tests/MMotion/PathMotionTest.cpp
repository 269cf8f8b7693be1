// Paths and the path motion: legs and corners, the nearest point, the three speed laws, the
// arrival, the paths that cannot be followed and the recorded form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MMotion/Path.h"
#include "MMotion/PathMotion.h"
#include "MotionTestSupport.h"
#include "kernel/DataStream.h"

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The vertices are all in place before buildLegs runs, since the legs are derived from them. The
// caller owns the path while the motions get a raw pointer, so each test keeps it alive for as
// long as its motions are queried.
std::unique_ptr<Path> makePath(std::initializer_list<Vec3> points) {
    auto p = std::make_unique<Path>(int(points.size()));
    int i = 0;
    for (const Vec3& v : points) p->setVertex(i++, v);
    p->buildLegs();
    return p;
}

// Heading 0 looks along +y and grows towards +x, so the second leg of the corner path has a
// heading of 90 degrees.
Pose at(Vec3 p, float headingDegrees = 0.0f) {
    return Pose(p, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(headingDegrees * kDeg)));
}

// The path has two legs of 100 each, first along +y and then along +x, with vertex 1 at the bend.
// Distances up to 100 therefore lie on leg 0 and distances up to 200 on leg 1.
struct PathFixture : ::testing::Test {
    PlaneTerrain terrain{0.0f, Vec3(0.0f, 0.0f, 1.0f)};
    std::unique_ptr<Path> corner = makePath({Vec3(0, 0, 0), Vec3(0, 100, 0), Vec3(100, 100, 0)});
};

TEST_F(PathFixture, GroundVehicleRoundsTheCornerAndArrivesOnTime) {
    PathMotion m(1, nullptr);
    // The three numbers are the direction type, the velocity type and the end type. Velocity type
    // 2 takes the mean speed from length and duration, 200 / 20 = 10, and ignores the entity's own
    // velocity, which is zero here.
    m.setMotionParams(corner.get(), 1, 2, 2, Vec3(), 20.0);
    m.startModelMotion(SimTime(5.0), at(Vec3(0, 0, 0)), Vec3());
    EXPECT_FLOAT_EQ(m.distanceToEnd, 200.0f);
    EXPECT_FLOAT_EQ(m.startSpeed, 10.0f);
    // Ten seconds after the start at 5.0 the entity has covered 100 and stands exactly on vertex
    // 1, where the heading is the mean of the legs' 0 and 90 degrees.
    const Pose corner10 = m.location(SimTime(15.0));
    EXPECT_NEAR(corner10.position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(corner10.position.y, 100.0f, 1e-3f);
    EXPECT_NEAR(corner10.angles.yaw.value(), 45.0f * kDeg, 1e-4f);
    EXPECT_NEAR(m.distanceAt(19.99), 199.8f, 1e-3f);
    const Pose end = m.location(SimTime(25.0));
    EXPECT_FLOAT_EQ(end.position.x, 100.0f);
    EXPECT_FLOAT_EQ(end.position.y, 100.0f);
    // At the arrival time itself linVelocity is already zero, while absVelocity still gives the
    // path speed.
    EXPECT_EQ(m.linVelocity(SimTime(25.0)).length(), 0.0f);
    EXPECT_FLOAT_EQ(m.absVelocity(SimTime(25.0)), 10.0f);
    EXPECT_NEAR(m.linVelocity(SimTime(20.0)).x, 10.0f, 1e-4f);
    // With no path left to cover the answer is kSimTimeNever. Otherwise the result is a time span
    // and not a clock time: 50 at speed 10 gives 5, where a clock time would be 10.
    EXPECT_DOUBLE_EQ(m.timeToPass(SimTime(25.0), 5.0f).seconds(), kSimTimeNever);
    EXPECT_NEAR(m.timeToPass(SimTime(5.0), 50.0f).seconds(), 5.0, 1e-5);
    // The entity's own heading fades into the path's over 3 s.
    PathMotion turned(1, nullptr);
    turned.setMotionParams(corner.get(), 1, 2, 2, Vec3(), 20.0);
    turned.startModelMotion(SimTime(0.0), at(Vec3(0, 0, 0), 30.0f), Vec3());
    EXPECT_NEAR(turned.location(SimTime(1.5)).angles.yaw.value(), 15.0f * kDeg, 1e-4f);
    EXPECT_NEAR(turned.location(SimTime(3.0)).angles.yaw.value(), 0.0f, 1e-6f);
}

TEST_F(PathFixture, DirectionsEndPointsAndSpeedLaws) {
    // Direction type 3 against the leg runs back to vertex 0.
    PathMotion back(1, nullptr);
    // Velocity type 1 keeps the speed the entity brings along, here 5, so the huge duration does
    // not shape the run. Moving along -x opposes leg 1 and selects the backward direction: 50 to
    // the bend plus 100 down leg 0 is 150.
    back.setMotionParams(corner.get(), 3, 1, 2, Vec3(), 1e7);
    back.startModelMotion(SimTime(0.0), at(Vec3(50, 100, 0)), Vec3(-5, 0, 0));
    EXPECT_EQ(back.direction, Path::kBackward);
    EXPECT_FLOAT_EQ(back.distanceToEnd, 150.0f);
    EXPECT_NEAR(back.location(SimTime(20.0)).position.y, 50.0f, 1e-3f);  // 100 m back: past the corner
    EXPECT_NEAR(back.location(SimTime(20.0)).angles.yaw.value(), 180.0f * kDeg, 1e-4f);
    // Forty seconds at speed 5 would be 200, more than the 150 available, so the distance is held
    // at the end of the path.
    EXPECT_FLOAT_EQ(back.location(SimTime(40.0)).position.y, 0.0f);

    // End type 1: the point of the path nearest the end point.
    PathMotion toPoint(2, nullptr);
    // The point (60, 130) projects onto leg 1 at (60, 100). The end is stored as the leg's first
    // vertex plus an offset along that leg, hence vertex 1 and 60.
    toPoint.setMotionParams(corner.get(), 1, Vec3(60, 130, 0), 6.0);
    toPoint.startModelMotion(SimTime(0.0), at(Vec3(-5, 20, 0)), Vec3());
    EXPECT_EQ(toPoint.endVertex, 1);
    EXPECT_FLOAT_EQ(toPoint.endOffset, 60.0f);
    EXPECT_NEAR(toPoint.location(SimTime(6.0)).position.x, 60.0f, 1e-3f);

    // Velocity type 3 that would have to brake runs at the mean speed instead.
    PathMotion brake(1, nullptr);
    // Covering 200 in 10 s from speed 50 needs 2 * (200 - 50 * 10) / 100 = -6. That is negative,
    // so the acceleration becomes 0 and the speed the mean of 20. From speed 10 the same formula
    // gives +2, which is used as it is.
    brake.setMotionParams(corner.get(), 1, 3, 2, Vec3(), 10.0);
    brake.startModelMotion(SimTime(0.0), at(Vec3()), Vec3(0, 50, 0));
    EXPECT_EQ(brake.acceleration, 0.0f);
    EXPECT_FLOAT_EQ(brake.startSpeed, 20.0f);
    PathMotion speedUp(1, nullptr);
    speedUp.setMotionParams(corner.get(), 1, 3, 2, Vec3(), 10.0);
    speedUp.startModelMotion(SimTime(0.0), at(Vec3()), Vec3(0, 10, 0));
    EXPECT_FLOAT_EQ(speedUp.acceleration, 2.0f);
    EXPECT_NEAR(speedUp.linAcceleration(SimTime(1.0)).y, 2.0f, 1e-6f);

    // Durations that are not positive arrive after 1 s.
    for (int law : {2, 3}) {
        // NaN compares false with everything, so a plain "duration <= 0" test would let it through
        // into the divisions. It has to end at 1 s like the other two.
        for (double duration : {0.0, -1.0, double(kNaN)}) {
            PathMotion quick(1, nullptr);
            quick.setMotionParams(corner.get(), 1, law, 2, Vec3(), duration);
            quick.startModelMotion(SimTime(0.0), at(Vec3()), Vec3(0, 3, 0));
            EXPECT_DOUBLE_EQ(quick.plannedDuration, 1.0) << law << " " << duration;
            EXPECT_FLOAT_EQ(quick.location(SimTime(1.0)).position.x, 100.0f);
            EXPECT_TRUE(std::isfinite(quick.location(SimTime(0.5)).position.y));
        }
    }
    // Keeping a speed of 0 stays where it joined the path.
    PathMotion still(1, nullptr);
    still.setMotionParams(corner.get(), 1, 1, 2, Vec3(), 1e7);
    // The entity stands 3 beside leg 0 and joins at the nearest point, (0, 40).
    still.startModelMotion(SimTime(0.0), at(Vec3(3, 40, 0)), Vec3());
    EXPECT_FLOAT_EQ(still.location(SimTime(100.0)).position.y, 40.0f);
}

TEST_F(PathFixture, GeometryOfLegsCornersAndNearestPoints) {
    // Two equal vertices would give a leg of length 0 with no direction. The second one is moved
    // by 0.1 along y, so the leg keeps a usable length and heading.
    auto twin = makePath({Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 50, 0)});
    EXPECT_FLOAT_EQ(twin->vertex(1).y, 0.1f);
    EXPECT_FLOAT_EQ(twin->legs()[0].length, 0.1f);

    // Across the seam the corner heading is the mean of the two legs.
    auto seam = makePath({Vec3(0, 0, 0), Vec3(-10, -100, 0), Vec3(0, -200, 0)});
    const float mean = seam->attitudeAt(1, 1, 0.0f, 1).yaw.value();
    EXPECT_NEAR(std::fabs(mean), 180.0f * kDeg, 1e-4f);

    auto four = makePath({Vec3(0, 0, 0), Vec3(0, 1000, 0), Vec3(30, 1000, 0), Vec3(30, 1500, 0)});
    EXPECT_FLOAT_EQ(four->lengthBetween(3, 1), four->lengthBetween(1, 3));
    // Aircraft blend a long leg over 200, entities over 10.
    EXPECT_NE(four->attitudeAt(1, 0, 850.0f, 2).yaw.value(), 0.0f);
    EXPECT_EQ(four->attitudeAt(1, 0, 850.0f, 1).yaw.value(), 0.0f);
    EXPECT_NE(four->attitudeAt(1, 0, 995.0f, 1).yaw.value(), 0.0f);

    int leg = -1;
    float offset = -1.0f;
    // The point lies behind the start of the path, so the projection is clamped to vertex 0 and
    // does not extend the leg backwards. The next query is clamped in the same way at the far end
    // of leg 1.
    Vec3 p = corner->closestPoint(Vec3(-5, -50, 0), leg, offset);
    EXPECT_EQ(leg, 0);
    EXPECT_EQ(offset, 0.0f);
    EXPECT_EQ(p, Vec3(0, 0, 0));
    p = corner->closestPoint(Vec3(300, 120, 0), leg, offset);
    EXPECT_EQ(leg, 1);
    EXPECT_FLOAT_EQ(offset, 100.0f);
    EXPECT_EQ(p, Vec3(100, 100, 0));
    p = corner->closestPoint(Vec3(0, 100, 0), leg, offset);  // on a vertex: the earliest leg
    EXPECT_EQ(leg, 0);
    EXPECT_FLOAT_EQ(offset, 100.0f);
}

TEST_F(PathFixture, PathsThatCannotBeFollowedLeaveTheEntityWhereItIs) {
    // A path takes from 2 to 1000 vertices. A count outside that range leaves it without vertices.
    EXPECT_FALSE(Path(1).hasVertices());
    EXPECT_FALSE(Path(1001).hasVertices());
    Path p(2);
    EXPECT_FALSE(p.setVertex(1, Vec3(kNaN, 0, 0)));
    EXPECT_FALSE(p.setVertex(5, Vec3(1, 0, 0)));
    EXPECT_TRUE(p.setVertex(1, Vec3(0, 10, 0)));
    EXPECT_EQ(p.vertex(1), Vec3(0, 10, 0));
    EXPECT_EQ(p.vertex(-3), Vec3(0, 0, 0));  // clamped, never outside the arrays

    Path none(1);
    none.buildLegs();
    // Neither a null path nor an empty one gives legs to follow. The motion then reports the start
    // pose with zero velocity, even though the entity arrived with a speed.
    for (const Path* path : {static_cast<const Path*>(nullptr), static_cast<const Path*>(&none)}) {
        PathMotion m(1, nullptr);
        m.setMotionParams(path, 1, 2, 2, Vec3(), 10.0);
        m.startModelMotion(SimTime(0.0), at(Vec3(7, 8, 9), 40.0f), Vec3(1, 1, 0));
        EXPECT_EQ(m.location(SimTime(5.0)).position, Vec3(7, 8, 9));
        EXPECT_EQ(m.linVelocity(SimTime(5.0)).length(), 0.0f);
    }
    // A stopped path motion holds the pose it reached.
    PathMotion stopped(1, nullptr);
    stopped.setMotionParams(corner.get(), 1, 2, 2, Vec3(), 20.0);
    stopped.startModelMotion(SimTime(0.0), at(Vec3()), Vec3());
    // Five seconds at speed 10 put the entity at 50. The query at 30 lies beyond the planned
    // arrival at 20, so it would show a stop that did not freeze the distance.
    stopped.stopModelMotion(SimTime(5.0));
    EXPECT_NEAR(stopped.location(SimTime(30.0)).position.y, 50.0f, 1e-3f);
    EXPECT_EQ(stopped.absVelocity(SimTime(30.0)), 0.0f);
}

TEST_F(PathFixture, LongPathQueriesFindTheirLeg) {
    auto p = std::make_unique<Path>(1000);
    // The path zigzags between x = 0 and x = 10, so each of the 999 legs is sqrt(10 * 10 + 10 *
    // 10) long. With a duration of 999 s the entity covers one leg per second.
    for (int i = 0; i < 1000; ++i) p->setVertex(i, Vec3(float(i % 2) * 10.0f, float(i) * 10.0f, 0.0f));
    p->buildLegs();
    PathMotion m(1, nullptr);
    m.setMotionParams(p.get(), 1, 2, 2, Vec3(), 999.0);
    m.startModelMotion(SimTime(0.0), at(Vec3()), Vec3());
    const float leg = std::sqrt(200.0f);
    EXPECT_NEAR(m.distanceToEnd, 999.0f * leg, 0.5f);
    // After 500.25 s it is a quarter along leg 500, which runs from (0, 5000) to (10, 5010). That
    // gives x = 2.5 and y = 5002.5.
    const Pose mid = m.location(SimTime(500.25));
    EXPECT_NEAR(mid.position.y, 5002.5f, 0.05f);
    EXPECT_NEAR(mid.position.x, 2.5f, 0.05f);
}

TEST_F(PathFixture, RecordRoundTripsAndABadOneIsRefused) {
    PathMotion m(1, nullptr);
    m.setMotionParams(corner.get(), 1, 2, 2, Vec3(), 20.0);
    m.startModelMotion(SimTime(5.0), at(Vec3(0, 30, 0)), Vec3());
    DataStream s;
    m.writeState(s);
    PathMotion copy(1, nullptr);
    // The copy starts out with another velocity type and duration, so equal positions show that
    // the record replaced them.
    copy.setMotionParams(corner.get(), 1, 1, 2, Vec3(), 1.0);
    ASSERT_TRUE(copy.readState(s));
    EXPECT_EQ(copy.location(SimTime(12.0)).position, m.location(SimTime(12.0)).position);
    EXPECT_FLOAT_EQ(copy.distanceToEnd, m.distanceToEnd);

    DataStream shortened;
    // Losing the last three bytes lets the read fail late, after earlier fields were readable.
    // None of these may have been applied: the record holds start time 5, and the motion must
    // still have its own 0.
    shortened.writeBytes(s.data(), s.writePosition() - 3);
    PathMotion kept(1, nullptr);
    kept.setMotionParams(corner.get(), 1, 2, 2, Vec3(), 20.0);
    kept.startModelMotion(SimTime(0.0), at(Vec3()), Vec3());
    EXPECT_FALSE(kept.readState(shortened));
    EXPECT_DOUBLE_EQ(kept.plannedDuration, 20.0);
    EXPECT_EQ(kept.startTime.seconds(), 0.0);
}

// The form a mission-controlled entity starts on its brain's path: forward at its own speed to
// the end, through the motion component.
TEST(PathStart, TheComponentCarriesTheEntityToThePathsEnd) {
    PlaneTerrain flat{0.0f, Vec3(0.0f, 0.0f, 1.0f)};
    auto path = makePath({Vec3(0, 0, 0), Vec3(0, 100, 0)});
    MotionSession s;
    MMotion& m = *s.add(6)->motion();
    m.createMotion(PathMotion::kType);
    // The parameters go into the pending motion, between createMotion and switchMotionAt, because
    // the switch is what starts it with pose and velocity.
    m.pendingMotion()->params<PathMotionParams>()->setMotionParams(path.get(), 1, 1, 2, Vec3(), 1e7);
    m.switchMotionAt(SimTime(s.now()), at(Vec3(0, 10, 0)), Vec3(0, 10, 0));
    const double t0 = s.now();
    s.frame(4000);
    // The elapsed time comes from the session's clock. The entity has 90 to go at speed 10, so it
    // arrives after 9 s, and the later check finds it held at the end.
    EXPECT_NEAR(m.getLocation(SimTime(s.now())).position.y, 10.0f + 10.0f * float(s.now() - t0), 1e-2f);
    s.frame(20000);
    EXPECT_NEAR(m.getLocation(SimTime(s.now())).position.y, 100.0f, 1e-3f);
}

}  // namespace
