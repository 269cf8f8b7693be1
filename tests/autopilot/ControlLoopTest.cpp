// The control loop base (phases, ring, outputs), the steering laws, the hold, point and
// heading loops and the listener conditions, on the sample F16 in trimmed level flight.
#include <gtest/gtest.h>

#include <cmath>

#include "autopilot/ChangeHeading2PtAcu.h"
#include "autopilot/EitherCondition.h"
#include "autopilot/FlyToPointCL.h"
#include "autopilot/KeepAltitude.h"
#include "autopilot/KeepAttitude2Pt.h"
#include "autopilot/LevelFlightCL.h"
#include "autopilot/LinearMap.h"
#include "autopilot/PassedPointCondition.h"
#include "autopilot/TurnPointCondition.h"
#include "tests/autopilot/AutopilotTestSupport.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;
constexpr float kDeg = 0.017453292f;
constexpr float kHeading = 0.7f;

// Adds only a name to ControlLoop, so tests can call the base's phases, ring and steering laws
// directly and use them as the reference for a derived loop's output.
class Probe : public ControlLoop {
public:
    const char* name() const override { return "Probe"; }
};

// Entering child counts as its first step: parent's nextPhase goes to index 0 and takes child to
// a. Two calls on child reach b and c; the fourth step finds no phase left, keeps child at index 2
// and moves parent on.
TEST(ControlLoopPhases, TheFourthNextPhaseOfThreeFinishesWithPhaseDone) {
    Probe parent, child, other, a, b, c;
    parent.appendPhase(&child);
    parent.appendPhase(&other);
    child.initWithPose(0.0, nullptr, Pose(), &parent, nullptr);
    for (ControlLoop* p : {&a, &b, &c}) child.appendPhase(p);
    parent.nextPhase(0.0);
    EXPECT_EQ(parent.phaseIndex(), 0);
    EXPECT_EQ(child.currentPhase(), &a);  // descended into the new phase's first phase
    child.nextPhase(0.0);
    EXPECT_EQ(child.currentPhase(), &b);
    child.nextPhase(0.0);
    EXPECT_EQ(child.currentPhase(), &c);
    child.nextPhase(0.0);  // the last one is done: the parent moves on
    EXPECT_EQ(child.phaseIndex(), 2);
    EXPECT_EQ(parent.currentPhase(), &other);
}

class Flying : public ::testing::Test {
protected:
    void SetUp() override {
        e = s.fly(100, Vec3(150000, 150000, 3000), kHeading, 200.0f);
        ASSERT_TRUE(fmtest::trimLevelFlight(fm(), s.now()));
        s.run(0.1);
        // No autopilot command is running: the loops under test are the only outputs.
    }
    AircraftFlightModel& fm() { return aptest::modelOf(e); }
    Pose own() {
        Pose p;
        e->motion()->aircraftControls()->flightPathPose(p);
        return p;
    }
    // A point at a distance along a bearing relative to the heading, dz above.
    Vec3 ahead(float distance, float offBearing, float dz = 0.0f) {
        const Pose p = own();
        // Bearings run clockwise from +y, so a positive offBearing lies to the right. At yaw 0.7,
        // ahead(3000, 1.2f) uses 1.9 rad and lands about 2839 m along x and -970 m along y from
        // the aircraft.
        const float b = p.angles.yaw.value() + offBearing;
        return p.position + Vec3(distance * std::sin(b), distance * std::cos(b), dz);
    }
    Pose at(const Vec3& p) { return Pose(p, EulerAngles()); }
    MMotion* m() { return e->motion(); }
    LoopRates rates() {
        Vec3 b;
        fm().bodyRates(0, b);
        // LoopRates takes the y rate first and the x rate second. The second is the one that damps
        // the roll stick in SteeringLaws, so plain x, y, z order would feed the roll law the wrong
        // axis.
        return LoopRates{b.y, b.x, b.z};
    }

    aptest::Session s;
    CEntity* e = nullptr;
};

