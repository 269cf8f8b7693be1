// An aircraft started in the air with nobody at its controls (the player's, before the pilot
// acts): trimmed, it flies level on its heading at its start speed, whatever the frame rate.
#include <gtest/gtest.h>

#include <cmath>

#include "flightmodel/AircraftFlightModel.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;

struct TrimCase {
    int type;
    float height, speed;
    double frame;  // s
};

class StartTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(StartTrim, HoldsHeightSpeedAndHeadingHandsOff) {
    const TrimCase c = GetParam();
    AircraftFlightModel fm;
    fm.setMotionParams(c.type);
    fm.state().simplifiedAero = false;  // as the player's aircraft flies by default
    fm.startModelMotion(10.0, Pose(Vec3(1000, 2000, c.height), EulerAngles(Angle(0), Angle(0), Angle(0.7f))),
                        Vec3(0, c.speed, 0));
    ASSERT_TRUE(fm.trimLevelFlight(10.0)) << fm.tableName;
    S& s = fm.state();
    // It starts where and when it was put, with the controls at rest.
    EXPECT_FLOAT_EQ(s.x[S::kEast], 1000.0f);
    EXPECT_FLOAT_EQ(s.x[S::kNorth], 2000.0f);
    EXPECT_FLOAT_EQ(s.x[S::kHeight], c.height);
    EXPECT_EQ(fm.pitchStick, 0.0f);
    EXPECT_NEAR(s.x[S::kAirspeed], c.speed, 2.0f);
    fmtest::FlightDriver drive(fm, 10.0);
    float lowest = c.height, highest = c.height, slowest = c.speed, fastest = c.speed;
    for (double t = 0; t < 60.0; t += c.frame) {
        drive.frame(c.frame);
        lowest = std::fmin(lowest, s.x[S::kHeight]);
        highest = std::fmax(highest, s.x[S::kHeight]);
        slowest = std::fmin(slowest, s.x[S::kAirspeed]);
        fastest = std::fmax(fastest, s.x[S::kAirspeed]);
    }
    EXPECT_GT(lowest, c.height - 30.0f) << fm.tableName;
    EXPECT_LT(highest, c.height + 30.0f) << fm.tableName;
    EXPECT_GT(slowest, c.speed - 5.0f) << fm.tableName;
    EXPECT_LT(fastest, c.speed + 5.0f) << fm.tableName;
    EXPECT_NEAR(s.euler[2], 0.7f, 0.02f) << fm.tableName;
    EXPECT_LT(std::fabs(s.euler[0]), 0.02f) << fm.tableName;
}

// The F16 at the speed every aircraft starts with (the start caps it at 205 m/s), at the frame
// rates of a fast and of a slow machine; the F15 once.
INSTANTIATE_TEST_SUITE_P(Aircraft, StartTrim,
                         ::testing::Values(TrimCase{100, 3000, 205, 1.0 / 60.0}, TrimCase{100, 3000, 205, 1.0 / 20.0},
                                           TrimCase{100, 1000, 150, 1.0 / 45.0}, TrimCase{110, 4000, 205, 1.0 / 30.0}));

// On the ground there is nothing to trim.
TEST(StartTrim, NotOnTheGround) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.setTerrainHeight(600.0f);
    fm.startModelMotion(0.0, Pose(Vec3(0, 0, 600), EulerAngles()), Vec3());
    EXPECT_FALSE(fm.trimLevelFlight(0.0));
}

}  // namespace
