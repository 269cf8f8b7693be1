// The chasing motions: the chase scripts and their choice, the segment law (turns, circles,
// floors, bank fades), the dog-chase and run-away steps, the dogfight's state decision and
// fire cone, the recorded state and a seeded dogfight flown twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "MMotion/AccelerateMotion.h"
#include "MMotion/DogFightMotion.h"
#include "MMotion/SmartChaseEntity.h"
#include "MotionTestSupport.h"
#include "kernel/DataStream.h"
#include "platform/crt.h"

namespace {

constexpr float kPi = kmath::kPi;
constexpr float kDeg = kPi / 180.0f;

// A seed whose first draw is the value: the generator's step solved backward.
uint32_t seedForFirstDraw(int value) {
    uint32_t inverse = 214013u;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    const uint32_t state = (uint32_t(value) << 16) | 0x8000u;
    return (state - 2531011u) * inverse;
}

// A target flying straight and level at a constant speed.
void flyStraight(MotionEntity* e, double t, const Vec3& from, float heading, float speed) {
    MMotion& m = *e->motion();
    m.createMotion(AccelerateMotion::kType);
    m.pendingMotion()->params<AccelerateMotionParams>()->setMotionParams(0.0, speed);
    const Vec3 v(speed * std::sin(heading), speed * std::cos(heading), 0.0f);
    m.switchMotionAt(SimTime(t), Pose(from, EulerAngles(Angle(0), Angle(0), Angle(heading))), v);
}

// Starts a state as the motion's committed one, at rest or moving along its azimuth.
void place(ChaseBehaviourMotion& c, const Pose& pose, float speed, float minRadius) {
    DogfightState& w = c.write();
    w._startPose = pose;
    w._startTime = 0.0;
    w._azimuth = pose.angles.yaw.value();
    w._startSpeed = w._finalSpeed = speed;
    w._acceleration = 0.0f;
    w._accelerationTime = 1e8f;
    w._minTurnRadius = minRadius;
    w._escapeSpeed = 70.0000610f;
    w._motionStatus = DogfightState::Straight;
    w._turnRadius = 0.0f;
    w._altitudeControl.setSpeeds(SimTime(0.0), pose.position.z, pose.position.z);
    c.commitState();
}

TEST(ChaseScripts, StartFliesTheSecondDogChaseThenACircleThenADrawnScript) {
    MotionSession s;
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    MotionEntity* mig = s.add(3);
    MotionEntity* jet = s.add(3);
    const double t0 = s.now();
    flyStraight(mig, t0, Vec3(0, 5000, 800), 0.0f, 150.0f);
    auto* chase = dynamic_cast<SmartChaseEntity*>(jet->motion()->createMotion(11));
    ASSERT_NE(chase, nullptr);
    chase->setMotionParams(mig, 10.0f, 200.0f, 500.0f);
    jet->motion()->switchMotionAt(SimTime(t0), Pose(Vec3(0, 0, 1000), EulerAngles()), Vec3(0, 200, 0));
    EXPECT_EQ(chase->read()._script, 0);
    EXPECT_EQ(chase->read()._entry, 1);
    EXPECT_NE(chase->entryEventId, 0u);
    EXPECT_NE(chase->updateEventId, 0u);
    // Beyond 300 m: 50 m/s faster than the target, 15 m below it.
    EXPECT_FLOAT_EQ(chase->read()._finalSpeed, 200.0f);
    EXPECT_FLOAT_EQ(chase->read()._altitudeControl.target(), 785.0f);
    for (int i = 0; i < 105 && chase->read()._entry != 2; ++i) s.frame(100);
    EXPECT_NEAR(s.now() - t0, 10.0, 0.11);
    // Entry 2: a left circle of twice the 750 m radius, to 100 m/s in 4 s, and no chase step.
    ASSERT_EQ(chase->read()._entry, 2);
    const DogfightState& circle = chase->read();
    EXPECT_EQ(circle._motionStatus, DogfightState::Circle);
    EXPECT_FLOAT_EQ(circle._turnRadius, -1500.0f);
    EXPECT_FLOAT_EQ(circle._finalSpeed, 100.0f);
    EXPECT_FLOAT_EQ(circle._accelerationTime, 4.0f);
    EXPECT_EQ(chase->updateEventId, 0u);
    const double circleStart = chase->read()._startTime.seconds();
    plat::crt::srand(seedForFirstDraw(32767));
    for (int i = 0; i < 45; ++i) s.frame(100);
    EXPECT_EQ(chase->read()._entry, 2);
    EXPECT_EQ(chase->read()._startTime.seconds(), circleStart);  // no step re-planned the circle
    for (int i = 0; i < 10; ++i) s.frame(100);
    EXPECT_EQ(chase->read()._script, 4);  // only the largest value draws the last script
    EXPECT_EQ(chase->read()._entry, 0);

    DogfightState& w = chase->write();
    w._script = 0;
    w._entry = 2;
    plat::crt::srand(seedForFirstDraw(32766));
    chase->selectScriptAndEntry(SimTime(s.now()));
    EXPECT_EQ(chase->write()._script, 3);
}

TEST(ChaseSegments, TurnsToAzimuthsAndTheirEdges) {
    SmartChaseEntity c(2, nullptr);
    // Less than 0.01 rad off: no turn; the yaw jumps and the speed changes over 5 s.
    place(c, Pose(Vec3(0, 0, 500), EulerAngles()), 200.0f, 750.0f);
    c.turnToAzimuth(0.005f, 250.0f);
    EXPECT_EQ(c.write()._motionStatus, DogfightState::Straight);
    EXPECT_EQ(c.write()._turnRadius, 0.0f);
    EXPECT_FLOAT_EQ(c.write()._startPose.angles.yaw.value(), 0.005f);
    EXPECT_FLOAT_EQ(c.write()._acceleration, 10.0f);
    EXPECT_FLOAT_EQ(c.write()._accelerationTime, 5.0f);
    // Both speeds 0: no turn, the speed kept.
    place(c, Pose(Vec3(0, 0, 500), EulerAngles()), 0.0f, 750.0f);
    c.turnToAzimuth(1.0f, 0.0f);
    EXPECT_EQ(c.write()._motionStatus, DogfightState::Straight);
    EXPECT_EQ(c.write()._turnTime, 1e8f);
    EXPECT_EQ(c.write()._finalSpeed, 0.0f);

    // A quarter turn right at 750 m and 200 m/s: 5.890 s about a centre 750 m to the right,
    // then straight on along the new azimuth.
    place(c, Pose(Vec3(0, 0, 500), EulerAngles()), 200.0f, 750.0f);
    c.turnToAzimuth(kPi / 2.0f, 200.0f);
    c.commitState();
    const DogfightState& r = c.read();
    EXPECT_EQ(r._motionStatus, DogfightState::TurnThenStraight);
    EXPECT_NEAR(r._turnTime, 5.890f, 1e-3f);
    EXPECT_FLOAT_EQ(r._turnCenter.x, 750.0f);
    EXPECT_NEAR(r._turnCenter.y, 0.0f, 1e-3f);
    EXPECT_NEAR(bankForRadius(r._turnRadius), 0.2667f, 1e-4f);
    const Pose end = c.location(SimTime(r._turnTime));
    EXPECT_NEAR(end.position.x, 750.0f, 0.1f);
    EXPECT_NEAR(end.position.y, 750.0f, 0.1f);
    EXPECT_NEAR(end.angles.yaw.value(), kPi / 2.0f, 1e-4f);
    const Pose later = c.location(SimTime(r._turnTime + 2.0f));
    EXPECT_NEAR(later.position.x, 1150.0f, 0.1f);
    EXPECT_NEAR(c.linVelocity(SimTime(r._turnTime + 2.0f)).x, 200.0f, 1e-3f);
    EXPECT_EQ(c.angVelocity(SimTime(r._turnTime + 2.0f)).yaw.value(), 0.0f);
    // The same turn with a speed change takes the arc at the mean speed; a left turn mirrors.
    place(c, Pose(Vec3(0, 0, 500), EulerAngles()), 200.0f, 750.0f);
    c.turnToAzimuth(-kPi / 2.0f, 100.0f);
    EXPECT_NEAR(c.write()._turnTime, (kPi / 2.0f) * 750.0f / 150.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c.write()._accelerationTime, c.write()._turnTime);
    EXPECT_FLOAT_EQ(c.write()._turnRadius, -750.0f);
    EXPECT_FLOAT_EQ(c.write()._turnCenter.x, -750.0f);
}

TEST(ChaseSegments, PointTurnsFloorsAndBankFadesByMotion) {
    SmartChaseEntity chase(2, nullptr);
    // A point dead ahead gets the minimum radius, turning right; a near point to the left too.
    place(chase, Pose(Vec3(0, 0, 500), EulerAngles()), 200.0f, 750.0f);
    chase.turnToPoint(Vec3(0, 5000, 500));
    EXPECT_FLOAT_EQ(chase.write()._turnRadius, 750.0f);
    chase.turnToPoint(Vec3(-100, 100, 500));
    EXPECT_FLOAT_EQ(chase.write()._turnRadius, -750.0f);
    chase.turnToPoint(Vec3(4000, 4000, 500));  // (dist / 2) / sin 45 = 4000
    EXPECT_NEAR(chase.write()._turnRadius, 4000.0f, 0.1f);

    DogFightMotion dogfight(2, nullptr);
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    struct Case {
        ChaseBehaviourMotion* motion;
        float floor, fade;
    } cases[] = {{&chase, 100.0f, 5.0f}, {&dogfight, 50.0f, 2.0f}};
    for (const Case& k : cases) {
        ChaseBehaviourMotion& c = *k.motion;
        place(c, Pose(Vec3(0, 0, 20), EulerAngles()), 200.0f, 750.0f);
        EXPECT_FLOAT_EQ(c.location(SimTime(1.0)).position.z, k.floor);
        c.write()._withTerrain = 1;
        c.commitState();
        EXPECT_FLOAT_EQ(c.location(SimTime(1.0)).position.z, 20.0f);  // above the terrain (at 0)
        place(c, Pose(Vec3(0, 0, 800), EulerAngles()), 200.0f, 750.0f);
        c.turnToAzimuth(kPi / 2.0f, 200.0f);
        c.write()._rollControl.setSpeeds(SimTime(0.0), 0.2667f, 0.2667f);
        c.commitState();
        const float turn = c.read()._turnTime;
        EXPECT_NEAR(c.location(SimTime(turn + 1.0f)).angles.roll.value(), 0.2667f * (1.0f - 1.0f / k.fade), 1e-4f);
        EXPECT_EQ(c.location(SimTime(turn + k.fade + 0.1f)).angles.roll.value(), 0.0f);
    }
}

TEST(ChaseSteps, DogChaseSpeedByRangeAndRunAwayFromTheTarget) {
    MotionSession s;
    MotionEntity* mig = s.add(3);
    struct Case {
        float range, speed;
    } cases[] = {{300.0f, 150.0f}, {301.0f, 200.0f}};
    for (const Case& k : cases) {
        flyStraight(mig, s.now(), Vec3(0, k.range, 800), 0.0f, 150.0f);
        SmartChaseEntity c(2, nullptr);
        c.setMotionParams(mig, 0, 0, 0);
        c.startModelMotion(SimTime(s.now()), Pose(Vec3(0, 0, 1000), EulerAngles()), Vec3(0, 200, 0));
        EXPECT_FLOAT_EQ(c.read()._finalSpeed, k.speed) << k.range;
        EXPECT_FLOAT_EQ(c.read()._altitudeControl.target(), 785.0f) << k.range;
    }

    DogFightMotion d(2, nullptr);
    d.setMotionParams(mig);
    flyStraight(mig, s.now(), Vec3(0, 1000, 900), 0.0f, 150.0f);
    place(d, Pose(Vec3(0, 0, 1000), EulerAngles()), 200.0f, 750.0f);
    d.runAwayMotion(SimTime(s.now()));
    EXPECT_NEAR(d.read()._legAzimuth, kPi, 1e-5f);
    EXPECT_FLOAT_EQ(d.read()._finalSpeed, 70.0000610f);
    EXPECT_FLOAT_EQ(d.read()._altitudeControl.target(), 900.0f);
    EXPECT_NE(d.updateEventId, 0u);
    // A new target cancels the pending step instead of leaving a second chain running.
    const size_t pending = s.handler->pendingCount();
    d.setMotionParams(mig);
    EXPECT_EQ(d.updateEventId, 0u);
    EXPECT_EQ(s.handler->pendingCount(), pending - 1);

    // A target that has left reads as the zero pose and speed 0.
    SmartChaseEntity lost(2, nullptr);
    lost.setMotionParams(mig, 0, 0, 0);
    s.entities.front().reset();
    EXPECT_EQ(lost.target(), nullptr);
    lost.startModelMotion(SimTime(s.now()), Pose(Vec3(0, 5000, 1000), EulerAngles()), Vec3(0, 200, 0));
    EXPECT_FLOAT_EQ(lost.read()._finalSpeed, 50.0f);  // speed 0 plus 50 beyond 300 m
    EXPECT_FLOAT_EQ(lost.read()._legAzimuth, kPi);   // toward the world origin
}

TEST(DogfightDecision, StateByRangeHeightAndAspectAndTheFireCone) {
    MotionSession s;
    MotionEntity* mig = s.add(3);
    DogFightMotion d(2, nullptr);
    d.setMotionParams(mig);
    place(d, Pose(Vec3(0, 0, 1000), EulerAngles()), 0.0f, 750.0f);  // holding at the origin
    auto at = [](float bearingDeg, float range, float dz, float headingDeg) {
        const float b = bearingDeg * kDeg;
        return Pose(Vec3(range * std::sin(b), range * std::cos(b), 1000.0f + dz),
                    EulerAngles(Angle(0), Angle(0), Angle(headingDeg * kDeg)));
    };
    struct Case {
        Pose target;
        int state;
    } cases[] = {
        {at(0, 3001, 0, 0), 1},       // far away: attack
        {at(0, 500, 101, 0), 2},      // well above: evade
        {at(100, 1000, 0, -80), 2},   // abeam behind, its nose on us
        {at(100, 1000, 0, 100), 1},   // abeam behind, pointing away
        {at(30, 1000, 0, -150), 1},   // ahead, whatever its heading
    };
    for (const Case& c : cases) {
        mig->motion()->applyRemoteState(SimTime(s.now()), c.target);
        EXPECT_EQ(d.decideDogfightState(SimTime(s.now())), c.state)
            << c.target.position.x << "," << c.target.position.y;
    }
    struct Cone {
        float bearing, dz;
        bool good;
    } cones[] = {{44, 0, true}, {46, 0, false}, {-44, 0, true}, {-46, 0, false}, {44, 2000, true}};
    for (const Cone& c : cones) {
        mig->motion()->applyRemoteState(SimTime(s.now()), at(c.bearing, 800, c.dz, 0));
        EXPECT_EQ(d.goodFireConditions(SimTime(s.now())), c.good) << c.bearing;
    }
}

TEST(DogfightRecord, WritesReadsAndRefusesBadRecords) {
    MotionSession s;
    MotionEntity* mig = s.add(3);
    MotionEntity* jet = s.add(3);
    flyStraight(mig, s.now(), Vec3(2000, 3000, 1200), 1.0f, 180.0f);
    auto* d = dynamic_cast<DogFightMotion*>(jet->motion()->startCombatMotion(SimTime(s.now()), mig));
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 35; ++i) s.frame(100);
    DataStream out;
    jet->motion()->stateRecorder().writeState(out);
    EXPECT_EQ(out.readInt(), 18);
    DogFightMotion copy(2, nullptr);
    ASSERT_TRUE(copy.readState(out));
    // Angles travel in degrees: equal to within their rounding.
    for (double t : {s.now(), s.now() + 0.7, s.now() + 3.0}) {
        const Pose a = copy.location(SimTime(t)), b = d->location(SimTime(t));
        EXPECT_NEAR(a.position.x, b.position.x, 0.01f) << t;
        EXPECT_NEAR(a.position.y, b.position.y, 0.01f) << t;
        EXPECT_NEAR(a.position.z, b.position.z, 0.01f) << t;
        EXPECT_NEAR(a.angles.yaw.value(), b.angles.yaw.value(), 1e-5f) << t;
        EXPECT_EQ(a.angles.roll.value(), b.angles.roll.value()) << t;
    }
    EXPECT_EQ(copy.read()._targetId.packed(), d->read()._targetId.packed());
    EXPECT_EQ(copy.read()._script, d->read()._script);

