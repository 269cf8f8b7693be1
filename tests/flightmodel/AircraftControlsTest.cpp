// The flight model as the motion framework and the autopilot see it: aircraft selection,
// throttle, stick for a load factor, parameters, touchdown, animated parts and the debug log.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "flightmodel/AircraftFlightModel.h"
#include "kernel/SimSettings.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;

// Places the aircraft at x = y = 0 with pitch and roll 0. The height is in metres and the yaw in
// radians, so 1.5707964 heads east.
Pose level(float height, float yaw = 0.0f) { return Pose(Vec3(0, 0, height), EulerAngles(Angle(0), Angle(0), Angle(yaw))); }

// Writes to the settings file that SimSettings names at that moment, so a test must choose its
// program folder first. A failed ASSERT_TRUE in here leaves only this helper, and the calling test
// goes on.
void setDebug(int on) {
    ASSERT_TRUE(plat::ini::writeString("FlightModel", "Debug", on ? "1" : "0", SimSettings::instance().filePath(0).c_str()));
}

MotionInput input(int type, float value = 0, float value2 = 0, int state = 0) {
    MotionInput in;
    in.type = type;
    in.value = value;
    in.value2 = value2;
    in.state = state;
    return in;
}

// A file that cannot be opened gives an empty list, so callers check the number of rows before
// they index into it.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The list starts with one empty field, so n commas give n + 1 fields: "a,,b" gives three, the
// middle one empty, and an empty row gives one. Quotes have no special meaning.
std::vector<std::string> split(const std::string& row) {
    std::vector<std::string> out(1);
    for (char c : row) {
        if (c == ',')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

TEST(AircraftControls, TypeNumbersPickTablesAndThrottleCaps) {
    struct Case {
        int type;
        const char* table;
        float cap;
    };
    for (const Case& c : {Case{100, "F16", 1.0f}, Case{101, "F15", 1.0f}, Case{130, "C172R", 1.0f},
                          Case{215, "F117", 0.77f}, Case{217, "A10", 0.77f}}) {
        AircraftFlightModel fm;
        fm.setMotionParams(c.type);
        EXPECT_EQ(fm.tableName, c.table) << c.type;
        EXPECT_FLOAT_EQ(fm.throttleLimit, c.cap) << c.type;
        EXPECT_EQ(fm.aircraftType(), c.type);
        EXPECT_EQ(fm.motionType(), 30);
        EXPECT_EQ(fm.category(), 2);
        EXPECT_EQ(fm.aircraftInterface(), static_cast<AircraftControls*>(&fm));
    }
}

TEST(AircraftControls, ThrottleLeverSetsPowerAtOnce) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.startModelMotion(0.0, level(3000), Vec3(0, 200, 0));
    // The lever is not proportional to power: the first 0.77 of travel gives 50, the last 0.23 the
    // other 50. No time step runs between setting and reading, so an engine that spools up
    // gradually would fail here.
    for (auto [lever, power] : {std::pair{0.0f, 0.0f}, {0.77f, 50.0f}, {1.0f, 100.0f}}) {
        fm.setThrottle(lever);
        EXPECT_NEAR(fm.powerSetting(), power, 0.01f) << lever;
        EXPECT_FLOAT_EQ(fm.getParameter(10, 0.0), lever);
    }
    // The engine-speed indicator at full power.
    EXPECT_NEAR(fm.getParameter(17, 0.0), 119.822f, 1e-3f);
}

TEST(AircraftControls, StickForLoadFactor) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.startModelMotion(0.0, level(3000), Vec3(0, 150, 0));
    // The limits come from the loaded table, so the expected values below follow the aircraft's
    // data instead of fixed numbers.
    const float nMax = fm.tables()->loadFactorMax, nMin = fm.tables()->loadFactorMin;
    // Above 128.6 m/s the angle of attack does not enter.
    fm.state().x[S::kAlpha] = 0.1f;
    // The extra load, 3 - 1 = 2 g, is divided by the extra load the table allows. With a limit of
    // 9 g that would be -2 / 8 = -0.25; negative is a pull.
    EXPECT_FLOAT_EQ(fm.stickForLoadFactor(150, 3), -2.0f / (nMax - 1.0f));
    for (float a : {50.0f, 150.0f}) EXPECT_FLOAT_EQ(fm.stickForLoadFactor(a, 1), 0.0f) << a;
    // Below 1 g the lower limit scales the stick, and so does speed as a fraction of 300 m/s. With
    // a limit of -3 g this would be 0.25 * 150 / 300 = 0.125, a push.
    EXPECT_FLOAT_EQ(fm.stickForLoadFactor(150, 0), -1.0f / (nMin - 1.0f) * 150 * 0.003333333f);
    // This speed is under 128.6 m/s, where the angle of attack set above does enter, so only the
    // sign is checked.
    EXPECT_LT(fm.stickForLoadFactor(100, 3), 0.0f);  // pulls

    // A table of exactly 1 g leaves nothing to scale: neutral, not a division by zero.
    AeroTables& t = *fm.tables();
    // Aircraft of one type share a table set, so the limits are put back afterwards; otherwise
    // later models of type 100 would still see 1 g.
    const float keepMax = t.loadFactorMax, keepMin = t.loadFactorMin;
    t.loadFactorMax = t.loadFactorMin = 1.0f;
    for (auto [a, n] : {std::pair{150.0f, 3.0f}, {100.0f, 3.0f}, {150.0f, 0.0f}})
        EXPECT_EQ(fm.stickForLoadFactor(a, n), 0.0f);
    t.loadFactorMax = keepMax;
    t.loadFactorMin = keepMin;
}

