// Stall and spin factors, engines, controls and actuators, equations of motion, guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "flightmodel/AircraftFlightModel.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;
constexpr float kDeg = 0.017453292f;

Pose level(float height, float yaw = 0) { return Pose(Vec3(0, 0, height), EulerAngles(Angle(0), Angle(0), Angle(yaw))); }

AircraftFlightModel& started(AircraftFlightModel& fm, int type, float height = 3000, float speed = 150) {
    fm.setMotionParams(type);
    fm.startModelMotion(0.0, level(height), Vec3(0, speed, 0));
    return fm;
}

TEST(Stall, LiftFactorFallsFromTheMaximumAngleToTwiceIt) {
    AircraftFlightModel fm;
    S& s = started(fm, 110).state();
    const float am = 0.5f;
    s.coefficients.coef[6] = am;
    struct Case {
        float alpha, lift;
        bool stalled;
    };
    for (const Case& c : {Case{0.0f, 1, false}, Case{am, 1, false}, Case{1.5f * am, 0.5f, false},
                          Case{1.5f * am + 0.01f, 0.48f, true}, Case{2 * am, 0, true}, Case{1.4f, 0, true}}) {
        s.x[S::kAlpha] = c.alpha;
        fm.detectStall();
        EXPECT_NEAR(s.liftFactor, c.lift, 1e-6f) << c.alpha;
        EXPECT_EQ(s.inStall, c.stalled) << c.alpha;
    }
    // Tail first the lift factor starts from one half and the control factor reverses.
    s.x[S::kAlpha] = 3.14159274f - 0.1f;
    fm.detectStall();
    EXPECT_NEAR(s.liftFactor, 0.5f, 1e-6f);
    EXPECT_NEAR(s.controlFactor, -1.0f, 1e-6f);
}

TEST(Engines, JetPowerFollowsTheLeverAtItsSpoolRates) {
    AircraftFlightModel fm;
    S& s = started(fm, 110).state();
    struct Case {
        float lever, power, rate;
    };
    for (const Case& c : {Case{1.0f, 0, 6.0f}, Case{1.0f, 20, 18.4f}, Case{1.0f, 35, 25.0f}, Case{1.0f, 60, 200.0f},
                          Case{0.5f, 60, -100.0f}, Case{0.0f, 30, -30.0f}, Case{0.77f, 49, 11.0f}}) {
        s.act[S::kThrottleLever] = c.lever;
        s.x[S::kPower] = c.power;
        fm.jetPowerRate();
        EXPECT_NEAR(s.dx0[S::kPower], c.rate, 1e-3f) << c.lever << " " << c.power;
    }
}

TEST(Engines, JetThrustUsesTheThreeThrustTables) {
    AircraftFlightModel fm;
    S& s = started(fm, 100, 0.0f + 3000).state();
    AeroTables& t = *fm.tables();
    const float ft = s.x[S::kHeight] * 3.28084f;
    const float idle = t.lookup(40, s.mach, ft), mil = t.lookup(39, s.mach, ft), max = t.lookup(38, s.mach, ft);
    for (float p : {0.0f, 25.0f, 50.0f, 100.0f}) {
        s.x[S::kPower] = p;
        fm.jetThrust();
        const float lbf = p >= 50 ? mil + (max - mil) * (p - 50) * 0.02f : idle + (mil - idle) * p * 0.02f;
        EXPECT_NEAR(fm.thrust.x, lbf * 4.44822f, 1.0f) << p;
        EXPECT_LT(s.dx0[S::kWeight], 0.0f);  // burning fuel
    }
    // Above 16764 m the engine flames out and stays out for 150 updates.
    s.x[S::kHeight] = 17000.0f;
    fm.jetThrust();
    EXPECT_EQ(s.x[S::kPower], -52.0f);
    EXPECT_EQ(s.flameOutCounter, 149);
}

