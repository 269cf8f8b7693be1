// The sample aircraft: their descriptions, the written files read back by the loader, and
// each of them flying: trimmed level flight held for a minute with the controls fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "flightmodel/AircraftFlightModel.h"
#include "flightmodel/StandardAtmosphere.h"
#include "platform/fs.h"
#include "tests/flightmodel/FlightModelTestSupport.h"
#include "tools/atkgen/AtkText.h"

namespace {

using S = FlightModelState;

TEST(SampleAircraft, TheSetIsComplete) {
    const std::vector<std::string> names = fmtest::sampleNames();
    for (const char* required : {"default", "F4", "F15", "F16", "C172R", "747"})
        EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << required;
}

TEST(SampleAircraft, EveryDescriptionIsFlyableAndReadsBack) {
    for (const std::string& name : fmtest::sampleNames()) {
        SCOPED_TRACE(name);
        const AtkFile file = fmtest::sampleFile(name);
        std::vector<std::string> problems;
        EXPECT_TRUE(checkFlyable(file, problems)) << (problems.empty() ? "" : problems[0]);

        const std::string bytes = encodeAtk(file);
        AeroTables t;
        ASSERT_TRUE(t.loadBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), name));
        EXPECT_EQ(std::memcmp(t.tableSource, file.tables, sizeof file.tables), 0);
        EXPECT_EQ(t.engineCount, int(file.enginePoints.size()));
        EXPECT_EQ(t.massData[9], file.massData[9]);
        EXPECT_EQ(t.gearSpringRate[1], file.gearSpringRate[1]);
        EXPECT_EQ(t.fixedGear, file.fixedGear != 0);
        EXPECT_FLOAT_EQ(t.engineRpm, file.engineRpm * 0.10471976f);
        EXPECT_FLOAT_EQ(t.flapsMaxInverse, 1.0f / file.flapsMax);
        EXPECT_EQ(encodeAtk(file), bytes);  // the writer is deterministic
        EXPECT_TRUE(checkExpandedTables(t, problems)) << (problems.empty() ? "" : problems[0]);
    }
}

TEST(SampleAircraft, AtkgenOutputLoadsAsDescribed) {
    for (const std::string& name : fmtest::sampleNames()) {
        SCOPED_TRACE(name);
        std::string written;
        ASSERT_TRUE(plat::fs::readFile(std::string(FLIGHTMODEL_ATKGEN_OUTPUT) + "/" + name + ".atk", written));
        EXPECT_EQ(written, encodeAtk(fmtest::sampleFile(name)));
        AeroTables t;
        EXPECT_TRUE(t.loadBytes(reinterpret_cast<const unsigned char*>(written.data()), written.size(), name));
        EXPECT_EQ(written.size(), AtkFile::fileSize(size_t(t.engineCount)));
    }
}

TEST(SampleAircraft, JetsLiftOneGAtOneHundredFiftyMetresPerSecond) {
    const AtmosphereSample air = standardAtmosphere(914.4f, 150.0f, 0.0f);
    for (const std::string& name : fmtest::sampleNames()) {
        AtkFile file = fmtest::sampleFile(name);
        if (file.engineKind != 1) continue;
        AeroTables t = fmtest::loadedTables(file);
        const float weight = (file.fuelWeight + 10000.0f) * 0.45359f * 9.81f;
        const float q = 0.5f * air.density * 150.0f * 150.0f * file.wingArea * 0.3048f * 0.3048f;
        const float needed = weight / q;
        const float alphaMax = t.lookup(6, air.mach, 3000.0f);
        const float best = t.lookup(0, air.mach, 3000.0f) + t.lookup(1, air.mach, 3000.0f) * alphaMax;
        EXPECT_LT(needed, 0.6f * best) << name;
    }
}