TEST(AircraftControls, IndicatedAirspeedAndTimeToPass) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.startModelMotion(0.0, level(3000), Vec3(0, 200, 0));
    S& s = fm.state();
    struct Case {
        float tas, height, low, high;
    };
    // Below 50 knots indicated: 0; never above 999 knots (513.93 m/s).
    for (const Case& c : {Case{20, 3000, 0, 0}, Case{600, 0, 513.9, 513.94}, Case{2000, 10000, 513.9, 513.94},
                          Case{100, 0, 95, 100}}) {
        // The state is overwritten directly and read back without a time step. 20 m/s is about 39
        // knots and reads 0, while 600 m/s at sea level is held at the upper limit.
        s.x[S::kAirspeed] = c.tas;
        s.x[S::kHeight] = c.height;
        const float ias = fm.getParameter(16, 0.0);
        EXPECT_GE(ias, c.low) << c.tas;
        EXPECT_LE(ias, c.high) << c.tas;
    }
    s.x[S::kAirspeed] = 200;
    EXPECT_DOUBLE_EQ(fm.timeToPass(0.0, 1000).seconds(), 5.0);
    s.x[S::kAirspeed] = 0;
    // At zero speed the point is never reached, and the answer is the special "never" time instead
    // of a division by zero.
    EXPECT_DOUBLE_EQ(fm.timeToPass(0.0, 1000).seconds(), kSimTimeNever);
    EXPECT_EQ(fm.getParameter(50, 0.0), 0.0f);
    EXPECT_EQ(fm.getParameter(-1, 0.0), 0.0f);
}

TEST(AircraftControls, GearTouchdownIsReportedOnce) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.startModelMotion(0.0, level(50), Vec3(0, 80, 0));
    // Orders the gear down; the actuator reset follows so that contact can be tested without
    // flying through the gear's travel time.
    fm.handleInput(input(7, 0, 0, 1));
    fm.resetActuators(0.0);
    S& s = fm.state();
    // Moves the aircraft in height only and runs contact detection alone, so nothing but the
    // height changes between the checks.
    auto at = [&](float height) {
        s.x[S::kHeight] = height;
        s.detectGroundContact();
    };
    at(1.0f);
    // Reading the report uses it up: the next two calls return false although the aircraft is
    // still at 1 m. It has to leave the ground and come back before a new touchdown is reported.
    EXPECT_TRUE(fm.gearTouchdownA());
    EXPECT_FALSE(fm.gearTouchdownA());
    EXPECT_FALSE(fm.gearTouchdownA());
    at(30.0f);
    EXPECT_FALSE(fm.gearTouchdownA());
    at(1.0f);
    EXPECT_TRUE(fm.gearTouchdown(0));
    // The contact point sits below the aircraft.
    EXPECT_LT(fm.gearContactPosition(0).z, s.x[S::kHeight]);

    // A collapsed leg stays down at 0, even through an actuator reset, and no longer touches.
    fm.collapseGear(1);
    fm.handleInput(input(7, 0, 0, 1));
    fm.resetActuators(1.0);
    fm.stepActuators(2.0);
    at(1.0f);
    EXPECT_EQ(s.act[S::kMainGearA], 0.0f);
    EXPECT_FALSE(s.gearContact[1]);
    // Leg 2 still touches at the same height, which shows that leg 1 is missing because it
    // collapsed and not because the gear is up or the aircraft too high.
    EXPECT_TRUE(s.gearContact[2]);
}

