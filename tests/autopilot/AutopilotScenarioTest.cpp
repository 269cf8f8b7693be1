// The autopilot flying the sample F16 through the simulation's frame loop.
#include <gtest/gtest.h>

#include <cmath>

#include "SimUnit/PlayerInputDevice.h"
#include "app/CDirectInput.h"
#include "tests/autopilot/AutopilotTestSupport.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;
constexpr float kDeg = 0.017453292f;

// Trimmed at 3000 m and 200 m/s and banked 10 degrees, command 16 must level the wings and
// then hold the height it levelled off at: a sign error in any law rolls or dives away.
TEST(AutopilotScenario, LevelFlightLevelsTheWingsAndHoldsTheHeight) {
    aptest::Session s;
    CEntity* e = s.fly(100, Vec3(150000, 150000, 3000), 0.7f, 200.0f);
    AircraftFlightModel& fm = aptest::modelOf(e);
    ASSERT_TRUE(fmtest::trimLevelFlight(fm, s.now()));
    aptest::setAttitude(fm, 10.0f * kDeg, fm.state().x[S::kAlpha], 0.7f);
    Autopilot& ap = aptest::autopilotOf(e);
    ASSERT_EQ(e->motion()->flightCommand(16, nullptr, nullptr), 0);
    EXPECT_EQ(ap.activeLoop(), &ap.levelFlightLoop);

    double levelAt = -1.0;
    const double start = s.now();
    s.run(30.0, [&] {
        if (levelAt < 0.0 && std::fabs(fm.state().euler[0]) <= 2.0f * kDeg) levelAt = s.now() - start;
    });
    ASSERT_GE(levelAt, 0.0) << "roll after 30 s: " << fm.state().euler[0] / kDeg;
    EXPECT_LE(std::fabs(fm.state().euler[0]), 2.0f * kDeg);
    ASSERT_EQ(ap.levelFlightLoop.currentPhase(), &ap.levelFlightLoop.holdAltitude);
    const float held = ap.levelFlightLoop.holdAltitude.heldAltitude;
    EXPECT_NEAR(held, 3000.0f, 300.0f);

    float lowest = held, highest = held, roll = 0.0f;
    s.run(90.0, [&] {
        const float h = e->motion()->getPosition(s.now()).z;
        lowest = std::fmin(lowest, h);
        highest = std::fmax(highest, h);
        roll = std::fmax(roll, std::fabs(fm.state().euler[0]));
    });
    EXPECT_GT(lowest, held - 100.0f);
    EXPECT_LT(highest, held + 100.0f);
    EXPECT_LT(roll, 2.0f * kDeg);
    // Still flying under the ring, not left with a stale stick.
    EXPECT_NE(ap.activeLoop()->ringEventId(), 0u);
}

// Flight command 14 without a settings file: trimmed at 3000 m and 200 m/s, each aircraft
// goes down to the orbit's height (2000 m above the flat ground), slows to 150 m/s and
// circles the point, never passing over it, with the stick off its stops throughout. (Until
// it has slowed its turns are wider: the circle is checked from 150 s on.)
struct HoldCase {
    int type;
    const char* name;
};

class HoldPosition : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldPosition, CirclesThePointAtItsHeightWithTheStickOffItsStops) {
    aptest::Session s;
    CEntity* e = s.fly(GetParam().type, Vec3(150000, 150000, 3000), 0.0f, 200.0f);
    AircraftFlightModel& fm = aptest::modelOf(e);
    ASSERT_TRUE(fmtest::trimLevelFlight(fm, s.now()));
    Autopilot& ap = aptest::autopilotOf(e);
    ASSERT_EQ(e->motion()->flightCommand(14, nullptr, nullptr), 0);
    ASSERT_EQ(ap.activeLoop(), &ap.orbitLoop);
    const Vec3 point = ap.orbitLoop.targetPose().position;
    ASSERT_FLOAT_EQ(point.z, 2000.0f);