TEST_F(Flying, TheRingKeepsItsPeriodAndAPhaseAsksItsParent) {
    Probe top, phase;
    top.initWithPose(s.now(), m(), Pose(), nullptr, nullptr);
    phase.initWithPose(s.now(), m(), Pose(), &top, nullptr);
    top.start(s.now());
    const uint32_t ring = top.ringEventId();
    ASSERT_NE(ring, 0u);
    EXPECT_EQ(top.ringPeriod(), 0.5);
    // The period is still 0.5 s, so the running event is kept even though this call names another
    // time.
    top.scheduleRing(s.now() + 0.2, 0.5);
    EXPECT_EQ(top.ringEventId(), ring);
    // top is the parent of phase, so the request lands there: phase gets no event of its own, and
    // the new period makes top replace its event.
    phase.scheduleRing(s.now(), 3.0);
    EXPECT_EQ(phase.ringEventId(), 0u);
    EXPECT_EQ(top.ringPeriod(), 3.0);
    EXPECT_NE(top.ringEventId(), ring);
    top.cancelRing();
    EXPECT_EQ(top.ringEventId(), 0u);
    EXPECT_EQ(top.ringPeriod(), 0.0);
}

TEST_F(Flying, SteeringLaws) {
    Probe p;
    p.initWithPose(s.now(), m(), Pose(), nullptr, nullptr);
    const double t = s.now();
    Pose level = own();
    // Zero angles make the wanted roll the whole error: 0.5 rad gives 0.6366, which is 0.5 / (pi /
    // 4). A second rate of 4 takes off 0.04, and 3 rad saturates at 1.
    level.angles = EulerAngles();
    // Parameter 11 of the sample F16 is 1.
    EXPECT_NEAR(p.rollStick(t, 0.5f, level, LoopRates{}), 0.6366f, 1e-4f);
    EXPECT_NEAR(p.rollStick(t, 0.5f, level, LoopRates{0.0f, 4.0f, 0.0f}), 0.6366f - 0.04f, 1e-4f);
    EXPECT_EQ(p.rollStick(t, 3.0f, level, LoopRates{}), 1.0f);
    Pose knifeEdge = level;
    knifeEdge.angles.roll = Angle(kmath::kHalfPi);
    EXPECT_EQ(p.pitchStick(t, 0.3f, knifeEdge, LoopRates{}), 0.0f);
    EXPECT_LT(p.pitchStick(t, 0.1f, level, LoopRates{}), 0.0f) << "nose low pulls (negative)";
    EXPECT_EQ(p.speedThrottle(t, 400.0f, 200.0f, level.angles), 1.0f);
    EXPECT_NEAR(p.speedThrottle(t, 200.0f, 200.0f, level.angles), 0.7f, 0.02f);
    // A NaN wanted speed gives 0, so the NaN does not travel on as a throttle command.
    EXPECT_EQ(p.speedThrottle(t, std::nanf(""), 200.0f, level.angles), 0.0f);

    // The terrain watch: off, it changes nothing; with the ground just below, it pulls up.
    float roll = 0.3f, pitch = 0.2f, throttle = 0.4f;
    aptest::autopilotOf(e).setGroundWatch(0);
    EXPECT_FALSE(p.watchGround(t, roll, pitch, throttle, own(), LoopRates{}, 200.0f));
    EXPECT_EQ(roll, 0.3f);
    EXPECT_EQ(pitch, 0.2f);
    EXPECT_EQ(throttle, 0.4f);
    aptest::autopilotOf(e).setGroundWatch(1);
    EXPECT_FALSE(p.watchGround(t, roll, pitch, throttle, own(), LoopRates{}, 200.0f));
    // Leaves about 100 m under the aircraft. The watch rewrites its arguments in place: pitch
    // turns from 0.2 to a pull, throttle may not fall below 0.4, and roll becomes the wings-level
    // command.
    s.terrain.height = 2900.0f;
    EXPECT_TRUE(p.watchGround(t, roll, pitch, throttle, own(), LoopRates{}, 200.0f));
    EXPECT_LT(pitch, 0.0f);
    EXPECT_GE(throttle, 0.4f);
    EXPECT_FLOAT_EQ(roll, p.rollStick(t, 0.0f, own(), LoopRates{}));

    // Chase steering: a point straight ahead sets the nose-on-target flag; the own position
    // itself leaves the outputs alone.
    float cp = 0.5f, cr = 0.5f;
    p.chaseSteering(t, own(), LoopRates{}, own().position, EulerAngles(), 1, cp, cr);
    EXPECT_EQ(cp, 0.5f);
    EXPECT_EQ(p.noseOnTarget(), 0);
    p.chaseSteering(t, own(), LoopRates{}, ahead(3000, 0), EulerAngles(), 1, cp, cr);
    EXPECT_EQ(p.noseOnTarget(), 1);
    // 1.2 rad is about 69 degrees off the nose, so the flag set by the previous call must be
    // cleared again.
    p.chaseSteering(t, own(), LoopRates{}, ahead(3000, 1.2f), EulerAngles(), 1, cp, cr);
    EXPECT_EQ(p.noseOnTarget(), 0);
    EXPECT_GT(cr, 0.0f) << "a target to the right rolls right";

    LinearMap map;
    map.fromPoints(1.0f, 2.0f, 3.0f, 6.0f);
    EXPECT_FLOAT_EQ(map.value(2.0f), 4.0f);
    // Both points have x = 1, so they define no slope; the map keeps its earlier line through (1,
    // 2) and (3, 6) and still answers 4.
    map.fromPoints(1.0f, 0.0f, 1.0f, 9.0f);
    EXPECT_FLOAT_EQ(map.value(2.0f), 4.0f);
}