TEST(Engines, AStoppedPropellerStillDragsAndARunningOneSpinsUp) {
    AircraftFlightModel fm;
    S& s = started(fm, 130, 1000, 45).state();
    s.engineRunning = false;
    s.x[S::kEngineSpeed] = 2000.0f;
    fm.propEngine();
    EXPECT_LT(s.x[S::kPower], 0.0f);
    EXPECT_GE(s.x[S::kPower], -0.010471976f * fm.tables()->enginePower);
    s.engineRunning = true;
    s.act[S::kThrottleLever] = 1.0f;
    s.x[S::kEngineSpeed] = 500.0f;
    s.x[S::kU] = 0.0f;  // standing: the propeller pulls
    fm.propEngine();
    EXPECT_GT(s.dx0[S::kEngineSpeed], 0.0f);
    EXPECT_GT(s.propThrust, 0.0f);
}

TEST(Controls, SticksAreShapedAndChannelsLag) {
    AircraftFlightModel fm;
    S& s = started(fm, 110).state();
    fm.handleInput(1, 0.5f, 1.0f, 0, 0, nullptr);
    EXPECT_NEAR(fm.pitchStick, 0.2f, 1e-6f);
    EXPECT_NEAR(fm.rollStick, -1.0f, 1e-6f);
    fm.handleInput(2, 0.8f, 0, 0, 0, nullptr);
    fm.handleInput(9, 0, 0, 1, 0, nullptr);
    fm.handleInput(8, 0, 0, 1, 0, nullptr);
    fm.updateControlSurfaces(0.05);
    // Throttle and brakes follow at once; the speed brake lags and moves at most 1.57/s.
    EXPECT_EQ(s.act[S::kThrottleLever], 0.8f);
    EXPECT_EQ(s.act[S::kBrakeLeft], 1.5707964f);
    EXPECT_GT(s.act[S::kSpeedBrake], 0.0f);
    EXPECT_LE(s.act[S::kSpeedBrake], 1.57f * 0.05f * (5.0f / 12.0f) + 1e-6f);
    // A frozen channel stops once the rates it had have run out of the integrator's history.
    s.effectiveness[S::kSpeedBrake] = 0.0f;
    fm.handleInput(8, 0, 0, 0, 0, nullptr);
    fm.updateControlSurfaces(0.1);
    fm.updateControlSurfaces(0.15);
    const float frozen = s.act[S::kSpeedBrake];
    for (double t = 0.2; t < 2.0; t += 0.05) fm.updateControlSurfaces(t);
    EXPECT_EQ(s.act[S::kSpeedBrake], frozen);
}

TEST(Controls, FlapsDoNotReloadTheSharedTables) {
    // Two aircraft of one name share its tables; a flaps input of one of them must not
    // re-read the file into them.
    AtkFile f = fmtest::sampleFile("F15");
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/MD/SharedF15.atk", encodeAtk(f)));
    AircraftFlightModel a, b;
    a.setMotionParams(AeroTables::kDefaultDirectory, "SharedF15");
    b.setMotionParams(AeroTables::kDefaultDirectory, "SharedF15");
    ASSERT_EQ(a.tables(), b.tables());
    a.startModelMotion(0.0, level(3000), Vec3(0, 150, 0));
    f.wingArea = 1.0f;
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/MD/SharedF15.atk", encodeAtk(f)));
    a.handleInput(6, 0, 0, 1, 0, nullptr);
    EXPECT_EQ(b.tables()->wingArea, 608.0f);
    EXPECT_EQ(a.state().cmd[S::kFlaps], a.tables()->flapsMax);
}

TEST(Controls, LoadingStoresTwiceGivesTheSameAircraft) {
    AircraftFlightModel fm;
    S& s = started(fm, 110).state();
    StoreStationRecord stations[AircraftFlightModel::kStoreStations];
    stations[0] = {-3.0f, 0.5f, -0.5f, 500.0f, 10.0f, 2, 1};
    stations[1] = {3.0f, 0.5f, -0.5f, 500.0f, 10.0f, 2, 1};
    stations[2] = {0.0f, 0.0f, -1.0f, 2000.0f, 20.0f, 1, 670};  // external tank: no payload
    fm.handleInput(12, 0, 0, 0, 0, stations);
    float inertia[4];
    std::memcpy(inertia, s.storeInertia, sizeof inertia);
    const float payload = s.payloadWeight;
    EXPECT_FLOAT_EQ(payload, fm.tables()->fuelWeight + 2000.0f);
    EXPECT_GT(inertia[0], 0.0f);
    EXPECT_FLOAT_EQ(fm.storeWeightA, 1000.0f);
    EXPECT_FLOAT_EQ(fm.storeWeightB, 1000.0f);
    EXPECT_LT(fm.storePointLeft.y, 0.0f);
    fm.handleInput(12, 0, 0, 0, 0, stations);
    EXPECT_EQ(std::memcmp(inertia, s.storeInertia, sizeof inertia), 0);
    EXPECT_EQ(s.payloadWeight, payload);
}