    const double start = s.now();
    float nearest = 1e9f, farthest = 0.0f, lowest = 1e9f, highest = 0.0f, lowestEver = 1e9f;
    double stopFrom = -1.0, longestAtStop = 0.0, turned = 0.0;
    float lastBearing = 0.0f;
    bool haveBearing = false;
    s.run(400.0, [&] {
        const double t = s.now() - start;
        const Vec3 p = e->motion()->getPosition(s.now());
        const float distance = std::hypot(p.x - point.x, p.y - point.y);
        lowestEver = std::fmin(lowestEver, p.z);
        if (std::getenv("ZZ") && std::fmod(t, 10.0) < 0.016) std::printf("t=%.0f d=%.0f h=%.0f v=%.1f roll=%.2f\n", t, distance, p.z, e->motion()->speed(s.now()), fm.state().euler[0]);
        if (t >= 150.0) {
            nearest = std::fmin(nearest, distance);
            farthest = std::fmax(farthest, distance);
            lowest = std::fmin(lowest, p.z);
            highest = std::fmax(highest, p.z);
            const float b = std::atan2(p.x - point.x, p.y - point.y);
            if (haveBearing) turned += std::remainder(double(b - lastBearing), 2.0 * 3.14159265358979);
            lastBearing = b;
            haveBearing = true;
        }
        if (std::fabs(fm.pitchStick) >= 0.99f) {
            if (stopFrom < 0.0) stopFrom = t;
            longestAtStop = std::fmax(longestAtStop, t - stopFrom);
        } else {
            stopFrom = -1.0;
        }
    });
    const char* name = GetParam().name;
    EXPECT_GT(nearest, 1000.0f) << name;
    EXPECT_LT(farthest, 8000.0f) << name;
    EXPECT_GT(lowest, point.z - 500.0f) << name;
    EXPECT_LT(highest, point.z + 500.0f) << name;
    EXPECT_GT(lowestEver, point.z - 500.0f) << name;
    EXPECT_LT(longestAtStop, 5.0) << name;
    // Round and round: more than one full turn about the point in the last four minutes.
    EXPECT_GT(std::fabs(turned), 2.0 * 3.14159265358979) << name;
    EXPECT_NEAR(e->motion()->speed(s.now()), 150.0f, 10.0f) << name;
    EXPECT_EQ(ap.activeLoop(), &ap.orbitLoop) << name;
}

