// The motion classes the factory builds: types and categories, destruction, run-away, weapon
// flight records, chase kinematics, time rules and the state records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MMotion/AccelerateMotion.h"
#include "MMotion/BallisticMotion.h"
#include "MMotion/CmChaseMotion.h"
#include "MMotion/CmGuidedMotion.h"
#include "MMotion/DestructionMotion.h"
#include "MMotion/FixedWeaponMotion.h"
#include "MMotion/RunAwayMotion.h"
#include "MMotion/SmartChaseEntity.h"
#include "MMotion/SteerMotion.h"
#include "MotionTestSupport.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/DataStream.h"

namespace {

TEST(MotionClasses, EveryKindBuildsItsClassWithItsTypeAndCategory) {
    MotionSession s;
    MMotion& m = *s.add(3)->motion();  // category 2
    // Kind and type are not one to one: kinds 11 and 19 report type 18, and 26 and 31 report 23.
    // Category does not follow from type either, as 23 gives 5 but 31 gives the entity's 2.
    struct Case {
        int kind, type, category;
    } cases[] = {{1, 1, 2},   {2, 1, 2},   {3, 3, 2},   {4, 4, 2},   {5, 5, 2},   {6, 1, 2},   {7, 7, 2},
                 {8, 1, 2},   {9, 9, 2},   {10, 10, 2}, {11, 18, 2}, {12, 12, 2}, {13, 13, 2}, {14, 14, 2},
                 {15, 1, 2},  {16, 16, 2}, {17, 17, 2}, {18, 18, 2}, {19, 18, 2}, {20, 20, 2}, {21, 1, 2},
                 {22, 22, 2}, {23, 23, 5}, {24, 24, 5}, {25, 25, 5}, {26, 23, 5}, {27, 27, 2}, {28, 28, 5},
                 {31, 23, 2}};
    for (const Case& c : cases) {
        MotionModel* made = m.createMotion(c.kind);
        ASSERT_NE(made, nullptr) << c.kind;
        EXPECT_EQ(made->motionType(), c.type) << c.kind;
        EXPECT_EQ(made->category(), c.category) << c.kind;
        EXPECT_NE(made, static_cast<MotionModel*>(&m.defaultMotion()));
        EXPECT_EQ(made->owner(), &m);
    }
    // 2, 6, 8, 15 and 21 are static motions of their own; 29 is the embedded one.
    for (int kind : {2, 6, 8, 15, 21}) EXPECT_NE(dynamic_cast<StaticMotion*>(m.createMotion(kind)), nullptr);
    // Null is not a failure for kind 29: the call makes the embedded default motion the pending
    // one. Kinds 0 and 32 return null as well, but lie outside the range.
    EXPECT_EQ(m.createMotion(29), nullptr);
    EXPECT_EQ(m.pendingMotion(), &m.defaultMotion());
    EXPECT_EQ(m.createMotion(0), nullptr);
    EXPECT_EQ(m.createMotion(32), nullptr);
    // The yaw-to-target kinds have a second interface.
    EXPECT_NE(m.createMotion(9)->auxParamsInterface(), nullptr);
    EXPECT_EQ(m.createMotion(7)->auxParamsInterface(), nullptr);
}

TEST(MotionClasses, DestructionCancelsPendingEventsOnly) {
    MotionSession s;
    const size_t before = s.handler->pendingCount();
    {
        SmartChaseEntity never(1, nullptr);  // never started: nothing to cancel
    }
    EXPECT_EQ(s.handler->pendingCount(), before);
    // Allocated by hand so that the test chooses the moment of destruction and can count events on
    // both sides of it.
    auto* chase = new SmartChaseEntity(1, nullptr);
    chase->startModelMotion(SimTime(s.now()), Pose(), Vec3());
    EXPECT_NE(chase->updateEventId, 0u);
    EXPECT_NE(chase->entryEventId, 0u);
    EXPECT_EQ(s.handler->pendingCount(), before + 2);
    delete chase;
    // Both events must leave the handler with the object, or they would later run on freed memory.
    EXPECT_EQ(s.handler->pendingCount(), before);
}

TEST(MotionClasses, DestructionTimeIsDrawnFromTheReseededGenerator) {
    // The generator is seeded from the wall clock when the parameters are set, so the virtual
    // clock has to be at 0 before that call.
    plat::time::useVirtualClock(true);
    plat::time::setVirtualWallSeconds(0);
    DestructionMotion d(2, nullptr);
    d.setMotionParams(5.0, 8.0);
    // The draw is scaled over the span from 5 to 8: 5 + 3 * 38 / 32767 = 5.0034791.
    EXPECT_NEAR(d.state.fallDuration.seconds(), 5.0034791, 1e-6);  // the first draw after seeding with 0 is 38
    plat::time::useVirtualClock(false);
    // Starts at 7 so that the 0 checked below must have been written by the request.
    int answer = 7;
    d.motionRequest(SimTime(0.0), 54, &answer, nullptr, nullptr);
    EXPECT_EQ(answer, 0);
}

TEST(RunAway, AcceleratesToTopSpeedAwayFromTheThreat) {
    MotionSession s;
    MotionEntity* runner = s.add(6);
    MotionEntity* threat = s.add(5);
    // The threat stands to the south, so the first run heads north.
    threat->motion()->applyRemoteState(SimTime(0.0), Pose(Vec3(0, -100, 0), EulerAngles()));
    MotionModel* made = runner->motion()->createMotion(10);
    auto* run = dynamic_cast<RunAwayMotion*>(made);
    ASSERT_NE(run, nullptr);
    run->setMotionParams(threat);
    const double t0 = s.now();
    run->startModelMotion(SimTime(t0), Vec3(0, 0, 0), EulerAngles(), Vec3());
    EXPECT_NE(run->updateEventId, 0u);
    // The acceleration is 9.806: 5 s give 49.03, and the top speed of about 100 is reached after
    // some 10.19785 s. The two acceleration queries below fall just before and just after that
    // moment.
    EXPECT_NEAR(run->absVelocity(SimTime(t0 + 5)), 49.03f, 1e-3f);
    EXPECT_FLOAT_EQ(run->absVelocity(SimTime(t0 + 11)), 100.00009f);
    EXPECT_NE(run->linAcceleration(SimTime(t0 + 10.197)).length(), 0.0f);
    EXPECT_EQ(run->linAcceleration(SimTime(t0 + 10.1979)).length(), 0.0f);
    // Threat moved to the east: a second later the run points west, away from it.
    threat->motion()->applyRemoteState(SimTime(t0), Pose(Vec3(100, 0, 0), EulerAngles()));
    // The update takes the threat's new position. By then the runner has moved about 4.9 north, so
    // its direction is almost, not exactly, due west; hence the 0.01 tolerance.
    run->update(SimTime(t0 + 1.0));
    EXPECT_NEAR(run->runDirection.x, -1.0f, 0.01f);
    EXPECT_LT(run->location(SimTime(t0 + 2.0)).position.x, run->location(SimTime(t0 + 1.5)).position.x);
    // At the top speed of 100.00009, a distance of 200 takes 1.9999982 s.
    EXPECT_NEAR(run->timeToPass(SimTime(t0 + 20), 200.0f).seconds(), 1.9999982, 1e-6);
    // Freeze and resume shift the start and end by the length of the pause, 7 - 3 = 4, so these
    // times need not match the session clock.
    run->freezeMotion(SimTime(3.0));
    const double start = run->startTime.seconds(), end = run->endTime.seconds();
    run->resumeMotion(SimTime(7.0));
    EXPECT_DOUBLE_EQ(run->startTime.seconds() - start, 4.0);
    EXPECT_DOUBLE_EQ(run->endTime.seconds() - end, 4.0);
    run->stopModelMotion(SimTime(t0 + 30));
    EXPECT_EQ(run->updateEventId, 0u);
}

TEST(WeaponFlight, BulletRecordsAtThePhaseEndsAndAboveTheGround) {
    FixedWeaponMotion b(24, nullptr);
    // Launched at 100 and accelerating at 50 toward 200, the round needs (200 - 100) / 50 = 2 s,
    // so the first phase ends at 12.
    b.setFlight(50.0f, 200.0f, 3000.0f, 0.0f, Vec3(0, 10000, 0), 1, SimTime(0.0), 0.0f);
    b.startModelMotion(SimTime(10.0), Vec3(0, 0, 0), EulerAngles(), Vec3(0, 100, 0));
    const WeaponFlightState& c = b.current();
    ASSERT_DOUBLE_EQ(c.phaseEndTime.seconds(), 12.0);
    // The end of the phase already belongs to the next one: acceleration is 0 there, while
    // position and velocity must join without a jump.
    const SimTime atEnd = c.phaseEndTime;
    EXPECT_FLOAT_EQ(b.location(atEnd).position.y, c.phaseEndPosition.y);
    EXPECT_FLOAT_EQ(b.linVelocity(atEnd).y, c.phaseEndVelocity.y);
    EXPECT_FLOAT_EQ(b.linAcceleration(atEnd).length(), 0.0f);
    EXPECT_FLOAT_EQ(b.linAcceleration(SimTime(11.0)).y, 50.0f);
    // The elapsed time stops at the end of the flight.
    const SimTime end = c.endTime;
    EXPECT_FLOAT_EQ(b.location(SimTime(end.seconds() + 50)).position.y, c.target.y);
    EXPECT_FLOAT_EQ(b.absVelocity(SimTime(end.seconds() + 1)), 0.0f);
    EXPECT_FALSE(b.inMotion(SimTime(end.seconds() + 1)));
    EXPECT_DOUBLE_EQ(b.lastTimeToUse().seconds(), end.seconds());

    // Declared this late so that the queries above run without this ground. With it at 20, a round
    // flying at height 0 is reported at 19.
    PlaneTerrain ground(20.0f, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(b.location(SimTime(11.0)).position.z, 19.0f);
}

// A round with no acceleration and a speed other than its cruise: no first phase, so it flies
// from its muzzle at the fire time, the second round of a reused motion too.
TEST(WeaponFlight, AConstantSpeedRoundStartsAtItsMuzzle) {
    FixedWeaponMotion b(24, nullptr);
    // The second round reuses the object, so phase values left from the first would show as a
    // wrong muzzle position.
    for (const double fired : {15.0, 40.0}) {
        SCOPED_TRACE(fired);
        // The speed gap of 900 - 1000 divided by zero acceleration gives no usable phase length.
        // The round keeps its launch speed of 1000, covering 100 in 0.1 s.
        b.setFlight(0.0f, 900.0f, 3000.0f, 0.0f, Vec3(0, 20000, 0), 1, SimTime(0.0), 0.0f);
        b.startModelMotion(SimTime(fired), Vec3(0, 100, 50), EulerAngles(), Vec3(0, 1000, 0));
        EXPECT_NEAR(b.location(SimTime(fired)).position.y, 100.0f, 0.01f);
        EXPECT_NEAR(b.location(SimTime(fired + 0.1)).position.y, 200.0f, 0.01f);
        EXPECT_NEAR(b.linVelocity(SimTime(fired + 0.1)).y, 1000.0f, 0.01f);
    }
}

TEST(ChaseKinematics, SegmentsHoldsAndLifetimes) {
    CmGuidedMotion g(nullptr);
    // The qualified name calls the ChaseMotion start directly, without virtual dispatch.
    g.ChaseMotion::startModelMotion(SimTime(10.0), Vec3(0, 0, 0), EulerAngles(), Vec3(50, 0, 0));
    EXPECT_FLOAT_EQ(g.position(SimTime(5.0)).x, 0.0f);  // before the segment: its start
    EXPECT_FLOAT_EQ(g.position(SimTime(12.0)).x, 100.0f);
    EulerAngles a = g.attitude(SimTime(12.0));
    EXPECT_FLOAT_EQ(a.yaw.value(), 1.5707964f);  // along the path: east
    EXPECT_FLOAT_EQ(a.pitch.value() + a.roll.value(), 0.0f);

    // The time left is the nearer of the end time and the motor's total time.
    CmChaseMotion c(nullptr);
    CmChaseValues v;
    // The motor lasts 20 + 10 = 30 s, counted from 0 as this motion is not started. At time 10
    // that leaves 20, less than the 990 to the end time; with the end at 15, the 5 left there
    // wins.
    v.timeAcceleration = 20.0;
    v.timeDecceleration = 10.0;
    c.setMotionParams(nullptr, v);
    c.endTime = SimTime(1000.0);
    EXPECT_DOUBLE_EQ(c.timeLeftToUse(SimTime(10.0)).seconds(), 20.0);
    c.endTime = SimTime(15.0);
    EXPECT_DOUBLE_EQ(c.timeLeftToUse(SimTime(10.0)).seconds(), 5.0);
}

TEST(TimeRules, AccelerationAndStoppedSteering) {
    AccelerateMotion a(1, nullptr);
    // Reaching speed 20 in 10 s means an acceleration of 2, so the first 100 from rest takes the
    // full 10 s. A negative distance answers kSimTimeNever.
    a.setMotionParams(10.0, 20.0f);
    a.startModelMotion(SimTime(5.0), Pose(), Vec3());
    EXPECT_NEAR(a.timeToPass(SimTime(5.0), 100.0f).seconds(), 10.0, 1e-5);
    EXPECT_DOUBLE_EQ(a.timeToPass(SimTime(5.0), -1.0f).seconds(), kSimTimeNever);
    EXPECT_DOUBLE_EQ(a.timeToPass(SimTime(100.0), 100.0f).seconds(), 5.0);  // at the final speed

    SteerMotion steer(1, nullptr);
    steer.setMotionParams(10.0f, Vec3(500, 500, 0));
    steer.startModelMotion(SimTime(0.0), Pose(Vec3(1, 2, 3), EulerAngles()), Vec3());
    EXPECT_TRUE(steer.inMotion(SimTime(3.0)));
    // The stop sets the end time to 4, and that instant already counts as not moving. The pause
    // from 4 to 6 then moves the end to 6.
    steer.stopModelMotion(SimTime(4.0));
    EXPECT_FALSE(steer.inMotion(SimTime(4.0)));
    EXPECT_DOUBLE_EQ(steer.timeToPass(SimTime(5.0), 10.0f).seconds(), kSimTimeNever);
    steer.freezeMotion(SimTime(4.0));
    steer.resumeMotion(SimTime(6.0));
    EXPECT_DOUBLE_EQ(steer.endTime.seconds(), 6.0);
}

// Takes just the written part of the stream, up to its write position.
std::vector<uint8_t> bytesOf(const DataStream& s) { return {s.data(), s.data() + s.writePosition()}; }

TEST(StateRecords, TypeBlocksDoublesSixDegreeBlocksAndIdentities) {
    MotionSession s;
    MMotion& m = *s.add(3)->motion();
    DataStream plain;
    m.stateRecorder().writeState(plain);
    EXPECT_EQ(bytesOf(plain), (std::vector<uint8_t>{0x06, 0x01, 0x00, 0x00, 0x00}));

    DataStream d;
    d.writeDouble(0.0);
    EXPECT_EQ(bytesOf(d), (std::vector<uint8_t>{0x0B, 0, 0, 0, 0, 0, 0, 0, 0}));

    DataStream text(1);
    writeSixDegFreedom(text, Pose());
    std::vector<uint8_t> head = {0x0D, 0x0F, 0x00};
    for (char ch : std::string("[SixDegFreedom]")) head.push_back(static_cast<uint8_t>(ch));
    head.push_back(0x01);
    head.push_back(0x0A);
    std::vector<uint8_t> all = bytesOf(text);
    // The sizes are asserted first because the next line builds a range of that length, which must
    // not run past the end.
    ASSERT_GE(all.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + long(head.size())), head);
    EXPECT_TRUE(text.isText());

    DataStream ids;
    const EntityId id(24, 300, 28, 7);
    id.write(ids);
    EXPECT_EQ(EntityId::read(ids), id);
    DataStream bad;
    bad.writeInt(1).writeInt(2).writeInt(3).writeInt(5000);  // sequence past the packed field
    // A field out of range rejects the whole identity and gives the default one, instead of
    // cutting the value to fit.
    EXPECT_EQ(EntityId::read(bad), EntityId());

    // A motion with a state block writes it after its type.
    m.createMotion(24);
    // Promotion makes the new motion the current one, so the recorder below writes its state.
    m.promotePending();
    DataStream weapon;
    m.stateRecorder().writeState(weapon);
    // The plain record above is 5 bytes long, so a longer one shows that a state block followed
    // the type.
    EXPECT_GT(weapon.writePosition(), 5u);
    EXPECT_FALSE(m.recordStateQuery());  // no network control: nothing to record
}

}  // namespace
