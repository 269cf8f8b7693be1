// The closed-form profiles: the arctangent approach, the two-stage profile, the commanded
// distance, the turn plan, the turn-rate table and their recorded forms.
#include <gtest/gtest.h>

#include <cmath>

#include "MMotion/FlightMotionState.h"
#include "MMotion/IntermediatePointProfile.h"
#include "MMotion/SpeedControl.h"
#include "MMotion/SpeedProfile.h"
#include "kernel/DataStream.h"

namespace {

TEST(SpeedControlLaw, ApproachesClampsAndSnaps) {
    SpeedControl c;
    c.set(0.0f, 10.0f, SimTime(100.0), 20.0f, 50.0f, -50.0f, 0.01f);
    EXPECT_FLOAT_EQ(c.timeConstant(), 10.0f);
    EXPECT_FLOAT_EQ(c.currentSpeed(SimTime(50.0)), 0.0f);          // before the start
    // The law is start + change * atan(elapsed / c) / (pi / 2). With elapsed equal to c the
    // arctangent is pi / 4, so half of the change is done: 5 of 10.
    EXPECT_NEAR(c.currentSpeed(SimTime(110.0)), 5.0f, 1e-4f);       // half way after c
    // The curve alone would still creep on, from about 9.982 after 3600 s to 9.984 after 3900 s.
    // Elapsed time is capped at an hour, which makes both values equal.
    EXPECT_FLOAT_EQ(c.currentSpeed(SimTime(4000.0)), c.currentSpeed(SimTime(3700.0)));  // an hour on
    EXPECT_NEAR(c.rateAt(SimTime(100.0)), 10.0f / (1.5707964f * 10.0f), 1e-5f);
    EXPECT_TRUE(c.isSettled(SimTime(101.0)));

    // With no change to make the time constant is 0, and the law must not divide by it. Speed
    // stays at 7, the rate is 0 and the distance is plainly 7 * 3.
    c.setSpeeds(SimTime(0.0), 7.0f, 7.0f);
    EXPECT_EQ(c.timeConstant(), 0.0f);
    EXPECT_EQ(c.currentSpeed(SimTime(3.0)), 7.0f);
    EXPECT_EQ(c.rateAt(SimTime(3.0)), 0.0f);
    EXPECT_FLOAT_EQ(c.distanceCovered(SimTime(3.0)), 21.0f);
    c.setSpeeds(SimTime(0.0), 0.0f, 80.0f);
    EXPECT_EQ(c.target(), 50.0f);
    c.increaseTarget(SimTime(0.0), 100.0f);
    EXPECT_EQ(c.target(), 50.0f);
    // The clamp to -50 happens when the speeds are set, so the increase starts from there and
    // gives -45. Adding to a stored -60 would give -55 and end at -50.
    c.setSpeeds(SimTime(0.0), -60.0f, -60.0f);  // both clamped to the floor
    c.increaseTarget(SimTime(0.0), 5.0f);
    EXPECT_EQ(c.target(), -45.0f);

    // Assignment carries the state only.
    SpeedControl other;
    other.set(1.0f, 2.0f, SimTime(0.0), 20.0f, 1.5f, 0.0f, 0.5f);
    // The copied target of -45 lies below the other control's floor of 0 and is taken over
    // unchanged. Limits are applied when speeds are next set.
    other = c;
    EXPECT_EQ(other.target(), c.target());
    other.setSpeeds(SimTime(0.0), 0.0f, 10.0f);
    EXPECT_EQ(other.target(), 1.5f);  // its own limits
}

TEST(IntermediatePointLaw, BlendsIntoTheSecondStage) {
    IntermediatePointProfile p(0.0f, 0.5f, 0.2f, 1.5f, 1.5f, 0.5f, 0.785398f, -0.785398f, 0.01f);
    const float first = 0.5f * std::atan(1.5f / 1.5f) / 1.5707964f;
    EXPECT_FLOAT_EQ(p.getCurrentPoint(SimTime(1.5)), first);  // at the intermediate time: first stage
    // The first stage heads for 0.5 but has reached 0.25 at the intermediate time. The second
    // stage starts from that value and falls towards 0.2, so a later point is lower.
    EXPECT_LT(p.getCurrentPoint(SimTime(4.0)), p.getCurrentPoint(SimTime(1.6)));
    EXPECT_FLOAT_EQ(p.getCurrentPoint(SimTime(3600.0)), 0.2f);  // snapped
    // The start of 2 and the final point of 1 are both beyond the upper limit and are clamped to
    // 0.785398. At the start time the profile gives the clamped start.
    p.set(SimTime(10.0), 2.0f, -2.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.getCurrentPoint(SimTime(10.0)), 0.785398f);
    EXPECT_FLOAT_EQ(p.finalPoint(), 0.785398f);
    // Same sign after the intermediate time: head for the final point directly.
    p.set(SimTime(0.0), 0.0f, 0.3f, 0.1f, 1.0f);
    // The current point and the new final point are both positive, so the requested intermediate
    // 0.4 is dropped and replaced by the final 0.2.
    p.retarget(SimTime(5.0), 0.4f, 0.2f, 1.0f);
    EXPECT_FLOAT_EQ(p.intermediatePoint(), 0.2f);
}

TEST(SpeedProfileLaw, NeutralBrakesLimitsHoldAndBigStepsUseFullAcceleration) {
    // At neutral from 4 m/s: linear braking to 0 within the stop time, 4 * 0.5 / 2 further on.
    SpeedProfile brake(0.0f, 1e8f, 1e8f, 10.0f, 4.0f, 4.0f, 0.0f, 0.0f, 80.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f,
                       0.01f, 0.00214f);
    brake.setCommand(SimTime(0.0), 70.0f);
    EXPECT_FLOAT_EQ(brake.speedAt(SimTime(0.25)), 2.0f);
    EXPECT_FLOAT_EQ(brake.speedAt(SimTime(0.5)), 0.0f);
    EXPECT_FLOAT_EQ(brake.distanceAt(SimTime(10.0)), 10.0f + 4.0f * 0.5f / 2.0f);
    EXPECT_FALSE(brake.isMoving(SimTime(0.6)));

    SpeedProfile top(0.0f, 0.0f, 0.0f, 350.0f, 0.0f, 0.0f, 350.0f, 0.0f, 70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f,
                     0.01f, 0.00214f);
    // The profile already stands at its upper limit of 350, so a command above the neutral 70 must
    // produce neither distance nor speed.
    top.setCommand(SimTime(1.0), 90.0f);
    EXPECT_FLOAT_EQ(top.distanceAt(SimTime(5.0)), 350.0f);
    EXPECT_EQ(top.speedAt(SimTime(5.0)), 0.0f);

    SpeedProfile climb(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f,
                       0.01f, 0.00214f);
    climb.setCommand(SimTime(0.0), 130.0f);  // clamped to 100: offset 30 >= 20
    EXPECT_EQ(climb.command(), 100.0f);
    EXPECT_FLOAT_EQ(climb.accelerationAt(SimTime(0.5)), 15.0f);
    EXPECT_FLOAT_EQ(climb.cruiseSpeed, 9.0f);
    // The two checks bracket the end of the profile. The braking stage has to run into the limit
    // of 350 by itself, without a jump when the end time passes.
    EXPECT_NEAR(climb.distanceAt(SimTime(climb.endTime + 1.0f)), 350.0f, 1e-3f);
    EXPECT_NEAR(climb.distanceAt(SimTime(climb.endTime - 1e-3f)), 350.0f, 0.02f);
}

TEST(FlightPlan, DurationsStageFractionsAndStraightPlans) {
    FlightMotionState f;
    // A requested duration of 100 s and one of 0.3 s both come out as 0.7 s, while the 10 s used
    // further down is taken as given.
    f.plan(SimTime(0.0), Vec3(), 0.0f, 300.0f, 400.0f, 100.0f, 100.0f, 100.0f, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(f.duration, 0.7f);
    f.plan(SimTime(0.0), Vec3(), 0.0f, 300.0f, 400.0f, 100.0f, 100.0f, 100.0f, 0.0f, 0.3f);
    EXPECT_FLOAT_EQ(f.duration, 0.7f);
    f.plan(SimTime(0.0), Vec3(), 0.0f, 300.0f, -400.0f, 100.0f, 100.0f, 100.0f, 0.0f, 10.0f);
    // Opposite signs of the radii mean the turn reverses. The fractions add up to 1, so 10 s are
    // split into 1, 3.5, 2 and 3.5 s; a turn that keeps its side gets four equal quarters.
    const float reversal[4] = {0.1f, 0.35f, 0.2f, 0.35f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f.stageDuration[i], reversal[i] * 10.0f) << i;
    f.plan(SimTime(0.0), Vec3(), 0.0f, 300.0f, 400.0f, 100.0f, 100.0f, 100.0f, 0.0f, 10.0f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f.stageDuration[i], 2.5f) << i;

    FlightMotionState line;
    // A radius of 0 stands for straight flight, and 0.005 is small enough to count as 0. Taken
    // literally it would ask for 50 / 0.005 = 10000 rad/s. Heading pi / 2 is +x, so 2 s at speed
    // 50 lead from 5 to 105.
    line.plan(SimTime(10.0), Vec3(5, 5, 200), 1.5707964f, 0.0f, 0.005f, 50.0f, 40.0f, 60.0f, 0.0f, 10.0f);
    EXPECT_TRUE(line.straight);
    EXPECT_EQ(line.duration, 0.0f);
    EXPECT_FLOAT_EQ(line.headingAt(SimTime(30.0)), 1.5707964f);
    EXPECT_NEAR(line.positionAt(SimTime(12.0)).x, 105.0f, 1e-3f);
    EXPECT_FLOAT_EQ(line.positionAt(SimTime(12.0)).z, 200.0f);
}

TEST(FlightPlan, TurnsSmoothlyOntoTheNewRadiusAndReadsBackItsPlan) {
    // From straight into a right turn of radius 500 at 100 m/s over 4 s, speeding up to 120.
    FlightMotionState f;
    f.plan(SimTime(0.0), Vec3(0, 0, 300), 0.0f, 0.0f, 500.0f, 100.0f, 80.0f, 120.0f, 5.0f, 4.0f);
    EXPECT_FALSE(f.straight);
    // Speed grows by 5 per second from 100, giving 110 after 2 s, and is held at the upper limit
    // of 120 from 4 s on.
    EXPECT_FLOAT_EQ(f.speedAt(SimTime(2.0)), 110.0f);
    EXPECT_FLOAT_EQ(f.speedAt(SimTime(10.0)), 120.0f);
    EXPECT_NEAR(f.headingRateAt(SimTime(20.0)), 120.0f / 500.0f, 1e-5f);
    EXPECT_NEAR(f.currentRadius(SimTime(20.0)), 500.0f, 1e-2f);
    // The stages join: positions just either side of every stage start agree.
    for (int i = 1; i < 5; ++i) {
        const double t = f.stageStartTime[i];
        const Vec3 a = f.positionAt(SimTime(t - 1e-4)), b = f.positionAt(SimTime(t + 1e-4));
        EXPECT_NEAR((a - b).length(), 0.0f, 0.05f) << i;
    }
    // Velocity is the derivative of position.
    const Vec3 v = f.velocityAt(SimTime(3.0));
    // This is a central difference: the two positions are 0.02 s apart, and multiplying by 50
    // divides by that.
    const Vec3 d = (f.positionAt(SimTime(3.01)) - f.positionAt(SimTime(2.99))) * 50.0f;
    EXPECT_NEAR((v - d).length(), 0.0f, 0.5f);

    DataStream s;
    f.write(s);
    FlightMotionState back;
    ASSERT_TRUE(back.read(s));
    EXPECT_NEAR((back.positionAt(SimTime(30.0)) - f.positionAt(SimTime(30.0))).length(), 0.0f, 1e-2f);
    DataStream cut;
    cut.writeBytes(s.data(), 20);
    FlightMotionState kept;
    kept.plan(SimTime(0.0), Vec3(1, 2, 3), 0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f, 0.0f, 1.0f);
    EXPECT_FALSE(kept.read(cut));
    EXPECT_EQ(kept.startPosition, Vec3(1, 2, 3));
}

TEST(TurnRateTable, StepsRatesAndRadii) {
    EXPECT_EQ(turnRateForStep(0), 0.0f);
    EXPECT_FLOAT_EQ(turnRateForStep(-6), 0.5235978f);
    // The sign is inverted: a positive step gives a negative rate. Steps beyond 6 are held at 6,
    // so 9 gives the same size of rate as 6, pi / 6.
    EXPECT_FLOAT_EQ(turnRateForStep(1), -0.0174533f);
    EXPECT_FLOAT_EQ(turnRateForStep(9), -0.5235978f);  // clamped
    EXPECT_FLOAT_EQ(turnRadiusForStep(-4, 100.0f), 100.0f / 0.2094385f);
    EXPECT_EQ(turnRadiusForStep(3, 0.0f), 0.0f);
    float rate = 1.0f, radius = 1.0f;
    // Step 0 has no rate to divide the speed by. Radius 0 is given instead, the same value that
    // means straight flight in a flight plan. Both outputs start at 1 to show that they are
    // written.
    turnRateAndRadiusForStep(0, 50.0f, rate, radius);
    EXPECT_EQ(rate, 0.0f);
    EXPECT_EQ(radius, 0.0f);
}

TEST(ProfileRecords, RoundTripAndAShortOneKeepsTheState) {
    SpeedControl c;
    c.set(1.0f, 9.0f, SimTime(3.0), 20.0f, 10.0f, 0.0f, 0.01f);
    IntermediatePointProfile p(0.1f, 0.3f, 0.2f, 1.5f, 1.5f, 0.5f, 1.0f, -1.0f, 0.01f);
    SpeedProfile h(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f, 0.01f,
                   0.00214f);
    // The three records share one stream and must be read in the order they were written. Each
    // read has to consume exactly its own fields, or the next one starts in the wrong place.
    DataStream s;
    c.write(s);
    p.write(s);
    h.write(s);
    SpeedControl c2;
    IntermediatePointProfile p2;
    SpeedProfile h2;
    ASSERT_TRUE(c2.read(s));
    ASSERT_TRUE(p2.read(s));
    ASSERT_TRUE(h2.read(s));
    EXPECT_EQ(c2.currentSpeed(SimTime(8.0)), c.currentSpeed(SimTime(8.0)));
    EXPECT_EQ(p2.getCurrentPoint(SimTime(2.0)), p.getCurrentPoint(SimTime(2.0)));
    EXPECT_EQ(h2.endDistance, 7.0f);
    DataStream cut;
    cut.writeBytes(s.data(), 7);
    EXPECT_FALSE(c2.read(cut));
    EXPECT_EQ(c2.target(), 9.0f);
}

}  // namespace
