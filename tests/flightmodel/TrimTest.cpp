// An aircraft started in the air with nobody at its controls (the player's, before the pilot
// acts): trimmed, it flies level on its heading at its start speed, whatever the frame rate.
#include <gtest/gtest.h>

#include <cmath>

#include "MMotion/MotionInput.h"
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

// Single1's start, flown as the player's stick path flies it: the centred stick sent every frame.
// For two minutes the jet keeps its height and its pitch; then the trim keys each step the
// pilot's trim by a degree from the trimmed start, and a few presses take the nose up or down.
TEST(StartTrim, TheMissionStartHoldsTwoMinutesAndTheTrimKeysStepFromIt) {
    constexpr float kHeight = 3000.0f, kDegree = 0.017453292f;
    auto started = [&](AircraftFlightModel& fm) {
        fm.setMotionParams(100);
        fm.state().simplifiedAero = false;
        fm.startModelMotion(10.0, Pose(Vec3(110000, 116000, kHeight), EulerAngles()), Vec3(200, 200, 0));
        return fm.trimLevelFlight(10.0);
    };
    auto fly = [](AircraftFlightModel& fm, fmtest::FlightDriver& drive, double seconds, float& low, float& high,
                  float& pitchLow, float& pitchHigh) {
        const double frame = 1.0 / 30.0;
        for (double t = 0; t < seconds; t += frame) {
            MotionInput centred = MotionInput::joystick(0.0f, -0.0f);
            fm.handleInput(centred);
            drive.frame(frame);
            const S& s = fm.state();
            low = std::fmin(low, s.x[S::kHeight]), high = std::fmax(high, s.x[S::kHeight]);
            pitchLow = std::fmin(pitchLow, s.euler[1]), pitchHigh = std::fmax(pitchHigh, s.euler[1]);
        }
    };
    auto press = [](AircraftFlightModel& fm, float step) {
        MotionInput in;
        in.type = 35;  // as the cockpit sends a trim key
        in.value = fm.getParameter(49, SimTime(0.0)) + step;
        fm.handleInput(in);
    };
    AircraftFlightModel fm;
    ASSERT_TRUE(started(fm));
    const float pitch = fm.state().euler[1];
    fmtest::FlightDriver drive(fm, 10.0);
    float low = kHeight, high = kHeight, pitchLow = pitch, pitchHigh = pitch;
    fly(fm, drive, 120.0, low, high, pitchLow, pitchHigh);
    EXPECT_GT(low, kHeight - 100.0f);
    EXPECT_LT(high, kHeight + 100.0f);
    EXPECT_GT(pitchLow, pitch - 3.0f * kDegree);
    EXPECT_LT(pitchHigh, pitch + 3.0f * kDegree);

    // The keys step the pilot's trim, which the trimmed start leaves at 0 (Trim Down adds).
    EXPECT_FLOAT_EQ(fm.getParameter(49, SimTime(0.0)), 0.0f);
    struct KeyCase {
        float step;  // per press
        int presses;
        int climbs;  // sign of the height change 30 s on
    } cases[] = {{-kDegree, 6, +1}, {kDegree, 6, -1}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.step);
        AircraftFlightModel keyed;
        ASSERT_TRUE(started(keyed));
        for (int i = 0; i < c.presses; ++i) press(keyed, c.step);
        EXPECT_NEAR(keyed.getParameter(49, SimTime(0.0)), c.presses * c.step, 1e-5f);
        fmtest::FlightDriver keyedDrive(keyed, 10.0);
        float l = kHeight, h = kHeight, pl = 0, ph = 0;
        fly(keyed, keyedDrive, 30.0, l, h, pl, ph);
        EXPECT_GT(c.climbs * (keyed.state().x[S::kHeight] - kHeight), 50.0f);
    }
}

// On the ground there is nothing to trim.
TEST(StartTrim, NotOnTheGround) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.setTerrainHeight(600.0f);
    fm.startModelMotion(0.0, Pose(Vec3(0, 0, 600), EulerAngles()), Vec3());
    EXPECT_FALSE(fm.trimLevelFlight(0.0));
}

}  // namespace
