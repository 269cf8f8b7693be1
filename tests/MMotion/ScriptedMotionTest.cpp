// The scripted closed-form motions: turn, turn to heading, steer, height change, accelerate
// and yaw, with the inputs that must not turn into NaN poses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MMotion/AccelerateMotion.h"
#include "MMotion/HeightChangeMotion.h"
#include "MMotion/SteerMotion.h"
#include "MMotion/TurnMotion.h"
#include "MMotion/TurnToHeadingMotion.h"
#include "MMotion/YawMotion.h"
#include "MotionTestSupport.h"
#include "kernel/DataStream.h"

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool finitePose(const Pose& p) {
    return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z) &&
           std::isfinite(p.angles.pitch.value()) && std::isfinite(p.angles.roll.value()) &&
           std::isfinite(p.angles.yaw.value());
}

// Every query of a motion at a spread of times is a finite number.
void expectFinite(MotionModel& m, double start) {
    // The times cover a query before the start, the start itself, where elapsed time is 0, and one
    // long after it, where growing terms would show.
    for (double t : {start - 1.0, start, start + 0.5, start + 3.0, start + 100.0}) {
        const SimTime at(t);
        EXPECT_TRUE(finitePose(m.location(at))) << t;
        EXPECT_TRUE(std::isfinite(m.linVelocity(at).length())) << t;
        EXPECT_TRUE(std::isfinite(m.absVelocity(at))) << t;
        EXPECT_TRUE(std::isfinite(m.angVelocity(at).yaw.value())) << t;
        EXPECT_TRUE(std::isfinite(m.linAcceleration(at).length())) << t;
    }
}

Pose headingPose(Vec3 p, float degrees) { return Pose(p, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(degrees * kDeg))); }
// Headings are measured from +y towards +x, so the sine goes into x and the cosine into y: 90
// degrees at speed 50 is (50, 0, 0).
Vec3 along(float degrees, float speed) { return Vec3(std::sin(degrees * kDeg), std::cos(degrees * kDeg), 0.0f) * speed; }

struct Flat : ::testing::Test {
    PlaneTerrain terrain{0.0f, Vec3(0.0f, 0.0f, 1.0f)};
};

TEST_F(Flat, TurnCirclesWithTheCoordinatedBankAndCloses) {
    TurnMotion right(2, nullptr);
    right.setMotionParams(0.1f);
    EXPECT_TRUE(right.inMotion(SimTime(0.0)));
    right.startModelMotion(SimTime(10.0), headingPose(Vec3(0, 0, 500), 0.0f), along(0.0f, 100.0f));
    // The radius is speed / turn rate, 100 / 0.1 = 1000.
    EXPECT_FLOAT_EQ(right.circle.radius, 1000.0f);
    // The bank grows linearly with the sideways acceleration and reaches pi / 3 at 4 g. Here 100 *
    // 0.1 = 10 against 39.24 gives 0.255 * pi / 3 = 0.267.
    EXPECT_NEAR(right.circle.bankAngle, 0.267f, 1e-3f);
    EXPECT_NEAR(right.circle.centre.x, 1000.0f, 1e-3f);  // on the right of a track along +y
    // A quarter turn takes (pi / 2) / 0.1 = 15.708 s and the full circle 62.832 s, after which the
    // motion is back at its start point.
    const Pose quarter = right.location(SimTime(10.0 + 15.708));
    EXPECT_NEAR(quarter.position.x, 1000.0f, 0.5f);
    EXPECT_NEAR(quarter.position.y, 1000.0f, 0.5f);
    EXPECT_NEAR(quarter.angles.yaw.value(), 1.5708f, 1e-3f);
    EXPECT_FLOAT_EQ(quarter.position.z, 500.0f);  // the height above the terrain is kept
    const Pose closed = right.location(SimTime(10.0 + 62.832));
    EXPECT_NEAR(closed.position.x, 0.0f, 0.5f);
    EXPECT_NEAR(closed.position.y, 0.0f, 0.5f);
    EXPECT_NEAR(right.linAcceleration(SimTime(10.0)).length(), 10.0f, 1e-3f);

    TurnMotion left(2, nullptr);
    // A negative rate turns left, so the centre lies on the -x side and the bank is negative. The
    // height of 5 is below the minimum kept for this type and is raised at the start.
    left.setMotionParams(-0.5f);
    left.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 5), 0.0f), along(0.0f, 100.0f));
    EXPECT_LT(left.circle.centre.x, 0.0f);
    EXPECT_FLOAT_EQ(left.circle.bankAngle, -3.14159274f / 3.0f);  // 50 m/s^2 is above 4 g
    EXPECT_FLOAT_EQ(left.location(SimTime(0.0)).position.z, 25.0f);  // lifted to 25 m
}

