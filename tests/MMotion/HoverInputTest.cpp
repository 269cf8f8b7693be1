// The helpers of the helicopter motions: the collective lever and its delayed update, the
// stick-driven hover channels and state, and the rate ramp.
#include <gtest/gtest.h>

#include <cmath>

#include "MMotion/AxisChannel.h"
#include "MMotion/Collective.h"
#include "MMotion/ControlledInputState.h"
#include "MMotion/RateRamp.h"
#include "MMotion/TurnRateChannel.h"
#include "MotionTestSupport.h"
#include "kernel/DataStream.h"

namespace {

TEST(CollectiveLever, ClampsAndTellsTheOwnerOnceAfterABurst) {
    MotionSession s;
    std::vector<std::string> log;
    LoggingMotion owner(log, "owner");
    Collective c;
    c.setMotion(&owner);
    EXPECT_EQ(c.level(), 70.0f);
    const double t0 = s.now();
    c.setLevel(SimTime(t0), 5.0f);
    EXPECT_EQ(c.level(), 10.0f);
    c.setLevel(SimTime(t0), 150.0f);
    EXPECT_EQ(c.level(), 100.0f);
    s.frame(100);
    c.setLevel(SimTime(s.now()), 40.0f);  // 0.1 s later: rides on the pending update
    s.frame(200);  // t0 + 0.3
    EXPECT_TRUE(owner.inputs.empty());
    s.frame(100);  // t0 + 0.4: past t0 + 0.333
    EXPECT_EQ(owner.inputs.size(), 1u);
    for (int i = 0; i < 10; ++i) s.frame(100);
    ASSERT_EQ(owner.inputs.size(), 1u);
    EXPECT_EQ(owner.inputs[0].type, MotionInput::Throttle);
    EXPECT_EQ(owner.inputs[0].value, -1.0f);
    EXPECT_EQ(c.level(), 40.0f);
    EXPECT_EQ(c.pendingEvent(), 0u);

    // A lever destroyed with its update pending leaves nothing behind to run.
    const size_t before = s.handler->pendingCount();
    {
        Collective gone;
        gone.setMotion(&owner);
        gone.setLevel(SimTime(s.now()), 50.0f);
        EXPECT_EQ(s.handler->pendingCount(), before + 1);
    }
    EXPECT_EQ(s.handler->pendingCount(), before);
}

TEST(AxisChannelLaw, RunsDownReachesLimitsAndClampsSteps) {
    AxisChannel a(2.0f, -8.0f, 8.0f);
    a.setStep(0.0f, 4);
    EXPECT_FLOAT_EQ(a.timeToTarget, 1.0f);
    EXPECT_FLOAT_EQ(a.speedAt(2.0f), 8.0f);
    EXPECT_FLOAT_EQ(a.distanceAt(2.0f), 4.0f + 8.0f);
    a.setStep(2.0f, 0);  // centred at 8: rest after 4 s, 16 covered
    EXPECT_FLOAT_EQ(a.speedAt(4.0f), 4.0f);
    EXPECT_FLOAT_EQ(a.speedAt(6.5f), 0.0f);
    EXPECT_FLOAT_EQ(a.distanceAt(7.0f), 16.0f);
    EXPECT_FLOAT_EQ(a.accelerationAt(7.0f), 0.0f);

    AxisChannel fast(2.0f, -8.0f, 8.0f);
    fast.startSpeed = 12.0f;  // above the limit it drives toward
    fast.setStep(0.0f, 1);
    EXPECT_FLOAT_EQ(fast.timeToTarget, 1.0f);
    EXPECT_FLOAT_EQ(fast.speedAt(1.5f), 8.0f);

    AxisChannel idle(2.0f, -8.0f, 8.0f);
    idle.setStep(0.0f, 0);
    EXPECT_EQ(idle.timeToTarget, AxisChannel::kNoTarget);
    EXPECT_EQ(idle.distanceAt(100.0f), 0.0f);

    for (int step : {9, -9}) {
        AxisChannel c(2.0f, -80.0f, 80.0f);
        c.setStep(0.0f, step);
        EXPECT_FLOAT_EQ(std::fabs(c.acceleration), 10.0f) << step;
    }

    // A rebase keeps the law: same speed and distance gained from there on.
    AxisChannel r(2.0f, -8.0f, 8.0f);
    r.setStep(0.0f, 1);
    const float d1 = r.distanceAt(1.0f), d3 = r.distanceAt(5.0f);
    r.rebase(1.0f);
    EXPECT_FLOAT_EQ(r.speedAt(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(r.timeToTarget, 3.0f);
    EXPECT_FLOAT_EQ(r.distanceAt(5.0f), d3 - d1);
}

TEST(HoverTurn, StickStepsRampTheRateTowardTheirTargets) {
    struct Case {
        int step;
        float target, slope;
    } cases[] = {
        {6, 0.5483f, 1.2566371f},  {3, 0.1097f, 1.2566371f},  {1, 0.0183f, 0.1256637f},
        {-1, -0.0183f, 0.1256637f}, {-6, -0.5483f, 1.2566371f}, {0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ControlledInputState h;
        h.handleJoystickChange(SimTime(0.0), 0, c.step, 0);
        EXPECT_NEAR(h.turn.target, c.target, 1e-4f) << c.step;
        EXPECT_NEAR(std::fabs(h.turn.slope), c.slope, 1e-6f) << c.step;
        EXPECT_EQ(h.isTurning(), c.step != 0) << c.step;
    }
    // The trim is taken off the step; a centred stick ramps the rate back down to rest.
    ControlledInputState h;
    h.handleJoystickChange(SimTime(0.0), 0, 7, 1);
    EXPECT_NEAR(h.turn.target, 0.5483f, 1e-4f);
    EXPECT_NEAR(h.turn.rateAt(1.0f), 0.5483f, 1e-4f);
    h.handleJoystickChange(SimTime(1.0), 0, 0, 0);
    EXPECT_NEAR(h.turn.duration, 0.5483f / 1.2566371f, 1e-4f);
    EXPECT_FLOAT_EQ(h.turn.rateAt(3.0f), 0.0f);
    // The angle is the rate's integral: the ramp's triangle, then the constant part.
    TurnRateChannel t;
    t.towardMax(0.0f, 10.0f, 1.0f);
    EXPECT_NEAR(t.turnAngleAt(2.0f), 0.5236f * 0.5236f / 2.0f + 0.5236f * (2.0f - 0.5236f), 1e-4f);
}

TEST(HoverState, BacksAwayAlongTheHeadingAndRecordsItsState) {
    ControlledInputState h(1);
    const Pose start(Vec3(100.0f, 200.0f, 30.0f), EulerAngles(Angle(0.1f), Angle(0.0f), Angle(kmath::kHalfPi)));
    h.takeOverPose(SimTime(10.0), start);
    EXPECT_TRUE(h.isHovering());
    h.handleJoystickChange(SimTime(10.0), -2, 0, 0);  // backward at 8 m/s^2 while facing +x
    EXPECT_EQ(h.backing, 1);
    EXPECT_FLOAT_EQ(h.longitudinal.acceleration, -8.0f);
    const Vec3 p = h.positionAt(SimTime(12.0));
    EXPECT_NEAR(p.x, 100.0f - 16.0f, 1e-3f);
    EXPECT_NEAR(p.y, 200.0f, 1e-3f);
    EXPECT_NEAR(h.velocityAt(SimTime(12.0)).x, -16.0f, 1e-3f);
    EXPECT_FLOAT_EQ(h.speedAt(SimTime(12.0)), 16.0f);
    EXPECT_FLOAT_EQ(h.localAcceleration(SimTime(12.0)).x, 8.0f);
    EXPECT_FLOAT_EQ(h.poseAt(SimTime(12.0), start).angles.pitch.value(), 0.1f);

    // A rebase then a stop hold the pose where it is.
    h.handleJoystickChange(SimTime(12.0), 0, 4, 0);
    const Pose before = h.poseAt(SimTime(13.0), start);
    h.rebase(SimTime(13.0));
    h.stopInputs(SimTime(13.0));
    const Pose after = h.poseAt(SimTime(13.0), start);
    EXPECT_NEAR(after.position.x, before.position.x, 1e-3f);
    EXPECT_NEAR(after.position.y, before.position.y, 1e-3f);
    EXPECT_NEAR(after.angles.yaw.value(), before.angles.yaw.value(), 1e-5f);
    EXPECT_FALSE(h.isHovering());

    // Written and read back: the same answers at any time.
    h.handleJoystickChange(SimTime(14.0), -3, -4, 0);
    DataStream out;
    h.write(out);
    ControlledInputState copy(1);
    ASSERT_TRUE(copy.read(out));
    for (double t : {14.0, 15.5, 30.0}) {
        EXPECT_EQ(copy.positionAt(SimTime(t)).x, h.positionAt(SimTime(t)).x) << t;
        EXPECT_EQ(copy.headingAt(SimTime(t)), h.headingAt(SimTime(t))) << t;
    }
    DataStream shortRecord;
    shortRecord.writeDouble(3.0).writeVec3(Vec3());
    ControlledInputState kept(1);
    kept.takeOverPose(SimTime(1.0), start);
    EXPECT_FALSE(kept.read(shortRecord));
    EXPECT_EQ(kept.rebaseTime.seconds(), 1.0);
    EXPECT_TRUE(kept.isHovering());
}

TEST(RateRampLaw, StopsAtItsLimitAndAtRest) {
    RateRamp r(0.0f, 0.0f, 0.0f, 0.0f, 0.348f, 0.0f, 0, 0.0035f);
    r.start(0.0f, 100.0f, 60.0f, 1);  // mean input 80, slope 0.28 per second
    EXPECT_FLOAT_EQ(r.rate, 80.0f);
    EXPECT_FLOAT_EQ(r.target, 0.348f);
    EXPECT_FLOAT_EQ(r.valueAt(1.0f), 0.28f);
    EXPECT_FLOAT_EQ(r.valueAt(2.0f), 0.348f);
    r.start(2.0f, 40.0f, 40.0f, 0);  // back toward 0 from above: stops there, never crosses
    EXPECT_EQ(r.direction, -1);
    EXPECT_FLOAT_EQ(r.valueAt(3.0f), 0.348f - 0.14f);
    EXPECT_EQ(r.valueAt(10.0f), 0.0f);
    // A limit behind the start in the direction of travel holds the value.
    r.set(0.0f, 0.3f, 0.1f, 0.1f, 1);
    EXPECT_FLOAT_EQ(r.target, 0.3f);
    EXPECT_FLOAT_EQ(r.valueAt(5.0f), 0.3f);
    // A retune changes the slope from the value reached; the target stays.
    RateRamp q(0.0f, 0.0f, 0.0f, 0.0f, 0.348f, 0.0f, 0, 0.0035f);
    q.start(0.0f, 10.0f, 10.0f, -1);
    q.retune(1.0f, 20.0f, 20.0f);
    EXPECT_FLOAT_EQ(q.valueAt(2.0f), -0.035f - 0.07f);
    EXPECT_FLOAT_EQ(q.target, -0.348f);

    DataStream out;
    q.write(out);
    RateRamp copy(0.0f, 0.0f, 0.0f, 0.0f, 0.348f, 0.0f, 0, 0.0035f);
    ASSERT_TRUE(copy.read(out));
    EXPECT_EQ(copy.valueAt(3.0f), q.valueAt(3.0f));
    DataStream bad;
    bad.writeFloat(1.0f).writeFloat(0.0f).writeFloat(0.1f).writeInt(7).writeFloat(0.0f);
    EXPECT_FALSE(copy.read(bad));
    EXPECT_EQ(copy.direction, -1);
}

}  // namespace