TEST_F(Flying, KeepAltitudeAsksTwentyDegreesFarBelowItsHeight) {
    KeepAltitude hold;
    hold.initWithPose(s.now(), m(), Pose(), nullptr, nullptr);
    hold.altitudeGiven = 1;
    hold.heldAltitude = own().position.z + 1500.0f;
    fm().state().dx0[S::kHeight] = 0.0f;
    hold.step(s.now());
    // Read now, because the probe's setJoystick below writes the same model field. Going through
    // setJoystick also gives both commands the same conversion before they are compared.
    const float sent = fm().pitchStick;
    Probe p;
    p.initWithPose(s.now(), m(), Pose(), nullptr, nullptr);
    p.setJoystick(p.pitchStick(s.now(), 0.3490659f, own(), rates()), 0.0f);
    EXPECT_FLOAT_EQ(sent, fm().pitchStick);
    // A mild 0.05 rad must give a different stick, which shows that the match at 20 degrees is not
    // just both commands sitting at a limit.
    p.setJoystick(p.pitchStick(s.now(), 0.05f, own(), rates()), 0.0f);
    EXPECT_NE(sent, fm().pitchStick);
}

TEST_F(Flying, LevelFlightMovesOnOnceTheWingsAreLevel) {
    // The two rolls lie on either side of the switch. The pitch is alpha plus 2.4 degrees, so the
    // path climbs by about that much, and this alone does not hold the loop in levelWings.
    for (float rollDeg : {0.9f, 1.1f}) {
        aptest::setAttitude(fm(), rollDeg * kDeg, fm().state().x[S::kAlpha] + 2.4f * kDeg, kHeading);
        LevelFlightCL level;
        level.initWithPose(s.now(), m(), Pose(), nullptr, nullptr);
        level.start(s.now());
        ASSERT_EQ(level.currentPhase(), &level.levelWings);
        level.step(s.now());
        EXPECT_EQ(level.currentPhase(), rollDeg < 1.0f ? static_cast<ControlLoop*>(&level.holdAltitude)
                                                        : static_cast<ControlLoop*>(&level.levelWings))
            << rollDeg;
    }
}

TEST_F(Flying, KeepAttitude2PtSlowsItsRingFarAwayAndFliesWingsLevelClose) {
    KeepAttitude2Pt toPoint;
    toPoint.initWithPose(s.now(), m(), at(ahead(5000, 0)), nullptr, nullptr);
    toPoint.start(s.now());
    toPoint.step(s.now());
    EXPECT_EQ(toPoint.ringPeriod(), 3.0);
    // The terrain rising ahead keeps it at 0.5 s.
    s.terrain.height = 2990.0f;
    toPoint.step(s.now());
    EXPECT_EQ(toPoint.ringPeriod(), 0.5);
    // Lowers the ground again, so that the terrain has no part in the roll command compared below.
    s.terrain.height = 0.0f;
    // 900 m away abeam it does not bank toward the point.
    KeepAttitude2Pt close;
    close.initWithPose(s.now(), m(), at(ahead(900, 1.5f)), nullptr, nullptr);
    close.step(s.now());
    const float sent = fm().rollStick;
    Probe p;
    p.initWithPose(s.now(), m(), Pose(), nullptr, nullptr);
    p.setJoystick(0.0f, p.rollStick(s.now(), 0.0f, own(), rates()));
    EXPECT_FLOAT_EQ(sent, fm().rollStick);
}