TEST_F(Flat, TurnToHeadingTakesTheShorterWayAndRunsOnStraight) {
    struct Case {
        // The duration is the shorter angle divided by 0.1 rad/s: 20 degrees are 0.34907 rad, so
        // 3.4907 s. Exactly 180 degrees goes to the right. 530 is the same heading as 170, which
        // from -170 is 20 degrees to the left.
        float from, to, duration, direction;
    } cases[] = {{350.0f, 10.0f, 3.4907f, 1.0f}, {10.0f, 350.0f, 3.4907f, -1.0f}, {0.0f, 180.0f, 31.416f, 1.0f},
                 {-170.0f, 530.0f, 3.4907f, -1.0f}};
    for (const Case& c : cases) {
        TurnToHeadingMotion m(1, nullptr);
        m.setMotionParams(0.1f, c.to);
        m.startModelMotion(SimTime(0.0), headingPose(Vec3(), c.from), along(c.from, 50.0f));
        EXPECT_NEAR(m.turnDuration, c.duration, 1e-3) << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(m.circle.turnRate, 0.1f * c.direction) << c.from << " to " << c.to;
        // Twenty seconds past the turn the heading must not have run on. The bank is back to 0 and
        // the speed is unchanged.
        const Pose after = m.location(SimTime(c.duration + 20.0));
        EXPECT_NEAR(angleDifference(after.angles.yaw.value(), c.to * kDeg).value(), 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(after.angles.roll.value(), 0.0f);
        EXPECT_NEAR(m.linVelocity(SimTime(c.duration + 20.0)).length(), 50.0f, 1e-3f);
    }
    // Already on the heading: straight on at the horizontal velocity.
    TurnToHeadingMotion straight(1, nullptr);
    straight.setMotionParams(0.1f, 90.0f);
    // The turn rate is set to 0 although 0.1 was asked for, since there is no angle to turn. The
    // vertical 3 is left out of the travel: 2 s at the horizontal 10 give 20.
    straight.startModelMotion(SimTime(0.0), headingPose(Vec3(), 90.0f), Vec3(10.0f, 0.0f, 3.0f));
    EXPECT_EQ(straight.circle.turnRate, 0.0f);
    EXPECT_NEAR(straight.location(SimTime(2.0)).position.x, 20.0f, 1e-4f);
    // Standing still it turns on the spot and holds the heading.
    TurnToHeadingMotion spot(1, nullptr);
    // With speed 0 the radius is 0 as well, so the position stays put while the yaw still turns.
    // The 90 degrees take about 15.7 s, well before the query at 100.
    spot.setMotionParams(0.1f, 90.0f);
    spot.startModelMotion(SimTime(0.0), headingPose(Vec3(5, 5, 0), 0.0f), Vec3());
    EXPECT_NEAR(spot.location(SimTime(100.0)).angles.yaw.value(), 90.0f * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(spot.location(SimTime(100.0)).position.x, 5.0f);
}

TEST_F(Flat, SteerTurnsTightlyThenRunsToThePointAndStays) {
    SteerMotion m(2, nullptr);
    m.setMotionParams(10.0f, Vec3(1000, 0, 500));
    m.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 500), 0.0f), along(0.0f, 200.0f));
    // The radius is 200 / 10 = 20. The acceleration of 2000 is far above 4 g, so the bank stays at
    // its limit of pi / 3.
    EXPECT_FLOAT_EQ(m.circle.radius, 20.0f);
    EXPECT_FLOAT_EQ(m.circle.speed, 200.0f);
    EXPECT_FLOAT_EQ(m.circle.bankAngle, 3.14159274f / 3.0f);
    // The circle's centre is at (20, 0), 980 from the point. The turn ends where the tangent meets
    // the point, after pi / 2 + asin(20 / 980) = 1.591 rad, or 0.159 s at 10 rad/s. The tangent is
    // sqrt(980 * 980 - 20 * 20) = 979.8 long and takes 4.899 s, 5.058 s in all.
    EXPECT_NEAR(m.turnDuration, 0.159, 1e-3);
    EXPECT_NEAR(m.endTime.seconds(), 5.058, 2e-3);
    EXPECT_NEAR(m.absVelocity(SimTime(3.0)), 200.0f, 1e-3f);
    const Pose arrived = m.location(SimTime(6.0));
    EXPECT_NEAR(arrived.position.x, 1000.0f, 1e-2f);
    EXPECT_NEAR(arrived.position.y, 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(arrived.position.z, 500.0f);
    EXPECT_EQ(m.linVelocity(SimTime(6.0)).length(), 0.0f);
    EXPECT_FALSE(m.inMotion(SimTime(6.0)));

    // A point straight ahead: no circle, arrival at distance / speed; a ground vehicle keeps
    // no vertical velocity.
    SteerMotion ahead(1, nullptr);
    ahead.setMotionParams(10.0f, Vec3(0, 100, 30));
    ahead.startModelMotion(SimTime(0.0), headingPose(Vec3(), 0.0f), along(0.0f, 10.0f));
    EXPECT_EQ(ahead.circle.turnRate, 0.0f);
    EXPECT_EQ(ahead.straightVelocity.z, 0.0f);
    // The arrival time uses the full distance including the height difference, about 104.4 / 10 =
    // 10.44 s, although the velocity itself has no vertical part.
    EXPECT_NEAR(ahead.endTime.seconds(), std::sqrt(100.0 * 100.0 + 30.0 * 30.0) / 10.0, 1e-4);

    // A helicopter climbs evenly to the point's height above the terrain.
    SteerMotion climb(3, nullptr);
    climb.setMotionParams(10.0f, Vec3(0, 700, 100));
    climb.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 30), 0.0f), along(0.0f, 10.0f));
    EXPECT_NEAR(climb.location(climb.endTime).position.z, 100.0f, 1e-3f);

    // Standing still with the point ahead: it ends at once where it stands.
    SteerMotion still(1, nullptr);
    // Distance / speed would divide by 0 here and never arrive. The motion ends at its start time
    // instead, and later queries give the start position.
    still.setMotionParams(10.0f, Vec3(3, 104, 0));
    still.startModelMotion(SimTime(4.0), headingPose(Vec3(3, 4, 0), 0.0f), Vec3());
    EXPECT_FALSE(still.inMotion(SimTime(4.0)));
    EXPECT_FLOAT_EQ(still.location(SimTime(9.0)).position.y, 4.0f);
    expectFinite(still, 4.0);
}