    // The separators are part of the form; so are the ranges of the small fields.
    DataStream good;
    d->writeState(good);
    for (size_t cut : {size_t(20), good.writePosition() - 1}) {
        DataStream shortRecord;
        shortRecord.writeBytes(good.data(), cut);
        EXPECT_FALSE(copy.readState(shortRecord)) << cut;
    }
    std::vector<uint8_t> bytes(good.data(), good.data() + good.writePosition());
    ASSERT_EQ(bytes[39], 32);  // after the tagged double and the six tagged floats of the pose
    bytes[39] = 33;
    DataStream badSeparator;
    badSeparator.writeBytes(bytes.data(), bytes.size());
    EXPECT_FALSE(copy.readState(badSeparator));
    DogfightState wrong = d->read();
    wrong._dgftState = 7;
    DataStream badState;
    wrong.write(badState);
    EXPECT_FALSE(copy.readState(badState));
    EXPECT_EQ(copy.read()._script, d->read()._script);
}

// Two aircraft in one dogfight each, from the same seed: the pose logs match byte for byte.
std::string dogfightLog(int seed) {
    MotionSession s;
    plat::time::setVirtualWallSeconds(seed);
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    MotionEntity* mig = s.add(3);
    MotionEntity* jet = s.add(3);
    flyStraight(mig, s.now(), Vec3(0, 4000, 2000), kPi, 200.0f);
    flyStraight(jet, s.now(), Vec3(0, 0, 1800), 0.0f, 220.0f);
    jet->motion()->startCombatMotion(SimTime(s.now()), mig);
    mig->motion()->startCombatMotion(SimTime(s.now()), jet);
    std::string log;
    char line[160];
    for (int i = 0; i < 900; ++i) {
        s.frame(100);
        if (i % 10) continue;
        for (MotionEntity* e : {jet, mig}) {
            const Pose p = e->motion()->getLocation(SimTime(s.now()));
            std::snprintf(line, sizeof line, "%.3f %.4f %.4f %.4f %.5f %.5f\n", s.now(), p.position.x, p.position.y,
                          p.position.z, p.angles.yaw.value(), p.angles.roll.value());
            log += line;
        }
    }
    return log;
}

TEST(DogfightRun, ASeededDogfightRepeatsExactly) {
    const std::string a = dogfightLog(7);
    EXPECT_EQ(a, dogfightLog(7));
    EXPECT_NE(a.find("\n90.100 "), std::string::npos);
}

}  // namespace