TEST(Controls, DamageDrawsFromTheSharedGenerator) {
    plat::crt::srand(1);
    const int first = plat::crt::rand();  // 41: odd, so the second of the pair
    plat::crt::srand(1);
    AircraftFlightModel fm;
    S& s = started(fm, 110).state();
    fm.handleInput(14, 0, 0, 1, 0, nullptr);
    EXPECT_EQ(s.effectiveness[S::kAileronLeft + (first & 1)], 0.0f);
    EXPECT_EQ(s.effectiveness[S::kAileronLeft + 1 - (first & 1)], 1.0f);
}

TEST(Equations, FlyByWireHoldsTheLoadFactorLimit) {
    for (int type : {100, 110}) {
        AircraftFlightModel fm;
        S& s = started(fm, type, 3000, 200).state();
        fm.lift = 25.0f * (s.payloadWeight + s.x[S::kWeight]) * 0.45359f * 9.81f;  // a 25 g pull
        fm.drag = 0.0f;
        s.x[S::kQ] = 1.0f;
        fm.translationalDerivatives();
        const float n = 1.0f - s.bodyAccel[2] * 0.1019368f;
        if (type == 100)
            EXPECT_NEAR(n, fm.tables()->loadFactorMax, 1e-3f);
        else
            EXPECT_GT(n, 20.0f);
    }
}

TEST(Equations, DegenerateTablesKeepTheStateFinite) {
    // Zero inertias, mass, chord, actuator time constant and gear commands, load-factor limits
    // of 1 and an enormous thrust: nothing may turn into NaN or infinity.
    AtkFile f = fmtest::sampleFile("default");
    for (int i = 8; i < 12; ++i) f.massData[i] = 0.0f;
    f.fuelWeight = 0.0f;
    f.meanChord = 0.0f;
    f.wingSpan = 0.0f;
    f.actuatorTimeConstant = 0.0f;
    f.flapsMax = f.mainGearDown = f.noseGearDown = 0.0f;
    f.loadFactorMax = f.loadFactorMin = 1.0f;
    f.gearFriction[4] = f.gearFriction[5] = 0.0f;
    for (float& v : f.tables[38]) v = 3e38f;
    for (float& v : f.tables[6]) v = 0.0f;
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/MD/Degenerate.atk", encodeAtk(f)));
    fmtest::LogCapture log;
    for (float height : {3000.0f, 2.0f}) {
        AircraftFlightModel fm;
        fm.setMotionParams(AeroTables::kDefaultDirectory, "Degenerate");
        fm.state().flyByWire = true;
        fm.startModelMotion(0.0, level(height), Vec3(0, 150, 0));
        fm.handleInput(2, 1.0f, 0, 0, 0, nullptr);
        fm.handleInput(1, -1.0f, 0.5f, 0, 0, nullptr);
        fm.handleInput(6, 0, 0, 1, 0, nullptr);
        const Vec3 points[2] = {Vec3(1, 0, 1), Vec3(-1, 0, 1)};
        fm.setImpact(points, 2, Vec3(0, 0, 1));
        fmtest::FlightDriver drive(fm, 0.0);
        for (int i = 0; i < 600; ++i) {
            drive.frame(1.0 / 60.0);
            const S& s = fm.state();
            for (int k = 0; k < S::kStateSize; ++k) ASSERT_TRUE(std::isfinite(s.x[k])) << height << " " << i << " " << k;
            for (float a : s.act) ASSERT_TRUE(std::isfinite(a));
        }
    }
}