TEST(AircraftControls, InputsThatAreNotNumbersAreDropped) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.startModelMotion(0.0, level(3000), Vec3(0, 200, 0));
    fmtest::LogCapture log;
    const float nan = std::nanf("");
    fm.handleInput(input(1, nan, 0.2f));
    fm.handleInput(input(2, INFINITY));
    fm.setThrottle(nan);
    EXPECT_TRUE(log.contains("not a number"));
    // Two seconds of flight give a bad value that slipped into the controls time to spread into
    // the state, where the loop below would find it.
    fmtest::FlightDriver(fm, 0.0).run(2.0);
    for (float v : fm.state().x) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(fm.getParameter(10, 0.0)));
}

TEST(AircraftControls, AxesAreConvertedBothWays) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.startModelMotion(0.0, level(3000, 1.5707964f), Vec3(0, 200, 0));  // heading east
    Vec3 world, body;
    fm.bodyToWorld(Vec3(0, 1, 0), world);  // straight ahead
    EXPECT_NEAR(world.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 0.0f, 1e-5f);
    fm.worldToBody(world, body);
    EXPECT_NEAR(body.y, 1.0f, 1e-5f);
    fm.setCommandedVelocity(0, Vec3(1, 2, 3));
    EXPECT_EQ(fm.commandedVelocity, Vec3(2, 1, 3));  // North, East, Up
    // The starting velocity was given along the body's forward axis y, so with the nose to the
    // east it appears on world x.
    EXPECT_NEAR(fm.linVelocity(0.0).x, 200.0f, 0.5f);
}

TEST(AnimatedParts, GearChuteAndUnknownParts) {
    AircraftFlightModel fm;
    fm.setMotionParams(120);  // F4: has a drag chute
    fm.startModelMotion(0.0, level(0), Vec3());  // on the ground, gear down
    // The 7 and the 9s are values no check below expects, so an output that motionRequest leaves
    // untouched cannot pass for a real answer. The angle is taken from the middle element.
    auto ask = [&](int part, float& angle) {
        int answer = 7;
        float out[3] = {9, 9, 9};
        fm.motionRequest(0.0, part, &answer, nullptr, out);
        angle = out[1];
        return answer;
    };
    float angle;
    for (int p = 85; p <= 90; ++p) EXPECT_EQ(ask(p, angle), 1) << p;
    for (int p = 23; p <= 25; ++p) EXPECT_EQ(ask(p, angle), 0) << p;
    EXPECT_EQ(ask(54, angle), 0);
    EXPECT_EQ(angle, 0.0f);
    fm.handleInput(input(25));  // chute out on the ground
    ASSERT_EQ(fm.state().chuteState, 2);
    // Every call asks for time 0.0, so the chute's swing cannot come from time passing. The fixed
    // seed makes the random sequence the same in each run.
    plat::crt::srand(7);
    bool moved = false;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ask(54, angle), 1);
        EXPECT_LE(std::fabs(angle), 5.0f * 0.017453292f);
        moved = moved || angle != 0.0f;
    }
    // The limit of 5 degrees alone would also hold for a chute that never moves.
    EXPECT_TRUE(moved);
    for (int p : {0, 3, 55, 104, 999}) {
        EXPECT_EQ(ask(p, angle), 0) << p;
        EXPECT_EQ(angle, 0.0f) << p;
    }
}