INSTANTIATE_TEST_SUITE_P(SampleAircraft, HoldPosition,
                         ::testing::Values(HoldCase{100, "F16"}, HoldCase{110, "F15"}, HoldCase{180, "Mig29"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pilot's autopilot key through the cockpit: LVL at a bank puts stick on the aircraft; once
// the key has stepped LVL, NAV and off with the keyboard stick left centred, the flight model
// flies the pilot's centred stick, not the autopilot's last command, and nothing puts it back.
TEST(AutopilotScenario, SwitchingOffHandsTheCentredStickBackToThePilot) {
    aptest::Session s;
    CEntity* e = s.fly(100, Vec3(150000, 150000, 3000), 0.7f, 200.0f);
    AircraftFlightModel& fm = aptest::modelOf(e);
    ASSERT_TRUE(fmtest::trimLevelFlight(fm, s.now()));
    aptest::setAttitude(fm, 30.0f * kDeg, fm.state().x[S::kAlpha], 0.7f);
    e->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    Autopilot& ap = aptest::autopilotOf(e);
    const GameEventPayload none{};
    e->cockpit()->handleCommand(GameEvent::Autopilot, &none, 0);
    ASSERT_EQ(ap.activeLoop(), &ap.levelFlightLoop);
    float commanded = 0.0f;
    s.run(2.0, [&] { commanded = std::fmax(commanded, std::fabs(fm.rollStick) + std::fabs(fm.pitchStick)); });
    ASSERT_GT(commanded, 0.05f) << "the autopilot never moved the stick";

    e->cockpit()->handleCommand(GameEvent::Autopilot, &none, 0);
    e->cockpit()->handleCommand(GameEvent::Autopilot, &none, 0);
    ASSERT_EQ(e->cockpit()->autopilotMode(), 0);
    float worst = 0.0f;
    s.run(10.0, [&] { worst = std::fmax(worst, std::fabs(fm.rollStick) + std::fabs(fm.pitchStick)); });
    EXPECT_LT(worst, 0.001f);
}

// A joystick and throttle that stay where the pilot left them while the autopilot flies.
class HeldControls : public PlayerInputDevice {
public:
    int elevator = 0, aileron = 0, lever = 30;
    int getAileronAxis() const override { return aileron; }
    int getElevatorAxis() const override { return elevator; }
    int getThrottleAxis() const override { return lever; }
    bool isStickOnKeyboard() const override { return false; }
    uint8_t modifierState() const override { return 0; }
    void getDeviceCapabilities(int32_t out[4]) const override { out[0] = out[1] = 1, out[2] = out[3] = 0; }
    void setControlPreferences(bool, bool, bool, bool, int) override {}
    void flushInput(int) override {}
    int changeInputBlock(int) override { return 0; }
    int StopAllEffects() override { return 0; }
    void StartAttackedForce() override {}
    void StartAttackedWeakForce() override {}
    void StartStallShake() override {}
    void StartVulcanGun() override {}
    void StartDefaGun() override {}
    void StartBombRelease() override {}
    void StartLanding() override {}
    void StartMissileForce() override {}
    void StartBurner() override {}
    void StartCrash() override {}
    void StartOutRunway() override {}
    int StopOutRunway() override { return 0; }
    int StopVulcanGun() override { return 0; }
    int StopDefaGun() override { return 0; }
    int StopStallShake() override { return 0; }
};

HeldControls* heldControls = nullptr;

// With a joystick and a throttle lever the pilot's own positions come back on switching off,
// though neither moved (and the lever is not heard at all under NAV).
TEST(AutopilotScenario, SwitchingOffHandsTheJoystickAndLeverBackToThePilot) {
    HeldControls device;
    device.elevator = -50;
    heldControls = &device;
    registerPlayerInputDevice([]() -> PlayerInputDevice* { return heldControls; });
    struct Restore {
        ~Restore() {
            registerPlayerInputDevice([]() -> PlayerInputDevice* { return theDirectInput; });
            heldControls = nullptr;
        }
    } restore;

    aptest::Session s;
    CEntity* e = s.fly(100, Vec3(150000, 150000, 3000), 0.7f, 200.0f);
    AircraftFlightModel& fm = aptest::modelOf(e);
    ASSERT_TRUE(fmtest::trimLevelFlight(fm, s.now()));
    e->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    const GameEventPayload none{};
    e->cockpit()->handleCommand(GameEvent::Autopilot, &none, 0);
    // The autopilot's own throttle, well away from the pilot's lever.
    MotionInput autopilotLever = MotionInput::throttle(0.9f);
    e->motion()->handleMotionInput(autopilotLever);
    s.run(2.0);
    e->cockpit()->handleCommand(GameEvent::Autopilot, &none, 0);
    e->cockpit()->handleCommand(GameEvent::Autopilot, &none, 0);
    ASSERT_EQ(e->cockpit()->autopilotMode(), 0);
    s.run(0.1);
    const float pitch = fm.pitchStick, roll = fm.rollStick;
    EXPECT_NEAR(e->motion()->getParameter(10, SimTime(s.now())), 0.3f, 0.01f);
    // What the pilot's pushed stick gives when sent straight to the motion.
    MotionInput pilots = MotionInput::joystick(-0.5f, 0.0f);
    e->motion()->handleMotionInput(pilots);
    EXPECT_LT(fm.pitchStick, -0.01f);
    EXPECT_FLOAT_EQ(pitch, fm.pitchStick);
    EXPECT_FLOAT_EQ(roll, fm.rollStick);
}

}  // namespace