TEST(Gear, AnAircraftStandsStillOnItsGear) {
    for (int type : {100, 110, 130}) {
        AircraftFlightModel fm;
        fm.setMotionParams(type);
        fm.startModelMotion(0.0, level(0.0f, 0.3f), Vec3());
        fmtest::FlightDriver drive(fm, 0.0);
        drive.run(20.0);
        const S& s = fm.state();
        EXPECT_TRUE(s.onGround) << type;
        EXPECT_LT(std::hypot(s.x[S::kNorth], s.x[S::kEast]), 0.5f) << type;
        EXPECT_NEAR(s.x[S::kHeight], 2.0f * fm.tables()->gearPoints[0][2] * 0.95f, 0.3f) << type;
        EXPECT_NEAR(s.euler[2], 0.3f, 0.01f) << type;
    }
}

// With the engine at idle and the brakes set the aircraft stands: no creep, no speed, and no
// rocking on its struts that grows until it tips.
TEST(Gear, SetBrakesHoldAnIdlingAircraftStill) {
    for (int type : {100, 110, 130}) {
        AircraftFlightModel fm;
        fm.setMotionParams(type);
        fm.startModelMotion(0.0, level(0.0f, 0.3f), Vec3());
        fm.handleInput(2, 0.05f, 0, 0, 0, nullptr);  // engine started, near idle; brakes still set
        fmtest::FlightDriver drive(fm, 0.0);
        const S& s = fm.state();
        float fastest = 0.0f, pitch = 0.0f;
        for (int i = 0; i < 120 * 60; ++i) {
            drive.frame(1.0 / 60.0);
            fastest = std::fmax(fastest, s.x[S::kAirspeed]);
            if (i > 10 * 60) pitch = std::fmax(pitch, std::fabs(s.euler[1]));
        }
        EXPECT_TRUE(s.engineRunning) << type;
        EXPECT_EQ(s.contactCount, 3) << type;
        EXPECT_LT(fastest, 0.05f) << type;
        EXPECT_LT(std::hypot(s.x[S::kNorth], s.x[S::kEast]), 0.1f) << type;
        EXPECT_LT(pitch, 2.0f * kDeg) << type;
    }
}

// A hard nose-wheel turn at taxi speed: the wings stay level and every wheel on the ground (no
// roll rate builds up under the held wings), the turn stops soon after the pedals are centred,
// and the turn costs speed rather than adding any (against the same roll straight ahead).
TEST(Gear, ANoseWheelTurnAtTaxiSpeedStaysOnItsWheelsAndStops) {
    struct Run {
        float speed = 0, roll = 0, yaw = 0, rateAfter = 0;
        int fewestWheels = 3;
    };
    auto roll = [](float pedals) {
        AircraftFlightModel fm;
        fm.setMotionParams(100);
        fm.state().simplifiedAero = true;
        fm.startModelMotion(0.0, level(0.0f, 0.0f), Vec3());
        fm.handleInput(9, 0, 0, 0, 0, nullptr);
        fm.handleInput(2, 0.3f, 0, 0, 0, nullptr);
        fmtest::FlightDriver drive(fm, 0.0);
        const S& s = fm.state();
        drive.run(9.0);
        fm.handleInput(2, 0.0f, 0, 0, 0, nullptr);
        fm.handleInput(5, pedals, 0, 0, 0, nullptr);
        Run r;
        for (int i = 0; i < 8 * 60; ++i) {
            drive.frame(1.0 / 60.0);
            r.roll = std::fmax(r.roll, std::fabs(s.euler[0]));
            r.fewestWheels = std::min(r.fewestWheels, s.contactCount);
        }
        r.yaw = std::fabs(s.euler[2]);
        fm.handleInput(5, 0.0f, 0, 0, 0, nullptr);
        drive.run(2.0);
        r.rateAfter = std::fabs(s.x[S::kR]);
        r.speed = s.x[S::kAirspeed];
        return r;
    };
    const Run straight = roll(0.0f), turn = roll(1.0f);
    ASSERT_GT(straight.speed, 5.0f);
    EXPECT_GT(turn.yaw, 45.0f * kDeg);  // the main wheels slide a little in the turn
    EXPECT_LT(turn.rateAfter, 0.03f);
    EXPECT_EQ(turn.fewestWheels, 3);
    EXPECT_LT(turn.roll, 1.0f * kDeg);
    EXPECT_LE(turn.speed, straight.speed + 0.05f);
}