TEST_F(Flat, HeightChangeFollowsItsThreePhases) {
    HeightChangeMotion m(2, nullptr);
    m.setMotionParams(300.0f, 9.0);
    m.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 100), 0.0f), Vec3(0, 50, 0));
    // The 9 s split into three equal phases. The first climbs 75 while speeding up to 50, the
    // second 150 at that rate, the third 75 while braking, so 100 becomes 175, 325 and 400. The
    // acceleration is 300 / (2 * 3 * 3) = 16.667.
    EXPECT_NEAR(m.climbAcceleration, 16.667f, 1e-3f);
    for (auto [t, z] : {std::pair{3.0, 175.0f}, {6.0, 325.0f}, {9.0, 400.0f}, {20.0, 400.0f}})
        EXPECT_NEAR(m.location(SimTime(t)).position.z, z, 1e-3f) << t;
    EXPECT_FLOAT_EQ(m.linVelocity(SimTime(9.0)).z, 0.0f);
    EXPECT_GT(m.location(SimTime(4.0)).angles.pitch.value(), 0.0f);

    // A start climb rate with no change rises, sinks back and ends level.
    HeightChangeMotion level(1, nullptr);
    level.setMotionParams(0.0f, 3.0);
    level.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 50), 0.0f), Vec3(0, 0, 10));
    // The phases last 1 s each. Climbing at 10 with -12.5 gains 3.75 and leaves a rate of -2.5;
    // the middle phase loses 2.5; the last one brings the rate back to 0 and loses 1.25. The sum
    // is 0. The braking value is subtracted from the rate, so -2.5 here slows the sinking.
    EXPECT_FLOAT_EQ(level.climbAcceleration, -12.5f);
    EXPECT_FLOAT_EQ(level.climbBraking, -2.5f);
    EXPECT_NEAR(level.location(SimTime(3.0)).position.z, 50.0f, 1e-3f);

    // With no usable duration the whole change is made at once, so the start time already shows
    // 100 + 300. NaN has to take the same way as 0 and -1.
    for (double duration : {0.0, -1.0, double(kNaN)}) {
        HeightChangeMotion now(2, nullptr);
        now.setMotionParams(300.0f, duration);
        now.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 100), 0.0f), Vec3(0, 50, 5));
        EXPECT_FLOAT_EQ(now.location(SimTime(0.0)).position.z, 400.0f) << duration;
        expectFinite(now, 0.0);
    }
}

