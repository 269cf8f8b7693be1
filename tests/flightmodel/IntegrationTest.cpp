// Start, sub-stepped integration, attitude and atmosphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "flightmodel/AircraftFlightModel.h"
#include "flightmodel/StandardAtmosphere.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;

// Checks how a flight is started and how elapsed time is turned into motion, then the attitude and
// atmosphere calculations below that. The planning tests call subStepPlan directly; the later ones
// load an aircraft with setMotionParams, place it with startModelMotion and then integrate to an
// absolute time, and that order matters because a start without loaded tables is refused. Results
// are read from the model's FlightModelState, whose x array holds the integrated values and dx0 to
// dx2 their rates. The attitude and atmosphere tests need no aircraft.
Pose poseAt(float east, float north, float height, float pitch = 0, float roll = 0, float yaw = 0) {
    return Pose(Vec3(east, north, height), EulerAngles(Angle(pitch), Angle(roll), Angle(yaw)));
}

// subStepPlan writes the length of each pass into the array and returns their number. A zero or
// negative gap still gives one pass, of length zero, so the count in these cases is at least one.
TEST(Integration, SubStepsAreFixedAndLongGapsAreCut) {
    struct Case {
        float gap;
        std::vector<float> steps;
    };
    const std::vector<Case> cases = {
        {0.06f, {0.025f, 0.025f, 0.01f}},
        {0.0f, {0.0f}},
        {-1.0f, {0.0f}},  // time running backwards integrates nothing
        {1.0f / 60.0f, {1.0f / 60.0f}},
        {0.51f, std::vector<float>(20, 0.025f)},  // 0.5 s, the last pass of step 0
        {2.0f, std::vector<float>(21, 0.025f)},   // a long pause runs 0.525 s
    };
    for (const Case& c : cases) {
        float steps[AircraftFlightModel::kMaxSubSteps + 1];
        // Starting from 100 rather than 0 makes the float subtraction of the two times round,
        // which is why the steps are compared to within 1e-4.
        const float start = 100.0f;
        const int n = AircraftFlightModel::subStepPlan(start + c.gap, start, steps);
        std::vector<float> got(steps, steps + n);
        // This gap ends in a pass of about zero length. It is checked and removed here so that the
        // 20 full passes left match the table.
        if (c.gap == 0.51f) {
            EXPECT_NEAR(got.back(), 0.0f, 1e-4f);
            got.pop_back();
        }
        ASSERT_EQ(got.size(), c.steps.size()) << c.gap;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.steps[i], 1e-4f) << c.gap << " " << i;
    }
}

// Every gap below the clamp is integrated whole: n full passes by trunc(gap x 40), then one
// pass of the remainder.
TEST(Integration, EveryGapIsIntegratedWhole) {
    for (int k = 2; k <= 100; ++k) {
        const float gap = 0.005f * float(k);
        float steps[AircraftFlightModel::kMaxSubSteps + 1];
        const int passes = AircraftFlightModel::subStepPlan(gap, 0.0f, steps);
        // The product is taken in double because a float product could round up to a whole number
        // and count one pass too many. For a gap of 0.06 it is 2.4, so n is 2 and the remainder is
        // 0.06 - 0.05 = 0.01.
        const int n = int(double(gap) * 40.0);
        const double r = std::max(0.0, double(gap) - 0.025 * n);
        ASSERT_EQ(passes, n + 1) << gap;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(steps[i], 0.025f) << gap << " pass " << i;
            sum += steps[i];
        }
        EXPECT_NEAR(steps[n], r, 1e-6) << gap;
        sum += steps[n];
        EXPECT_NEAR(sum, gap, 1e-6) << gap;
    }
}

// Ground covered must not depend on the frame rate.
TEST(Integration, TenAndSixtyFramesPerSecondFlyTheSameDistance) {
    // A 0.1 s gap is split into several passes, while 1/60 s fits in a single pass shorter than
    // 0.025 s, so the two runs take different steps over the same 60 s.
    auto distanceAt = [](double frameGap) {
        AircraftFlightModel fm;
        fm.setMotionParams(110);
        fm.state().simplifiedAero = true;
        fm.state().weightFloor = false;
        fm.startModelMotion(0.0, poseAt(0, 0, 3000), Vec3(0, 200, 0));
        EXPECT_TRUE(fmtest::trimLevelFlight(fm, 0.0));
        fmtest::FlightDriver drive(fm, 0.0);
        drive.run(60.0, frameGap);
        const S& s = fm.state();
        return std::hypot(s.x[S::kNorth], s.x[S::kEast]);
    };
    const float slow = distanceAt(0.1), fast = distanceAt(1.0 / 60.0);
    // Requires more than 9000 m, since two aircraft that barely moved would also agree with each
    // other.
    EXPECT_GT(fast, 60.0f * 150.0f);
    EXPECT_NEAR(slow, fast, 0.01f * fast);
}

