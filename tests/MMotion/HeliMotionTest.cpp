// The real-flight motion (kind 17): start, stick positions and dead zone, the stick law's
// formulas, the touchdown test, freeze and resume with the player's check, the recorded state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MMotion/RealFlightMotion.h"
#include "MotionTestSupport.h"
#include "kernel/DataStream.h"
#include "platform/dbg.h"

namespace {

constexpr float kDeg = kmath::kPi / 180.0f;

// Builds a kind 17 motion, sets its parameters and then switches the entity to it, level and at
// the given velocity. Returns null if the factory gives another class. Callers use the pointer
// without deleting it.
RealFlightMotion* startHelicopter(MotionEntity* e, double t, const Vec3& at, const Vec3& velocity) {
    auto* m = dynamic_cast<RealFlightMotion*>(e->motion()->createMotion(17));
    if (!m) return nullptr;
    m->setMotionParams();
    e->motion()->switchMotionAt(SimTime(t), Pose(at, EulerAngles()), velocity);
    return m;
}

TEST(RealFlight, StartClampsSpeedAndHeight) {
    MotionSession s;
    // The plane is not passed to anything: it acts as the ground while it exists, so it has to be
    // declared before the motion starts and outlive the queries.
    PlaneTerrain ground(50.0f, Vec3(0, 0, 1));
    RealFlightMotion* m = startHelicopter(s.add(2), s.now(), Vec3(0, 0, 48), Vec3(300, 0, 0));
    ASSERT_NE(m, nullptr);
    // The start asks for speed 300 at height 48, below the ground at 50. It is held to 200 and
    // lifted to 55, 5 above the ground.
    EXPECT_EQ(m->committed().speed, 200.0f);
    EXPECT_EQ(m->committed().pose.position.z, 55.0f);
    EXPECT_FLOAT_EQ(m->location(SimTime(s.now() + 1.0)).position.z, 55.0f);
    EXPECT_EQ(m->cyclicUpdateEventId(), 0u);  // not the player's aircraft
    EXPECT_EQ(m->committed().minTurnRadius, 50.0f);
}

TEST(RealFlight, StickPositionsDeadZoneAndFormulas) {
    // The expected positions fit the value times five, cut toward zero and held to -5..5: 0.25
    // gives 1.25 and so 1, -0.45 gives -2.25 and so -2. NaN has to count as centred.
    struct Stick {
        float value;
        int position;
    } sticks[] = {{0.25f, 1}, {0.1f, 0}, {-0.45f, -2}, {1.7f, 5}, {-9.0f, -5},
                  {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Stick& k : sticks) EXPECT_EQ(stickPosition(k.value), k.position) << k.value;

    MotionSession s;
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    RealFlightMotion* m = startHelicopter(s.add(2), s.now(), Vec3(0, 0, 300), Vec3(0, 60, 0));
    // (0.25, 0.1) is (1, 0): inside the dead zone, the same as the centred stick.
    MotionInput in = MotionInput::joystick(0.25f, 0.1f);
    in.setTime(SimTime(s.now()));
    m->handleInput(in);
    EXPECT_EQ(m->committed().lastStickA, 0);
    EXPECT_EQ(m->committed().lastStickB, 0);
    // A hard pull-back cancels a small lateral input, not a large one.
    m->applyStick(SimTime(s.now()), -3, 2);
    // After applyStick the test looks at the working state, while the result of handleInput above
    // was read from the committed one.
    EXPECT_EQ(m->working().lastStickB, 0);
    m->applyStick(SimTime(s.now()), -3, 3);
    EXPECT_EQ(m->working().lastStickB, 3);

    EXPECT_NEAR(m->targetSpeedFor(std::sin(m->pitchCommandFor(5)) * 100.0f, 0.0f, 0), 79.96f, 0.01f);
    // The radius depends on the target speed, so it is fixed first. The expected 38.2 equals 20 /
    // 0.5236, a turn of 30 degrees per second.
    m->working().targetSpeed = 20.0f;
    EXPECT_NEAR(m->turnRadiusFor(1.0f, -6), 38.2f, 0.01f);
    EXPECT_EQ(m->turnRadiusFor(1.0f, 0), 0.0f);
    // The bank is 60 degrees in radians, with the sign opposite to the stick's. Position -7 gives
    // no more than that, so the bank does not grow past the end of the stick's range.
    EXPECT_FLOAT_EQ(m->bankFor(5), -1.0471976f);
    EXPECT_FLOAT_EQ(m->bankFor(-7), 1.0471976f);
}

TEST(RealFlight, TouchdownTestByVariant) {
    RealFlightMotion m(3, nullptr);
    const Vec3 sink(0, 0, -5), hardSink(0, 0, -7);
    // The pairs sit on either side of a limit. The lenient test takes speed 8 but not 12, and bank
    // 10 but not 20; the strict one takes a sink of 5 but not 7.
    struct Case {
        int lenient;
        Vec3 lastAirborne;
        float speed, bankDeg, ground;
        // 1 is airborne, 2 landed, 3 crashed and 4 down where the ground height is 0.
        int mode;
    } cases[] = {
        {1, sink, 8.0f, 10.0f, 20.0f, 2},  {1, sink, 12.0f, 10.0f, 20.0f, 3}, {1, sink, 8.0f, 20.0f, 20.0f, 3},
        {1, sink, 3.0f, 0.0f, 0.0f, 4},    {0, sink, 1.0f, 0.0f, 20.0f, 2},   {0, hardSink, 1.0f, 0.0f, 20.0f, 3},
        {0, sink, 3.0f, 0.0f, 0.0f, 4},
    };
    for (const Case& c : cases) {
        m.lenientTouchdownTest = c.lenient;
        m.wasAirborne = 0;
        // This call at height 5 has to come first: it marks the motion as airborne and leaves the
        // sink rate that the strict test judges. The touchdown call below passes no vertical speed
        // of its own.
        EXPECT_EQ(m.classifyTouchdown(5.0f, c.ground, c.lastAirborne, 0.0f), 1);
        EXPECT_EQ(m.classifyTouchdown(0.1f, c.ground, Vec3(c.speed, 0, 0), c.bankDeg * kDeg), c.mode)
            << c.lenient << " " << c.speed << " " << c.bankDeg << " " << c.ground;
    }
    // Never airborne since the start: on the ground, whatever the speed.
    m.lenientTouchdownTest = 1;
    m.wasAirborne = 0;
    EXPECT_EQ(m.classifyTouchdown(0.0f, 20.0f, Vec3(30, 0, 0), 0.0f), 2);
}

// Each touchdown tells the debug log its figures and its verdict; a landing that never left the
// ground says nothing.
TEST(RealFlight, TouchdownLinesByVariant) {
    struct Case {
        int lenient, airborne;
        float speed, bankDeg, ground;
        // Texts are compared whole and in order, spelling included. In the strict variant a motion
        // that was never airborne still logs its figures and location, but no verdict.
        std::vector<std::string> said;
    } cases[] = {
        {1, 1, 8.0f, 0.0f, 20.0f, {"Time: 12 currentHat: 0.1 verticalVelocity: 0 vzCrashTest: -5 horizontalVelocity: 8\n",
                                   "The Rezav has successfuly landed.\n"}},
        {1, 1, 12.0f, 0.0f, 20.0f, {"Time: 12 currentHat: 0.1 verticalVelocity: 0 vzCrashTest: -5 horizontalVelocity: 12\n",
                                    "The Rezav has crashed.\n"}},
        {1, 1, 3.0f, 0.0f, 0.0f, {"The Rezav has drounded.\n"}},
        {1, 0, 30.0f, 0.0f, 20.0f, {}},
        {0, 1, 1.0f, 0.0f, 20.0f,
         {"Time: 12 currentHat: 0.1 verticalVelocity: 0 vzCrashTest: -5 currentRoll: 0 horizontalVelocity: 1\n",
          "The Rezav has successfuly landed.\n"}},
        {0, 1, 3.0f, 0.0f, 20.0f,
         {"Time: 12 currentHat: 0.1 verticalVelocity: 0 vzCrashTest: -5 currentRoll: 0 horizontalVelocity: 3\n",
          "Location is: X: 40 Y: 50 groundAltitude: 20\n", "The Rezav has crashed.\n"}},
        {0, 0, 3.0f, 0.0f, 20.0f,
         {"Time: 12 currentHat: 0.1 verticalVelocity: 0 vzCrashTest: -5 currentRoll: 0 horizontalVelocity: 3\n",
          "Location is: X: 40 Y: 50 groundAltitude: 20\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lenient) + " " + std::to_string(c.speed));
        RealFlightMotion m(3, nullptr);
        m.lenientTouchdownTest = c.lenient;
        m.wasAirborne = c.airborne;
        // No airborne call runs before the verdict here, so the sink rate it reports is set by
        // hand.
        m.working().vzCrashTest = -5.0f;
        std::vector<std::string> said;
        plat::dbg::setSink([&](const char* text) { said.emplace_back(text); });
        m.touchdownVerdict(12.0, 0.1f, c.ground, Vec3(c.speed, 0, 0), c.bankDeg * kDeg, Vec3(40, 50, 20));
        // The sink holds a reference to this round's list, so it has to be removed before the list
        // goes out of scope.
        plat::dbg::setSink({});
        EXPECT_EQ(said, c.said);
    }
}

TEST(RealFlight, APauseKeepsThePlayersTouchdownCheck) {
    MotionSession s;
    PlaneTerrain ground(50.0f, Vec3(0, 0, 1));
    MotionEntity* heli = s.add(2);
    // The cyclic check is set up at the start for the player's aircraft alone, so the identity
    // must be in place before startHelicopter.
    playerEntityId = heli->descriptor()->id;
    const double t0 = s.now();
    RealFlightMotion* m = startHelicopter(heli, t0, Vec3(0, 0, 60), Vec3());
    ASSERT_NE(m->cyclicUpdateEventId(), 0u);
    for (int i = 0; i < 100; ++i) s.frame(100);
    m->freezeMotion(SimTime(s.now()));
    EXPECT_EQ(m->cyclicUpdateEventId(), 0u);
    // Fifteen seconds pass while frozen. On resume the committed time must be the present, or the
    // pause would count as flight.
    for (int i = 0; i < 150; ++i) s.frame(100);
    m->resumeMotion(SimTime(s.now()));
    EXPECT_NE(m->cyclicUpdateEventId(), 0u);
    EXPECT_DOUBLE_EQ(m->committed().time, s.now());
    const double resumed = s.now();
    m->setCollective(SimTime(s.now()), 10.0f);  // sink to the ground
    // Allows up to 120 s for the descent and ends as soon as the mode is no longer airborne.
    for (int i = 0; i < 1200 && m->committed().motionMode == 1; ++i) s.frame(100);
    EXPECT_EQ(m->committed().motionMode, 2);
    EXPECT_GT(s.now(), resumed);
    // The player's identity is a global; resetting it keeps later tests from seeing this
    // helicopter as the player's.
    playerEntityId = EntityId();
}

TEST(RealFlight, AStopAtSpeedHoldsThePosition) {
    MotionSession s;
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    RealFlightMotion* m = startHelicopter(s.add(2), s.now(), Vec3(0, 0, 300), Vec3(0, 60, 0));
    for (int i = 0; i < 20; ++i) s.frame(100);
    const SimTime t(s.now());
    const Vec3 flown = m->location(t).position;
    // Two seconds at about 60 put the aircraft well past 100. A stop that fell back to the
    // starting position would therefore show up in the comparison below.
    ASSERT_GT(flown.y, 100.0f);
    m->stopModelMotion(t);
    EXPECT_EQ(m->absVelocity(SimTime(t.seconds() + 5.0)), 0.0f);
    const Vec3 later = m->location(SimTime(t.seconds() + 5.0)).position;
    EXPECT_NEAR(later.x, flown.x, 1e-3f);
    EXPECT_NEAR(later.y, flown.y, 1e-3f);
}

TEST(RealFlight, RecordedStateRoundTrip) {
    MotionSession s;
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    RealFlightMotion* m = startHelicopter(s.add(2), s.now(), Vec3(100, 200, 300), Vec3(0, 60, 0));
    m->applyStick(SimTime(s.now()), 4, 2);
    m->handleStateChanged();
    DataStream out;
    m->writeState(out);
    RealFlightMotion copy(3, nullptr);
    ASSERT_TRUE(copy.readState(out));
    // Writing both motions again and comparing the bytes covers the recorded fields without naming
    // them one by one.
    DataStream a, b;
    m->writeState(a);
    copy.writeState(b);
    ASSERT_EQ(a.writePosition(), b.writePosition());
    EXPECT_EQ(std::basic_string<uint8_t>(a.data(), a.writePosition()), std::basic_string<uint8_t>(b.data(), b.writePosition()));
    EXPECT_EQ(copy.committed().maxAcceleration, 19.612f);  // not carried: its initial value
    // One cut falls early in the record and the other a single byte before its end. Both reads
    // must fail, and the speed check after the loop shows that the copy kept its earlier value.
    for (size_t cut : {size_t(10), a.writePosition() - 1}) {
        DataStream shortRecord;
        shortRecord.writeBytes(a.data(), cut);
        EXPECT_FALSE(copy.readState(shortRecord)) << cut;
    }
    EXPECT_EQ(copy.committed().speed, m->committed().speed);
}

}  // namespace