// The switch lives in the program folder's settings: point that at this test's own folder so
// nothing is written beside the test program.
class DebugLog : public ::testing::Test {
protected:
    void SetUp() override { useProgramFolder(plat::sys::workingDir() + "/vexa"); }
    void TearDown() override {
        // The switch goes off while the test's folder is still selected; after the next line the
        // write would go to a different settings file.
        setDebug(0);
        useProgramFolder("");
    }
    static void useProgramFolder(const std::string& program) {
        // The order matters: the new path is set first, then the cached ini contents and the
        // settings object are dropped, so the next use of SimSettings starts from the new folder.
        // References from an earlier instance() call must not be kept across this.
        plat::sys::setProgramPathOverride(program);
        plat::ini::clearCache();
        SimSettings::destroy();
    }
};

TEST_F(DebugLog, ARowPerSubStepUnderTheHeader) {
    setDebug(1);
    {
        // The inner block destroys the model, and with it the open log, before the file is read
        // back.
        AircraftFlightModel fm;
        fm.setMotionParams(100);
        // The name has to be set before the motion starts, because the log is already open once
        // startModelMotion returns.
        fm.setLogName("Viper 1");
        fm.startModelMotion(0.0, level(3000, 0.0f), Vec3(0, 200, 0));
        ASSERT_TRUE(fm.logOpen());
        EXPECT_EQ(fm.logFileName(), "motion_Viper 1.csv");
        fmtest::FlightDriver(fm, 0.0).run(1.0);
    }
    const std::vector<std::string> rows = lines("motion_Viper 1.csv");
    // One header and 60 rows: one second of flight in sub-steps of 1/60 s.
    ASSERT_EQ(rows.size(), 61u);
    const std::vector<std::string> header = split(rows[0]);
    ASSERT_EQ(header.size(), 34u);
    EXPECT_EQ(header[0], "Time");
    EXPECT_EQ(header[6], "Yaw [deg]");
    EXPECT_EQ(header[33], "In Spin [m]");
    const std::vector<std::string> first = split(rows[1]);
    ASSERT_EQ(first.size(), 34u);
    EXPECT_EQ(first[6], "360");  // a yaw of 0 is logged as a full turn
}

TEST_F(DebugLog, NamesStayInTheWorkingFolder) {
    setDebug(1);
    AircraftFlightModel a, b, c;
    for (AircraftFlightModel* fm : {&a, &b, &c}) fm->setMotionParams(100);
    // Slashes, backslashes and the colon are dropped while dots stay, so "../..\\evil:name"
    // becomes "....evilname", which can no longer name another folder.
    c.setLogName("../..\\evil:name");
    // All three models are alive and logging at once, so the two unnamed ones would write into
    // each other's rows if they shared a file name.
    for (AircraftFlightModel* fm : {&a, &b, &c}) fm->startModelMotion(0.0, level(3000), Vec3(0, 200, 0));
    EXPECT_NE(a.logFileName(), b.logFileName());  // unnamed: one file each
    EXPECT_TRUE(plat::fs::exists(a.logFileName()));
    EXPECT_TRUE(plat::fs::exists(b.logFileName()));
    EXPECT_EQ(c.logFileName(), "motion_....evilname.csv");
}

TEST_F(DebugLog, AnUnopenableLogIsOneLineAndNoRows) {
    setDebug(1);
    ASSERT_TRUE(plat::fs::makeDirs("motion_blocked.csv"));  // a folder where the file would go
    fmtest::LogCapture log;
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.setLogName("blocked");
    fm.startModelMotion(0.0, level(3000), Vec3(0, 200, 0));
    EXPECT_FALSE(fm.logOpen());
    // Flying on after the failed opening shows that the sub-steps neither retry nor repeat the
    // message; the count below would then exceed one.
    fmtest::FlightDriver(fm, 0.0).run(0.5);
    int count = 0;
    for (const std::string& l : log.lines()) count += l.find("debug log") != std::string::npos;
    EXPECT_EQ(count, 1);
}

TEST_F(DebugLog, OffWritesNothing) {
    // Writes an explicit 0, so the result does not depend on what an absent setting would mean.
    setDebug(0);
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.setLogName("quiet");
    fm.startModelMotion(0.0, level(3000), Vec3(0, 200, 0));
    fmtest::FlightDriver(fm, 0.0).run(0.5);
    EXPECT_FALSE(fm.logOpen());
    EXPECT_FALSE(plat::fs::exists("motion_quiet.csv"));
}

}  // namespace