TEST(Integration, APauseIntegratesHalfASecondAndAQuarter) {
    AircraftFlightModel fm;
    fm.setMotionParams(110);
    fm.startModelMotion(10.0, poseAt(0, 0, 3000), Vec3(0, 150, 0));
    S& s = fm.state();
    // A constant engine-speed rate shows how much time the integration covered.
    for (float* d : {s.dx0, s.dx1, s.dx2}) d[S::kEngineSpeed] = 1.0f;
    // With all three stored rates at 1 per second, the gain in engine speed equals the seconds
    // integrated: 21 passes of 0.025 s give 0.525.
    const float before = s.x[S::kEngineSpeed];
    fm.integrate(12.0f);
    EXPECT_NEAR(s.x[S::kEngineSpeed] - before, 0.525f, 1e-3f);
    // Both clocks move to the full 12 s although only 0.525 s was flown. The other 1.475 s is
    // dropped, so the next call does not try to catch up.
    EXPECT_FLOAT_EQ(fm.aeroTime, 12.0f);
    EXPECT_FLOAT_EQ(fm.positionTime, 12.0f);
}

TEST(Integration, AStartCloseAboveTheGroundIsAGroundStart) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.setTerrainHeight(0.0f);
    // Only position and heading survive this start: the 120 m/s, the pitch and the roll are all
    // discarded.
    fm.startModelMotion(5.0, poseAt(100, 200, 3.0f, 0.2f, 0.3f, 1.0f), Vec3(0, 120, 0));
    const S& s = fm.state();
    const AeroTables& t = *fm.tables();
    EXPECT_EQ(s.x[S::kAirspeed], 0.0f);
    EXPECT_EQ(s.x[S::kU], 0.0f);
    EXPECT_EQ(s.act[S::kBrakeLeft], 1.5707964f);
    EXPECT_EQ(s.act[S::kBrakeRight], 1.5707964f);
    EXPECT_EQ(s.act[S::kFlaps], t.flapsMax);
    EXPECT_EQ(s.x[S::kPower], -52.0f);
    EXPECT_FALSE(s.engineRunning);
    // The euler array is ordered roll, pitch, yaw, whereas poseAt takes pitch before roll.
    EXPECT_NEAR(s.euler[0], 0.0f, 1e-6f);  // level ...
    EXPECT_NEAR(s.euler[1], 0.0f, 1e-6f);
    EXPECT_NEAR(s.euler[2], 1.0f, 1e-5f);  // ... with the start heading kept
    EXPECT_NEAR(s.x[S::kHeight], 2.0f * t.gearPoints[0][2] * 0.95f, 1e-5f);
    EXPECT_TRUE(s.onGround);
    EXPECT_TRUE(fm.lastGearContact[0] && fm.lastGearContact[1] && fm.lastGearContact[2]);
}