TEST(TextDescription, ErrorsNameTheLine) {
    AtkFile f;
    std::string error;
    EXPECT_FALSE(parseAtkText("wingSpan 30\nwingArea x\n", f, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(parseAtkText("noSuchKey 1\n", f, error));
    EXPECT_FALSE(parseAtkText("massData 1 2 3\n", f, error));
    EXPECT_FALSE(parseAtkText("table.42 1\n", f, error));
    EXPECT_FALSE(parseAtkText("table.5 1 2\n", f, error));
    EXPECT_FALSE(parseAtkText("fixedGear 0.5\n", f, error));
    ASSERT_TRUE(parseAtkText("table.5 1 2 3 # comment\nenginePoint 1 2 3\nenginePoint 4 5 6\naltitudeBreakpoints 0 1 2\n", f, error))
        << error;
    EXPECT_EQ(f.tables[5][4], 2.0f);
    EXPECT_EQ(f.enginePoints.size(), 2u);
    EXPECT_EQ(f.altitudeBreakpoints[4], 1.0f);
}

struct FlightCase {
    int type;
    float height, speed;
};

class LevelFlight : public ::testing::TestWithParam<FlightCase> {};

// Trimmed at a height and speed and left alone for 60 s, the aircraft must stay level: a sign
// or unit error in any force, moment or equation shows up as a climb, a dive or a roll-off.
TEST_P(LevelFlight, HoldsItsHeightForAMinuteWithTheControlsHeld) {
    const FlightCase c = GetParam();
    AircraftFlightModel fm;
    fm.setMotionParams(c.type);
    fm.state().simplifiedAero = true;  // as the motion framework builds it
    fm.state().weightFloor = false;
    fm.startModelMotion(0.0, Pose(Vec3(0, 0, c.height), EulerAngles(Angle(0), Angle(0), Angle(0.7f))),
                        Vec3(0, c.speed, 0));
    ASSERT_TRUE(fmtest::trimLevelFlight(fm, 0.0)) << fm.tableName;
    S& s = fm.state();
    // A nudge in pitch rate and sideslip: the short period and the yaw oscillation must die out.
    s.x[S::kQ] = 0.02f;
    s.x[S::kV] = 0.01f * c.speed;
    fmtest::FlightDriver drive(fm, 0.0);
    float lowest = c.height, highest = c.height, slowest = c.speed, fastest = c.speed, roll = 0;
    for (int i = 0; i < 60 * 60; ++i) {
        drive.frame(1.0 / 60.0);
        lowest = std::fmin(lowest, s.x[S::kHeight]);
        highest = std::fmax(highest, s.x[S::kHeight]);
        slowest = std::fmin(slowest, s.x[S::kAirspeed]);
        fastest = std::fmax(fastest, s.x[S::kAirspeed]);
        roll = std::fmax(roll, std::fabs(s.euler[0]));
    }
    EXPECT_GT(lowest, c.height - 50.0f) << fm.tableName;
    EXPECT_LT(highest, c.height + 50.0f) << fm.tableName;
    EXPECT_GT(slowest, 0.95f * c.speed) << fm.tableName;
    EXPECT_LT(fastest, 1.05f * c.speed) << fm.tableName;
    EXPECT_LT(roll, 0.02f) << fm.tableName;
    EXPECT_NEAR(s.euler[2], 0.7f, 0.05f) << fm.tableName;
    // It went the way it pointed: about a minute of flight along the heading.
    const float distance = std::hypot(s.x[S::kNorth], s.x[S::kEast]);
    EXPECT_NEAR(distance, 60.0f * c.speed, 0.05f * 60.0f * c.speed) << fm.tableName;
    EXPECT_NEAR(std::atan2(s.x[S::kEast], s.x[S::kNorth]), 0.7f, 0.05f) << fm.tableName;
    EXPECT_LT(std::fabs(s.x[S::kQ]), 0.002f) << fm.tableName;
    EXPECT_LT(std::fabs(s.x[S::kBeta]), 0.002f) << fm.tableName;
}

INSTANTIATE_TEST_SUITE_P(SampleAircraft, LevelFlight,
                         ::testing::Values(FlightCase{100, 3000, 200},  // F16
                                           FlightCase{110, 3000, 200},  // F15
                                           FlightCase{120, 3000, 200},  // F4
                                           FlightCase{150, 3000, 200},  // Mig21
                                           FlightCase{180, 3000, 200},  // Mig29
                                           FlightCase{212, 3000, 200},  // 747
                                           FlightCase{130, 1000, 45},   // C172R
                                           FlightCase{999, 3000, 200}), // no tables: F15
                         [](const auto& info) { return "type" + std::to_string(info.param.type); });

}  // namespace

namespace {

// Fast and low the short-period pitch motion is at its quickest: held for the timers' 0.05 s
// the forces lagged it, and above about 400 m/s at 1000 m it grew until the pitch rate hit
// its limit. Trimmed there and nudged, with the controls held it must die out.
TEST(SampleAircraftFastAndLow, ThePitchMotionDiesOutWithTheControlsHeld) {
    const FlightCase cases[] = {{100, 1000, 440}, {180, 1000, 420}, {110, 1000, 390}};
    for (const FlightCase& c : cases) {
        AircraftFlightModel fm;
        fm.setMotionParams(c.type);
        fm.state().simplifiedAero = true;
        fm.state().weightFloor = false;
        fm.startModelMotion(0.0, Pose(Vec3(0, 0, c.height), EulerAngles()), Vec3(0, 200, 0));
        S& s = fm.state();
        s.x[S::kAirspeed] = c.speed;  // a start is capped at 205 m/s
        ASSERT_TRUE(fmtest::trimLevelFlight(fm, 0.0)) << fm.tableName;
        s.x[S::kQ] = 0.05f;
        fmtest::FlightDriver drive(fm, 0.0);
        float largest = 0.0f;
        bool finite = true;
        for (int i = 0; i < 20 * 60; ++i) {
            drive.frame(1.0 / 60.0);
            for (float x : s.x) finite = finite && std::isfinite(x);
            if (i >= 2 * 60) largest = std::fmax(largest, std::fabs(s.x[S::kQ]));
        }
        EXPECT_TRUE(finite) << fm.tableName;
        EXPECT_LT(largest, 0.02f) << fm.tableName;
    }
}

}  // namespace