// A braked aircraft that comes to a stop still turning, its nose wheel at an angle: the wheels'
// slow roll from the turn alone gives no grip out of proportion, so it stays standing.
TEST(Gear, AStopStillTurningDoesNotThrowTheAircraft) {
    for (float steer : {0.001f, 0.01f, 0.05f, 0.12f, 0.3f}) {
        AircraftFlightModel fm;
        fm.setMotionParams(100);
        fm.state().simplifiedAero = true;
        fm.startModelMotion(0.0, level(0.0f, 0.0f), Vec3());
        S& s = fm.state();
        s.cmd[S::kNoseWheelSteering] = s.act[S::kNoseWheelSteering] = steer;
        s.x[S::kR] = 0.2f;
        fmtest::FlightDriver drive(fm, 0.0);
        float fastest = 0.0f;
        for (int i = 0; i < 120; ++i) {
            drive.frame(1.0 / 60.0);
            fastest = std::fmax(fastest, s.x[S::kAirspeed]);
        }
        EXPECT_LT(fastest, 0.7f) << steer;
        EXPECT_LT(std::hypot(s.x[S::kNorth], s.x[S::kEast]), 0.5f) << steer;
    }
}

// Full brakes from a fast roll stop the jet at about 0.4 g without lifting a wheel or tipping
// it onto its nose.
TEST(Gear, FullBrakesFromAFastRollKeepEveryWheelDown) {
    for (int type : {100, 110, 180}) {
        AircraftFlightModel fm;
        fm.setMotionParams(type);
        fm.state().simplifiedAero = true;
        fm.startModelMotion(0.0, level(0.0f, 0.0f), Vec3());
        fm.handleInput(9, 0, 0, 0, 0, nullptr);
        fm.handleInput(2, 1.0f, 0, 0, 0, nullptr);
        fmtest::FlightDriver drive(fm, 0.0);
        const S& s = fm.state();
        for (int i = 0; i < 30 * 60 && s.x[S::kAirspeed] < 35.0f; ++i) drive.frame(1.0 / 60.0);
        ASSERT_GE(s.x[S::kAirspeed], 35.0f) << type;
        fm.handleInput(2, 0.0f, 0, 0, 0, nullptr);
        fm.handleInput(9, 0, 0, 1, 0, nullptr);
        float pitch = 0.0f, hardest = 0.0f;
        int fewestWheels = 3;
        float last = s.x[S::kAirspeed];
        for (int i = 0; i < 20 * 60 && s.x[S::kAirspeed] > 2.0f; ++i) {
            drive.frame(1.0 / 60.0);
            pitch = std::fmax(pitch, std::fabs(s.euler[1]));
            fewestWheels = std::min(fewestWheels, s.contactCount);
            hardest = std::fmax(hardest, (last - s.x[S::kAirspeed]) * 60.0f / 9.81f);
            last = s.x[S::kAirspeed];
        }
        EXPECT_LT(s.x[S::kAirspeed], 2.0f) << type;
        EXPECT_GT(hardest, 0.3f) << type;
        EXPECT_EQ(fewestWheels, 3) << type;
        EXPECT_LT(pitch, 8.0f * kDeg) << type;  // the nose dips on its strut; it does not go over
    }
}

// A standing jet rocked in pitch and roll settles on its struts: they push where the wheels
// touch, so the rocking is damped (with the forces at half the lever arms it grew and a wheel
// left the ground).
TEST(Gear, ARockedStandingJetSettlesOnItsWheels) {
    constexpr float kKick = 0.15f;  // rad/s
    for (int type : {100, 110, 180}) {
        AircraftFlightModel fm;
        fm.setMotionParams(type);
        fm.state().simplifiedAero = true;
        fm.startModelMotion(0.0, level(0.0f, 0.0f), Vec3());
        fmtest::FlightDriver drive(fm, 0.0);
        S& s = fm.state();
        drive.run(5.0);
        s.x[S::kQ] = s.x[S::kP] = kKick;
        float lastSecond = 0.0f;
        for (int i = 0; i < 6 * 60; ++i) {
            drive.frame(1.0 / 60.0);
            if (i >= 5 * 60) lastSecond = std::fmax(lastSecond, std::fmax(std::fabs(s.x[S::kQ]), std::fabs(s.x[S::kP])));
        }
        EXPECT_LT(lastSecond, 0.5f * kKick) << type;
        EXPECT_EQ(s.contactCount, 3) << type;
    }
}