TEST_F(Flat, AccelerateRunsAlongItsTravelAndFlyingBodiesStayAboveTheGround) {
    AccelerateMotion m(1, nullptr);
    m.setMotionParams(10.0, 20.0f);
    m.startModelMotion(SimTime(0.0), headingPose(Vec3(), 90.0f), Vec3());
    // At rest there is no velocity to take a direction from, so the heading of 90 degrees supplies
    // it.
    EXPECT_NEAR(m.direction.x, 1.0f, 1e-6f);
    // Reaching 20 in 10 s is an acceleration of 2, which covers 100. After that the speed is held,
    // and two more seconds add 40.
    EXPECT_NEAR(m.location(SimTime(10.0)).position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(m.location(SimTime(12.0)).position.x, 140.0f, 1e-3f);
    EXPECT_FALSE(m.inMotion(SimTime(1.0)));  // as built: nothing but resume moves its end

    AccelerateMotion heli(3, nullptr);
    heli.setMotionParams(1e7, 30.0f);
    // The long duration leaves almost no acceleration, so the check is about height: a start at 10
    // is raised to 25 above the terrain.
    heli.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 10), 0.0f), Vec3(0, 20, 0));
    EXPECT_FLOAT_EQ(heli.location(SimTime(1.0)).position.z, 25.0f);

    for (double duration : {0.0, -1.0, double(kNaN)}) {
        AccelerateMotion at(2, nullptr);
        at.setMotionParams(duration, 50.0f);
        at.startModelMotion(SimTime(0.0), headingPose(Vec3(0, 0, 100), 0.0f), Vec3(0, 10, 0));
        // The target speed applies from the start time on, with no ramp that would divide by the
        // duration.
        EXPECT_FLOAT_EQ(at.absVelocity(SimTime(0.0)), 50.0f) << duration;
        expectFinite(at, 0.0);
    }
    m.stopModelMotion(SimTime(12.0));
    // The stop at 12 s freezes the position reached there, 140, and drops the speed to 0.
    EXPECT_EQ(m.absVelocity(SimTime(20.0)), 0.0f);
    EXPECT_NEAR(m.location(SimTime(20.0)).position.x, 140.0f, 1e-3f);
}

