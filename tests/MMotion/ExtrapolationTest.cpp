// The kinematic state of a network-slaved entity: sample intake, stale samples, the filter,
// flight parameters and stick deflections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CEntity/KinematicState.h"
#include "MotionTestSupport.h"
#include "multiplayer/MissionRecorder.h"

namespace {

Pose at(float x, float y, float z, float heading = 0.0f) {
    return Pose(Vec3(x, y, z), EulerAngles(Angle(0.0f), Angle(0.0f), Angle(heading)));
}

TEST(KinematicStateSamples, FirstSampleRestartsAtRestAndStaleSamplesRestartAgain) {
    KinematicState s;
    s.reset(0.0, at(0, 0, 0), Vec3(100, 0, 0));
    s.addSample(at(50, 60, 70), 1.0, 1.0);
    EXPECT_FALSE(s.needsReset);
    EXPECT_FLOAT_EQ(s.location(3.0).x, 50.0f);
    EXPECT_FLOAT_EQ(s.absVelocity(3.0), 0.0f);

    // 2.4 s old: filtered, so the channel moves towards it rather than jumping.
    s.addSample(at(150, 60, 70), 1.6, 4.0);
    EXPECT_NE(s.location(4.0).x, 150.0f);
    EXPECT_GT(s.linVelocity(4.0).x, 0.0f);
    // 2.6 s old: restarts there at rest.
    s.addSample(at(300, 60, 70), 2.4, 5.0);
    EXPECT_FLOAT_EQ(s.location(6.0).x, 300.0f);
    EXPECT_FLOAT_EQ(s.absVelocity(6.0), 0.0f);
}

TEST(KinematicStateSamples, PlaybackTreatsSamplesOlderThanAThirdOfASecondAsStale) {
    MotionSession session;
    session.handler->missionRecorder()->setState(MissionRecorder::Playing);
    KinematicState s;
    EXPECT_FLOAT_EQ(KinematicState::staleSampleLimit, 0.3f);
    s.addSample(at(0, 0, 0), 0.0, 0.0);
    s.addSample(at(10, 0, 0), 0.69, 1.0);
    EXPECT_FLOAT_EQ(s.location(2.0).x, 10.0f);
    session.handler->missionRecorder()->setState(MissionRecorder::Idle);
    KinematicState live;
    EXPECT_FLOAT_EQ(KinematicState::staleSampleLimit, 2.5f);
}

TEST(KinematicStateSamples, NonFiniteSamplesAreDroppedAndFutureStampsCountAsNow) {
    KinematicState s;
    s.addSample(at(1, 2, 3), 0.0, 0.0);
    const float nan = std::nanf("");
    s.addSample(at(nan, 2, 3), 0.5, 0.5);
    s.addSample(at(1, 2, 3, INFINITY), 0.5, 0.5);
    s.addSample(at(1, 2, 3), NAN, 0.5);
    EXPECT_FLOAT_EQ(s.location(1.0).x, 1.0f);
    EXPECT_EQ(s.channel(KinematicState::X).sampleCount(), 1);

    KinematicState f;
    f.addSample(at(5, 5, 5), 1e9, 10.0);
    EXPECT_DOUBLE_EQ(f.channel(KinematicState::X).referenceTime, 10.0);
}

// A damaged message can carry any finite float; extrapolating the largest ones overflowed.
TEST(KinematicStateSamples, HugeFiniteSamplesAreDroppedAndRatesStayFinite) {
    KinematicState s;
    s.addSample(at(1, 2, 3), 0.0, 0.0);
    s.addSample(at(-3.4e38f, 2, 3), 0.0, 0.0);
    s.addSample(at(1, 2, 1.5e8f), 0.1, 0.1);
    EXPECT_EQ(s.channel(KinematicState::X).sampleCount(), 1);
    EXPECT_FLOAT_EQ(s.location(-0.1).x, 1.0f);

    // Samples a hair apart under a tiny time constant aim at an enormous but bounded rate.
    KinematicState t;
    t.setTimeConstant(1e-30);
    t.addSample(at(0, 0, 0), 1.0, 1.0);
    t.addSample(at(9e7f, 0, 0), 1.0 + 1e-30, 1.0 + 1e-30);
    t.addSample(at(-9e7f, 0, 0), 1.0 + 2e-30, 1.0 + 2e-30);
    for (double when : {-5.0, 1.0, 7.0, 100.0}) {
        EXPECT_TRUE(std::isfinite(t.location(when).x)) << when;
        EXPECT_TRUE(std::isfinite(t.linVelocity(when).x)) << when;
    }
}

TEST(KinematicStateSamples, HeadingAcrossTheSeamKeepsAPositiveRate) {
    KinematicState s;
    s.setPositionDriven(false);
    s.setTimeConstant(0.75);
    s.addSample(at(0, 0, 0, 3.0f), 0.0, 0.0);
    s.addSample(at(0, 0, 0, 3.1f), 0.5, 0.5);
    s.addSample(at(0, 0, 0, 3.2f - kmath::kTwoPi), 1.0, 1.0);
    const FilteredChannel& h = s.channel(KinematicState::HEADING);
    EXPECT_GT(h.rateAt(1.0), 0.0f);
    EXPECT_LT(h.rateAt(1.0), 0.5f);
    // Extrapolated past the seam it comes out on the negative side.
    EXPECT_NEAR(s.angles(2.0).yaw.value(), 3.4f - kmath::kTwoPi, 0.05f);
}

// A steady turn, its samples half a second old on arrival: through the seam either way the
// extrapolation crosses the seam before the samples do, and must follow the turn as closely as
// the same turn away from the seam (it spun the long way round).
float worstTurnError(float start, float rate) {
    KinematicState s;
    s.setPositionDriven(false);
    s.setTimeConstant(0.75);
    float worst = 0.0f;
    for (int i = 0; i < 40; ++i) {
        const double t = 0.25 * i, now = t + 0.5;
        s.addSample(at(0, 0, 0, std::remainder(start + rate * float(t), kmath::kTwoPi)), t, now);
        if (i < 4) continue;
        const float truth = start + rate * float(now);
        worst = std::max(worst, std::fabs(std::remainder(s.angles(now).yaw.value() - truth, kmath::kTwoPi)));
    }
    return worst;
}

TEST(KinematicStateSamples, ATurnThroughTheSeamFollowsTheTurnAsAwayFromIt) {
    for (const float rate : {0.3f, -0.3f}) {
        const float away = worstTurnError(0.0f, rate);
        EXPECT_LT(away, 0.2f) << rate;
        EXPECT_LT(worstTurnError(rate > 0 ? 2.0f : -2.0f, rate), away + 0.01f) << rate;
    }
}

TEST(KinematicStateSamples, WithoutBlendTimeTheChannelFollowsTheSampleLine) {
    KinematicState s;
    s.setTimeConstant(-1.5);  // the period of rate index 4 is -1
    s.addSample(at(0, 0, 0), 0.0, 0.0);
    s.addSample(at(10, 0, 0), 1.0, 1.0);
    s.addSample(at(20, 0, 0), 2.0, 2.0);
    EXPECT_FLOAT_EQ(s.location(2.0).x, 20.0f);
    EXPECT_FLOAT_EQ(s.linVelocity(3.0).x, 10.0f);
    EXPECT_TRUE(std::isfinite(s.location(5.0).x));
}

TEST(KinematicStateParameters, PositionDrivenHasNoAnswer) {
    KinematicState s;
    float out = 123.0f;
    EXPECT_FALSE(s.getParameter(5, 0.0, out));
    EXPECT_FLOAT_EQ(out, 123.0f);
}

TEST(KinematicStateParameters, FlightParametersOfAnExtrapolatedAircraft) {
    struct Case {
        float speed, height;
        int id;
        float expected;
    } cases[] = {
        {40.0f / 1.9438444f, 0.0f, 16, 0.0f},  // below 50 knots indicated
        {600.0f, 0.0f, 16, 513.93f},           // capped at 999 knots
        {200.0f, 3000.0f, 16, 175.48f},
        {200.0f, 3000.0f, 5, 200.0f},
        {0.0f, 100.0f, 8, 0.0f},  // no sideslip at rest
    };
    for (const Case& c : cases) {
        KinematicState s;
        s.reset(0.0, at(0, 0, c.height), Vec3(0, c.speed, 0));
        s.setPositionDriven(false);
        float out = -1.0f;
        ASSERT_TRUE(s.getParameter(c.id, 0.0, out)) << c.id;
        EXPECT_NEAR(out, c.expected, 0.01f) << c.speed << " " << c.height;
    }
    KinematicState s;
    s.setPositionDriven(false);
    s.setThrottle(0.7f);
    float out = 0.0f;
    EXPECT_TRUE(s.getParameter(17, 0.0, out));
    EXPECT_FLOAT_EQ(out, 0.7f);
    EXPECT_FALSE(s.getParameter(27, 0.0, out));
}

TEST(KinematicStateParameters, StickFollowsTheAttitudeRates) {
    KinematicState s;
    s.reset(0.0, at(0, 0, 0), Vec3());
    s.channel(KinematicState::ROLL).rate = 3.0f;
    s.channel(KinematicState::PITCH).rate = 0.2f;
    s.channel(KinematicState::HEADING).rate = -0.35f;
    float stick[3];
    s.stickFromRates(stick, 0.0);
    EXPECT_FLOAT_EQ(stick[1], 1.0f);
    EXPECT_FLOAT_EQ(stick[0], -0.5f);
    EXPECT_FLOAT_EQ(stick[2], -0.5f);
}

}  // namespace