// Pitching at 1.5 rad/s, the body velocity turns with the rate; the turn adds no length to it
// (stepped explicitly it would gain (rate x step)^2 a step: a tumble at idle doubled the speed
// every second).
TEST(Energy, APitchRateTurnsTheVelocityWithoutLengtheningIt) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.state().simplifiedAero = true;
    fm.startModelMotion(0.0, level(5000.0f), Vec3(0, 200, 0));
    S& s = fm.state();
    s.x[S::kQ] = 1.5f;
    fm.updateAeroForces(0.0f);
    fm.updateMoments(0.0f);
    fm.translationalDerivatives();
    fm.kinematicDerivatives();
    const float before = s.x[S::kAirspeed];
    const float along = s.dx0[S::kAirspeed];  // from the forces alone
    for (int i = 1; i <= 3; ++i) fm.integrate(float(i) / 60.0f);
    EXPECT_LE(s.x[S::kAirspeed], before + std::fmax(along, 0.0f) * 0.05f + 0.005f);
    EXPECT_GT(std::fabs(s.x[S::kW]), 1.0f);  // it did turn
}

// Held at the lowest height after a dive into the ground, the aircraft gains no speed: the
// descent it can no longer make does not pile up in its velocity. The engine is stopped, as idle
// thrust alone outpulls the drag of a clean airframe at 60 m/s.
TEST(Gear, HeldAtTheLowestHeightTheSpeedDoesNotGrow) {
    AircraftFlightModel fm;
    fm.setMotionParams(100);
    fm.state().simplifiedAero = true;
    fm.startModelMotion(0.0, Pose(Vec3(0, 0, 60), EulerAngles(Angle(-0.5f), Angle(0), Angle(0))), Vec3(0, 60, -25));
    fm.handleInput(2, 0.0f, 0, 0, 0, nullptr);
    fm.handleInput(27, 0.0f, 0, 0, 0, nullptr);
    fmtest::FlightDriver drive(fm, 0.0);
    const S& s = fm.state();
    while (s.x[S::kHeight] > 1.6f && drive.time() < 20.0) drive.frame(1.0 / 60.0);
    ASSERT_LE(s.x[S::kHeight], 1.6f);
    const float atImpact = s.x[S::kAirspeed];
    float fastest = 0.0f;
    for (int i = 0; i < 30 * 60; ++i) {
        drive.frame(1.0 / 60.0);
        fastest = std::fmax(fastest, s.x[S::kAirspeed]);
        ASSERT_GE(s.x[S::kHeight], 1.5f - 1e-3f);
    }
    EXPECT_LE(fastest, atImpact + 1.0f);
}

TEST(Gear, AnImpactBelowOneFootPerSecondGivesNoImpulse) {
    AircraftFlightModel fm;
    S& s = started(fm, 110, 50, 100).state();
    s.x[S::kU] = 1.0f;
    s.x[S::kW] = 0.2f;  // sinking at 0.2 m/s
    s.x[S::kAirspeed] = std::hypot(1.0f, 0.2f);
    const Vec3 point(0, 0, 1.5f);
    fm.setImpact(&point, 1, Vec3(0, 0, 1));
    fm.impactResponse();
    EXPECT_FALSE(fm.impactPending);
    EXPECT_NEAR(s.x[S::kW], 0.2f, 1e-6f);
    s.x[S::kW] = 3.0f;  // now 3 m/s into the ground: bounced back up
    fm.setImpact(&point, 1, Vec3(0, 0, 1));
    fm.impactResponse();
    EXPECT_LT(s.x[S::kW], 0.0f);
}

}  // namespace