TEST_F(Flat, PlannedYawTurnsTheShortestWayWithinItsProfile) {
    struct Case {
        // The top rate of 10 degrees/s is reached after 1 s. Long turns take angle / 10 + 1 s: 90
        // degrees need 10 s and 20 degrees 3 s. A turn of 5 degrees never reaches that rate and
        // takes 2 * sqrt(5 / 10) = 1.4142 s. At exactly half a circle the sign of the target
        // decides the side.
        float from, to, end, direction;
    } cases[] = {{0.0f, 90.0f, 10.0f, 1.0f}, {0.0f, 5.0f, 1.4142f, 1.0f}, {170.0f, -170.0f, 3.0f, 1.0f},
                 {0.0f, 180.0f, 19.0f, 1.0f}, {0.0f, -180.0f, 19.0f, -1.0f}};
    for (const Case& c : cases) {
        YawToAzimuthMotion m(1, nullptr);
        m.setTurn(10.0f, c.to);
        m.startModelMotion(SimTime(100.0), headingPose(Vec3(1, 2, 3), c.from), Vec3());
        EXPECT_NEAR(m.state.endTime - 100.0, c.end, 2e-3) << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(m.state.turnDirection, c.direction) << c.from << " to " << c.to;
        EXPECT_NEAR(angleDifference(m.location(SimTime(100.0 + c.end + 1.0)).angles.yaw.value(), c.to * kDeg).value(),
                    0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(m.location(SimTime(150.0)).position.y, 2.0f);
    }
    // Through 180: half way the yaw has passed the seam.
    YawToAzimuthMotion seam(1, nullptr);
    seam.setTurn(10.0f, -170.0f);
    seam.startModelMotion(SimTime(0.0), headingPose(Vec3(), 170.0f), Vec3());
    // The turn of 20 degrees ends at 3 s. At 2.9 s about 0.05 degrees are left, so the yaw is near
    // -170.05 degrees, or -2.968 rad, and not the unwrapped 189.95.
    EXPECT_LT(seam.location(SimTime(2.9)).angles.yaw.value(), -2.9f);

    // Rates and accelerations that allow no turn hold the yaw.
    for (float rate : {0.0f, -4.0f, kNaN}) {
        YawMotion m(7, 1, nullptr);
        m.setMotionParams(nullptr, 2, 90.0f, rate, 0.08725f, 5.0);
        m.startModelMotion(SimTime(0.0), headingPose(Vec3(), 10.0f), Vec3());
        EXPECT_NEAR(m.location(SimTime(50.0)).angles.yaw.value(), 10.0f * kDeg, 1e-6f) << rate;
        expectFinite(m, 0.0);
        // The same values are now given as the acceleration with a usable rate. This half asks for
        // finite results and does not check that the yaw is held.
        YawMotion a(7, 1, nullptr);
        a.setMotionParams(nullptr, 2, 90.0f, 0.17f, rate, 5.0);
        a.startModelMotion(SimTime(0.0), headingPose(Vec3(), 10.0f), Vec3());
        expectFinite(a, 0.0);
    }
}

TEST(YawTracking, LeadsItsTargetAndStopsWhenTheTargetGoes) {
    MotionSession s;
    MotionEntity* gun = s.add(6);
    MotionEntity* target = s.add(6);
    target->motion()->setPose(headingPose(Vec3(0, 1000, 0), 0.0f));
    MMotion& m = *gun->motion();
    m.startCombatMotion(SimTime(s.now()), target);
    // The motion component keeps ownership. The pointer stays usable below because no other motion
    // is started on the gun.
    auto* yaw = dynamic_cast<YawMotion*>(m.currentMotion());
    ASSERT_NE(yaw, nullptr);
    EXPECT_EQ(yaw->motionType(), 9);
    EXPECT_NE(yaw->updateEventId, 0u);
    EXPECT_NEAR(yaw->state.maxTurnRate, 0.698f, 1e-3f);  // the [Debug] defaults
    EXPECT_TRUE(yaw->goodFireConditions(SimTime(s.now())));  // straight ahead already

    target->motion()->setPose(headingPose(Vec3(1000, 0, 0), 0.0f));
    // Many short frames let the repeated updates re-aim the turn as it runs. One long frame would
    // not exercise the tracking in the same way.
    for (int i = 0; i < 60; ++i) s.frame(100);
    EXPECT_GT(m.getLocation(SimTime(s.now())).angles.yaw.value(), 1.0f);
    EXPECT_LE(std::fabs(yaw->angVelocity(SimTime(s.now())).yaw.value()), yaw->state.maxTurnRate);

    // The target moves off again and is deleted mid-turn: the next update stops the turn.
    target->motion()->setPose(headingPose(Vec3(-1000, 0, 0), 0.0f));
    for (int i = 0; i < 50; ++i) s.frame(100);
    // The target was added last, so this removes it and not the gun. From here on the target
    // pointer must not be used.
    s.entities.pop_back();
    for (int i = 0; i < 100; ++i) s.frame(100);
    // The stop has to end the repeated update as well as the turn itself. Id 0 means that no
    // update is pending, and with rate and acceleration both 0 the yaw can be compared for exact
    // equality afterwards.
    EXPECT_EQ(yaw->updateEventId, 0u);
    EXPECT_EQ(yaw->state.yawRate, 0.0f);
    EXPECT_EQ(yaw->state.yawAcceleration, 0.0f);
    const float held = m.getLocation(SimTime(s.now())).angles.yaw.value();
    s.frame(2000);
    EXPECT_EQ(m.getLocation(SimTime(s.now())).angles.yaw.value(), held);
}

TEST(ScriptedRecords, RoundTripAndBadRecordsKeepTheState) {
    YawToAzimuthMotion y(1, nullptr);
    y.setTurn(10.0f, 90.0f);
    y.startModelMotion(SimTime(2.0), headingPose(Vec3(1, 2, 3), 10.0f), Vec3());
    AccelerateMotion a(2, nullptr);
    a.setMotionParams(10.0, 50.0f);
    a.startModelMotion(SimTime(1.0), headingPose(Vec3(0, 0, 300), 0.0f), Vec3(0, 20, 1));
    HeightChangeMotion h(2, nullptr);
    h.setMotionParams(300.0f, 9.0);
    h.startModelMotion(SimTime(1.0), headingPose(Vec3(0, 0, 100), 0.0f), Vec3(0, 50, 0));
    DataStream s;
    y.writeState(s);
    a.writeState(s);
    h.writeState(s);
    // A plain yaw motion reads the record of the turn-to-azimuth one, so the two share a record
    // form.
    YawMotion y2(9, 1, nullptr);
    AccelerateMotion a2(2, nullptr);
    HeightChangeMotion h2(2, nullptr);
    ASSERT_TRUE(y2.readState(s));
    ASSERT_TRUE(a2.readState(s));
    ASSERT_TRUE(h2.readState(s));
    // The times fall at the start of the yaw, in the middle of the three motions and after all of
    // them have reached their ends.
    for (double t : {2.0, 5.0, 30.0}) {
        EXPECT_NEAR(y2.location(SimTime(t)).angles.yaw.value(), y.location(SimTime(t)).angles.yaw.value(), 1e-5f);
        EXPECT_NEAR((a2.location(SimTime(t)).position - a.location(SimTime(t)).position).length(), 0.0f, 1e-3f);
        EXPECT_NEAR((h2.location(SimTime(t)).position - h.location(SimTime(t)).position).length(), 0.0f, 1e-3f);
    }
    // Seventeen fields, the last cut short: refused, the record as it was.
    DataStream cut;
    cut.writeBytes(s.data(), 60);
    YawMotion kept(9, 1, nullptr);
    // This value differs from the 90 degrees in the record, so a read that stored fields before
    // noticing the cut would show up here.
    kept.state.targetYaw = 0.5f;
    EXPECT_FALSE(kept.readState(cut));
    EXPECT_EQ(kept.state.targetYaw, 0.5f);
    // A mistagged record: an int where a double belongs.
    DataStream wrong;
    wrong.writeInt(7);
    // The stream's type tag makes the read fail at the first field. The duration of 10 comes from
    // the earlier good read and must survive.
    EXPECT_FALSE(a2.readState(wrong));
    EXPECT_DOUBLE_EQ(a2.duration, 10.0);
}

}  // namespace