TEST(Integration, AnAirStartFliesAlongTheNose) {
    AircraftFlightModel fm;
    fm.setMotionParams(110);
    // The velocity points East but the heading is 0.5 rad, so only its length can count. Capped at
    // 205 m/s and turned along the nose, it gives about 179.9 m/s North and 98.3 m/s East.
    fm.startModelMotion(0.0, poseAt(10, 20, 3000, 0.0f, 0.0f, 0.5f), Vec3(300, 0, 0));
    const S& s = fm.state();
    EXPECT_FLOAT_EQ(s.x[S::kAirspeed], 205.0f);  // the jet start speed is capped
    EXPECT_NEAR(s.dx0[S::kNorth], 205.0f * std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(s.dx0[S::kEast], 205.0f * std::sin(0.5f), 1e-3f);
    // Pose takes East first, so the 10 and 20 passed above arrive as East 10 and North 20.
    EXPECT_EQ(s.x[S::kNorth], 20.0f);
    EXPECT_EQ(s.x[S::kEast], 10.0f);
    EXPECT_FLOAT_EQ(s.x[S::kPower], 40.0f);
    EXPECT_EQ(s.x[S::kWeight], 10000.0f);
    EXPECT_FALSE(s.onGround);
}

TEST(Integration, AStartWithoutAircraftTablesIsRefused) {
    fmtest::LogCapture log;
    AircraftFlightModel fm;  // no setMotionParams yet
    fm.startModelMotion(0.0, poseAt(0, 0, 2000), Vec3(0, 150, 0));
    // A refused start leaves the state untouched: the height stays 0 instead of becoming 2000.
    EXPECT_EQ(fm.state().x[S::kAirspeed], 0.0f);
    EXPECT_EQ(fm.state().x[S::kHeight], 0.0f);
    EXPECT_TRUE(log.contains("start refused"));
    fm.integrate(1.0f);  // nothing to integrate either
    EXPECT_EQ(fm.state().x[S::kHeight], 0.0f);
}

TEST(Integration, TheHeightStaysAboveTheGroundClamp) {
    AircraftFlightModel fm;
    fm.setMotionParams(110);
    fm.setTerrainHeight(100.0f);
    // Nose down 0.6 rad at 200 m/s is a descent of about 113 m/s, so the 100 m above the terrain
    // is used up early in the 10 s run. The limit checked is 1.5 m above the terrain height of 100
    // m.
    fm.startModelMotion(0.0, poseAt(0, 0, 200, -0.6f), Vec3(0, 200, 0));
    fmtest::FlightDriver drive(fm, 0.0, 100.0f);
    for (int i = 0; i < 600; ++i) {
        drive.frame(1.0 / 60.0);
        ASSERT_GE(fm.state().x[S::kHeight], 101.5f - 1e-3f);
    }
}

TEST(Integration, WeightFloorRaisesALightAircraft) {
    AircraftFlightModel fm;
    fm.setMotionParams(110);
    fm.startModelMotion(0.0, poseAt(0, 0, 3000), Vec3(0, 150, 0));
    fm.state().weightFloor = true;
    fm.handleInput(26, 1500.0f, 0, 0, 0, nullptr);
    fm.integrate(0.02f);
    EXPECT_EQ(fm.state().x[S::kWeight], 2000.0f);
    EXPECT_EQ(fm.state().baseWeight, 2000.0f);
}

TEST(Attitude, LevelWingsKeepsTheHeadingOfAPitchedAircraft) {
    FlightModelState s;
    const float pitch = 0.1f, yaw = 0.8f;
    // The quaternion of a yaw followed by a pitch with no roll, written out as half-angle
    // products.
    s.x[S::kQ0] = std::cos(pitch / 2) * std::cos(yaw / 2);
    s.x[S::kQ1] = -std::sin(pitch / 2) * std::sin(yaw / 2);
    s.x[S::kQ2] = std::sin(pitch / 2) * std::cos(yaw / 2);
    s.x[S::kQ3] = std::cos(pitch / 2) * std::sin(yaw / 2);
    for (int i = 0; i < 4000; ++i) s.levelWings();  // 100 s of sub-steps on the ground
    // A tiny heading error per call would add up over 4000 calls, so this bounds the total drift.
    EXPECT_NEAR(s.euler[2], yaw, 1e-4f);
    EXPECT_NEAR(s.euler[1], pitch, 1e-4f);
    EXPECT_NEAR(s.euler[0], 0.0f, 1e-6f);
}

TEST(Attitude, TheMatrixTurnsWorldIntoBodyAxes) {
    FlightModelState s;
    const float yaw = 0.5f;  // heading from North towards East
    s.x[S::kQ0] = std::cos(yaw / 2);
    s.x[S::kQ3] = std::sin(yaw / 2);
    s.updateAttitude();
    // The matrix takes world to body, so its transpose takes the body's nose axis back to world.
    // With the direction reversed, the East part would come out negative.
    const Vec3 nose = Matrix3::transformTransposed(s.attitudeMatrix, Vec3(1, 0, 0));
    EXPECT_NEAR(nose.x, std::cos(yaw), 1e-6f);  // North
    EXPECT_NEAR(nose.y, std::sin(yaw), 1e-6f);  // East
    EXPECT_NEAR(nose.z, 0.0f, 1e-6f);
}

TEST(Atmosphere, StandardValues) {
    const float speed = 100.0f;
    // Temperature is not returned, so it is recovered from the Mach number: speed / mach is the
    // speed of sound, and its square divided by the gas constant of air times 1.4 is the
    // temperature. At sea level that is about 340.3 m/s and 288.15 K.
    auto temperature = [&](float h) {
        const float m = standardAtmosphere(h, speed, 0.0f).mach;
        return (speed / m) * (speed / m) / 401.8743f;
    };
    EXPECT_NEAR(temperature(0.0f), 288.15f, 0.01f);
    EXPECT_NEAR(temperature(11000.0f), 216.77f, 0.01f);  // just below 11,000 m geopotential
    EXPECT_NEAR(temperature(15000.0f), 216.65f, 0.01f);
    EXPECT_NEAR(standardAtmosphere(0.0f, speed, 0.0f).density, 1.225f, 1e-3f);
    EXPECT_NEAR(standardAtmosphere(3000.0f, speed, 0.0f).densityRatio, 0.742f, 2e-3f);
    // Held to -500 .. 20000 m.
    EXPECT_EQ(standardAtmosphere(90000.0f, speed, 0.0f).density, standardAtmosphere(20000.0f, speed, 0.0f).density);
    EXPECT_EQ(standardAtmosphere(-9000.0f, speed, 0.0f).density, standardAtmosphere(-500.0f, speed, 0.0f).density);
}

}  // namespace
