// Channels and the extrapolated state of a network-slaved entity.
#include <gtest/gtest.h>

#include <cmath>

#include "CEntity/KinematicChannel.h"
#include "CEntity/KinematicState.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/Scalar.h"

// Starting from value 0 and rate 1 at time 10 with acceleration 2, the value at 12 is 1*2 +
// 2*2*2/2 = 6. At 20 and at 100 the lead is held at 6 s, giving 6 + 36 = 42. A time before the
// start, 9, gives the start value and is not extrapolated backwards.
TEST(KinematicChannel, ExtrapolatesAtMostSixSecondsAhead) {
    KinematicChannel c;
    c.restart(0.0f, 10.0, 1.0f);
    c.acceleration = 2.0f;
    struct Case {
        double t;
        float value;
    } cases[] = {{12.0, 6.0f}, {20.0, 42.0f}, {100.0, 42.0f}, {9.0, 0.0f}};
    for (const Case& k : cases) EXPECT_FLOAT_EQ(c.valueAt(k.t, true), k.value) << k.t;
    EXPECT_FLOAT_EQ(c.rateAt(12.0), 5.0f);

    // Freezing holds the value at its start, 0 instead of 6.
    c.frozen = 1;
    EXPECT_FLOAT_EQ(c.valueAt(12.0, true), 0.0f);
    EXPECT_FLOAT_EQ(c.rateAt(12.0), 5.0f);  // the rate still extrapolates
}

TEST(KinematicChannel, WrapsOnceEachWay) {
    KinematicChannel c;
    c.setRange(-kmath::kPi, kmath::kPi, true);
    EXPECT_FLOAT_EQ(c.wrap(4.0f), 4.0f - kmath::kTwoPi);
    // 10 - 6.283 = 3.717 is still more than pi: one turn is taken off per call, so an input must
    // lie within a turn of the range to end up inside it.
    EXPECT_FLOAT_EQ(c.wrap(10.0f), 10.0f - kmath::kTwoPi);  // still above the range
    EXPECT_FLOAT_EQ(c.wrap(-4.0f), -4.0f + kmath::kTwoPi);
}

namespace {
class FlatTerrain : public CLTgenAPI {
public:
    float getTerrainHeight(float, float) override { return 100.0f; }
};
}  // namespace

TEST(KinematicState, GroundOffsetClampsTheHeight) {
    FlatTerrain terrain;
    // The global points at a local object, so it has to be cleared before the test returns.
    theCLTgenAPI = &terrain;
    KinematicState s;
    s.reset(0.0, Pose(Vec3(0, 0, 90), EulerAngles()), Vec3());
    EXPECT_FLOAT_EQ(s.location(1.0).z, 90.0f);  // no clamp by default
    s.setGroundOffset(2.0f);
    // The floor is the terrain less the offset, 100 - 2 = 98: a height of 90 is raised to it,
    // while 99 is already above and stays.
    EXPECT_FLOAT_EQ(s.location(1.0).z, 98.0f);
    s.reset(0.0, Pose(Vec3(0, 0, 99), EulerAngles()), Vec3());
    EXPECT_FLOAT_EQ(s.location(1.0).z, 99.0f);
    theCLTgenAPI = nullptr;
}

TEST(KinematicState, AnswersAttitudeAndVelocity) {
    KinematicState s;
    Pose pose(Vec3(1, 2, 3), EulerAngles(Angle(0.1f), Angle(0.2f), Angle(3.0f)));
    s.reset(5.0, pose, Vec3(-10, 0, 0));
    EulerAngles a = s.angles(6.0);
    EXPECT_FLOAT_EQ(a.pitch.value(), 0.1f);
    EXPECT_FLOAT_EQ(a.roll.value(), 0.2f);
    EXPECT_FLOAT_EQ(a.yaw.value(), 3.0f);
    EXPECT_FLOAT_EQ(s.location(6.0).x, -9.0f);
    // Position-driven (the default): velocity from the position channels.
    EXPECT_FLOAT_EQ(s.linVelocity(6.0).x, -10.0f);
    EXPECT_FLOAT_EQ(s.absVelocity(6.0), 10.0f);
    // 200 units at a speed of 10 take 20 s; without velocity the answer is infinity, not zero.
    EXPECT_DOUBLE_EQ(s.timeToTravel(6.0, 200.0f), 20.0);

    s.reset(5.0, pose, Vec3());
    EXPECT_TRUE(std::isinf(s.timeToTravel(6.0, 200.0f)));
}