TEST_F(Flying, FlyToPointEndsWithin500MetresWhateverTheHeight) {
    FlyToPointCL fly;
    // The point is 450 m away horizontally but 1500 m higher, about 1566 m in a straight line, so
    // arrival can be inside only by leaving the height out.
    fly.initWithPose(s.now(), m(), at(ahead(450, 0.3f, 1500)), nullptr, nullptr);
    fly.start(s.now());
    fly.step(s.now());
    EXPECT_EQ(fly.listener(), &fly.arrival);
    EXPECT_TRUE(fly.arrival.inside);
    FlyToPointCL far;
    far.initWithPose(s.now(), m(), at(ahead(600, 0.3f)), nullptr, nullptr);
    far.step(s.now());
    EXPECT_FALSE(far.arrival.inside);
    EXPECT_FLOAT_EQ(far.maxPitch, kmath::kPi / 3.0f);
}

TEST_F(Flying, TheAccurateTurnUsesTheRudderForTheLastDegrees) {
    struct Case {
        float errorDeg;
        bool rudder;
    };
    // The change from rudder to bank lies between 2.5 and 4 degrees of heading error, and both
    // signs are tried because the size of the error decides. At 20 km, 4 degrees puts the point
    // about 1395 m to the side.
    for (const Case c : {Case{2.5f, true}, Case{-2.5f, true}, Case{4.0f, false}}) {
        ChangeHeading2PtAcu turn;
        turn.initWithPose(s.now(), m(), at(ahead(20000, c.errorDeg * kDeg)), nullptr, nullptr);
        turn.step(s.now());
        Probe p;
        p.initWithPose(s.now(), m(), Pose(), nullptr, nullptr);
        if (c.rudder) {
            EXPECT_NE(fm().pedals, 0.0f) << c.errorDeg;
            const float sent = fm().rollStick;
            p.setJoystick(0.0f, p.rollStick(s.now(), 0.0f, own(), rates()));
            EXPECT_FLOAT_EQ(sent, fm().rollStick) << "wings level at " << c.errorDeg;
        } else {
            EXPECT_EQ(fm().pedals, 0.0f) << c.errorDeg;
            EXPECT_LT(fm().rollStick, -0.05f) << "a right bank (the flight model's roll stick is mirrored)";
        }
        EXPECT_EQ(turn.ringPeriod(), 0.2);
    }
}

TEST(ListenerConditions, PassedTurnAndEither) {
    PassedPointCondition passed;
    const Pose target(Vec3(0, 0, 0), EulerAngles());
    struct Step {
        float distance;
        bool answer;
    };
    // The order matters, since passed remembers earlier calls: while the range shrinks to 200 m it
    // answers false, and the growth to 300 m shows that the point has been passed.
    const Step approach[] = {{3000, false}, {2500, false}, {1800, false}, {900, false}, {200, false}, {300, true}};
    for (const Step& st : approach)
        EXPECT_EQ(passed.test(0.0, Pose(Vec3(st.distance, 0, 500), EulerAngles()), nullptr, target), st.answer)
            << st.distance;

    TurnPointCondition turn;
    // The target's pitch is 0, so these are the errors themselves: they shrink from 0.5 to 0.1,
    // and the growth to 0.2 ends the turn.
    const float pitches[] = {0.5f, 0.3f, 0.1f, 0.2f};
    const bool answers[] = {false, false, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(turn.test(0.0, Pose(Vec3(), EulerAngles(Angle(pitches[i]), Angle(0), Angle(0))), nullptr, target), answers[i]);

    struct Counting : ListenerCondition {
        int asked = 0;
        bool answer = false;
        bool test(const SimTime&, const Pose&, CEntity*, const Pose&) override {
            ++asked;
            return answer;
        }
    } first, second;
    EitherCondition either;
    either.first = &first;
    either.second = &second;
    first.answer = true;
    EXPECT_TRUE(either.test(0.0, target, nullptr, target));
    // The first answer decided, so second was not called. A condition that keeps state between
    // calls, such as passed, would miss that call when placed second.
    EXPECT_EQ(second.asked, 0);
    first.answer = false;
    EXPECT_FALSE(either.test(0.0, target, nullptr, target));
    EXPECT_EQ(second.asked, 1);
}

}  // namespace
