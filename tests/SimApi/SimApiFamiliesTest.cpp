// The exported families on aircraft flying the flight model: manoeuvres, countermeasures,
// combat, conditions, waypoints, messages and motions, through the handles a library uses.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ObjectType.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/StationRecord.h"
#include "MCockpit/StoresList.h"
#include "MMotion/Path.h"
#include "MStatus/MStatus.h"
#include "SimApi/ScriptFrame.h"
#include "SimApi/SimApi.h"
#include "radio/FlightController.h"
#include "Weapons/MWeaponHandler.h"
#include "tests/autopilot/AutopilotTestSupport.h"
#include "visuals/EntityArticulation.h"

namespace {

constexpr float kDeg = 3.14159274f / 180.0f;

// Replaces only the two selection calls; one switch decides whether both succeed. Everything else,
// such as the release counts the flare test reads, comes from Sms.
class TestSms : public Sms {
public:
    bool selections = true;
    bool selectStation(int, int, int) override { return selections; }
    bool selectWeaponCategory(int, int, int) override { return selections; }
};

// One jet of side 1 in a running session, with the stub above in place of its own stores
// management. Members are destroyed in reverse order, so sms goes before the session that holds
// the jet; TearDown has to detach it first.
class SimApiFamiliesTest : public ::testing::Test {
protected:
    void SetUp() override {
        me = s.fly(100, Vec3(150000, 150000, 3000), 0.0f, 200.0f, 1);
        me->descriptor()->side = 1;
        me->cockpit()->replaceSms(&sms);
        h = handleOf(me);
    }
    void TearDown() override {
        me->cockpit()->replaceSms(nullptr);
        // The last error is shared by all the exported functions and is not part of the fixture,
        // so it is cleared for the next test.
        simapi::setLastError(0);
    }
    // The exported functions take the packed entity id as a signed 32-bit number, not a pointer.
    static int32_t handleOf(CEntity* e) { return int32_t(e->descriptor()->id.packed()); }
    // The sequence number becomes part of the entity's identity. The jet itself has 1, so the
    // tests pass 2 and up, a different one for each enemy.
    CEntity* enemy(int sequence, const Vec3& at, float heading = 0.0f) {
        CEntity* e = s.fly(100, at, heading, 200.0f, sequence);
        e->descriptor()->side = 2;
        return e;
    }
    MBrain& brain() { return *me->brain(); }
    int command() { return aptest::autopilotOf(me).currentCommand(); }
    int error() { return Sim_Conditions_GetLastBehaviorApiError(); }

    aptest::Session s;
    TestSms sms;
    CEntity* me = nullptr;
    int32_t h = 0;
};

TEST_F(SimApiFamiliesTest, OneManoeuvreUntilTheLibraryEndsTheCycle) {
    Sim_BActions_Straight(h);
    EXPECT_EQ(command(), 15);
    // Straight has taken the manoeuvre class for this cycle, so this call is dropped and command
    // 15 stays. After SetEndCycle the same call gets through and gives 14.
    Sim_BActions_HoldPosition(h);
    EXPECT_EQ(command(), 15);
    // Waypoint takes no class: any number of times, and it blocks nothing.
    brain().setCurrentWaypoint(0);
    Sim_BActions_Waypoint(h);
    Sim_BActions_Waypoint(h);
    // Two calls from index 0 end at 1, so the index is not simply raised once per call.
    EXPECT_EQ(brain().currentWaypoint(), 1);
    Sim_Behavior_SetEndCycle(h);
    // Without a target the Shandel leaves the class free for the next manoeuvre.
    Sim_BActions_Shandel(h);
    // Class 0 is the one the manoeuvres share. If Shandel took it without a target, the
    // HoldPosition below would be refused.
    EXPECT_FALSE(brain().isClassUsed(0));
    Sim_BActions_HoldPosition(h);
    EXPECT_EQ(command(), 14);
    // An unknown handle does nothing and says so.
    Sim_BActions_Straight(99999);
    EXPECT_EQ(error(), 3);
    EXPECT_EQ(command(), 14);
}

// A target choice takes class 5 and a radar mode class 6. They are separate, so both can be used
// in one cycle, and SetEndCycle frees both.
TEST_F(SimApiFamiliesTest, TargetChoiceHoldsItsClassForTheCycle) {
    brain().initBrain(false);
    ASSERT_NE(brain().fireControl(), nullptr);
    Sim_BActions_NextAirTarget(h);
    EXPECT_TRUE(brain().isClassUsed(5));
    Sim_BActions_RadarPassive(h);
    EXPECT_TRUE(brain().isClassUsed(6));
    Sim_Behavior_SetEndCycle(h);
    EXPECT_FALSE(brain().isClassUsed(5));
    EXPECT_FALSE(brain().isClassUsed(6));
}

TEST_F(SimApiFamiliesTest, FlaresLockOutForTwoSeconds) {
    Sim_BActions_DropFlares(h);
    EXPECT_EQ(sms.releases(Sms::kFlare), 1);
    // The cycle is ended so that the refusal at 1.5 s can come only from the lockout and not from
    // a class already used.
    Sim_Behavior_SetEndCycle(h);
    s.run(1.5);
    Sim_BActions_DropFlares(h);
    EXPECT_EQ(sms.releases(Sms::kFlare), 1);
    s.run(0.6);
    // 1.5 + 0.6 = 2.1 s after the first flare, just past the two seconds. No cycle was ended since
    // the refused drop, so a refused drop uses nothing up. Chaff has its own count and is released
    // in the same cycle.
    Sim_BActions_DropFlares(h);
    Sim_BActions_DropChaff(h);
    EXPECT_EQ(sms.releases(Sms::kFlare), 2);
    EXPECT_EQ(sms.releases(Sms::kChaff), 1);
    // Used in this cycle, and locked out again in the next.
    Sim_BActions_DropFlares(h);
    Sim_Behavior_SetEndCycle(h);
    Sim_BActions_DropFlares(h);
    EXPECT_EQ(sms.releases(Sms::kFlare), 2);
}

TEST_F(SimApiFamiliesTest, WeaponSelectionSetsTheFireInterval) {
    // A selection that the stores refuse must leave both the interval and class 4 untouched, so
    // that another weapon can still be chosen in the same cycle.
    sms.selections = false;
    const float before = brain().fireInterval();
    Sim_BActions_NextAAMissile(h, 2, 50, 7);
    EXPECT_EQ(brain().fireInterval(), before);
    EXPECT_FALSE(brain().isClassUsed(4));
    sms.selections = true;
    Sim_BActions_NextAAMissile(h, 2, 50, 7);
    EXPECT_EQ(brain().fireInterval(), 7.0f);
    EXPECT_TRUE(brain().isClassUsed(4));
    Sim_Behavior_SetEndCycle(h);
    Sim_BActions_Gun(h, 1, 10);
    // The gun sets 5 although the last argument is 10, whereas the missile call above took its
    // last argument, 7, as the interval.
    EXPECT_EQ(brain().fireInterval(), 5.0f);
}

TEST_F(SimApiFamiliesTest, CombatInSafeModeMarksOnlyTheFlag) {
    ArmedObject ai(EntityId(OT_HELICOPTER, 40));
    ai.descriptor()->side = 2;
    ai.motion()->setCategoryFromObjectType();
    ai.motion()->setPose(Pose(Vec3(150000, 156000, 3000), EulerAngles()));
    ai.brain()->initBrain(false);
    const int32_t a = handleOf(&ai);
    ai.brain()->setTarget(me);
    // With the weapons always safe, StartCombat raises the combat flag but neither uses class 8
    // nor starts motion 18.
    ai.weaponHandler()->setArmSafe(MWeaponHandler::AlwaysSafe, 10.0f, 10.0f, 0.0f);
    Sim_BActions_StartCombat(a);
    EXPECT_TRUE(ai.brain()->inCombat());
    EXPECT_FALSE(ai.brain()->isClassUsed(8));
    EXPECT_NE(ai.motion()->currentMotionType(), 18);
    ai.weaponHandler()->setArmSafe(MWeaponHandler::AlwaysArmed, 10.0f, 10.0f, 0.0f);
    // Arming alone changes nothing: the flag is still up from the first call, so this one is
    // ignored. Only StopCombat, which lowers the flag, lets a later start reach motion 18.
    Sim_BActions_StartCombat(a);  // in combat already
    EXPECT_NE(ai.motion()->currentMotionType(), 18);
    Sim_BActions_StopCombat(a);
    EXPECT_FALSE(ai.brain()->inCombat());
    // Ends the cycle before the last start, so that no class used by the calls above can hold it
    // back.
    Sim_Behavior_SetEndCycle(a);
    Sim_BActions_StartCombat(a);
    EXPECT_TRUE(ai.brain()->isClassUsed(8));
    EXPECT_EQ(ai.motion()->currentMotionType(), 18);
}

TEST_F(SimApiFamiliesTest, TargetRangeAndHeadings) {
    // Without a target the range is a huge number, so a test such as "closer than 5 km" fails by
    // itself. An unknown handle gives the same value and the same error 1 here, not the 3 that a
    // manoeuvre reports.
    EXPECT_EQ(Sim_BConditions_TargetRange(h), 10000000.0);
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(Sim_BConditions_TargetRange(4321), 10000000.0);
    EXPECT_EQ(error(), 1);
    CEntity* bandit = enemy(2, Vec3(150000, 153000, 3000), 190.0f * kDeg);
    brain().setTarget(bandit);
    EXPECT_NEAR(Sim_BConditions_TargetRange(h), 3000.0, 1.0);
    EXPECT_EQ(error(), 0);
    // The bandit was placed with a yaw of 190 degrees, which is read back as 190 - 360 = -170. The
    // -190 below is left as it is, so the readings are not confined to one range of 360 degrees.
    EXPECT_NEAR(Sim_BConditions_TargetHeading(h), -170.0, 0.01);
    // The remainder keeps the sign of a heading below -180.
    ArmedObject post(EntityId(OT_HELICOPTER, 41));
    post.motion()->setPose(Pose(Vec3(150000, 140000, 0), EulerAngles(Angle(0), Angle(0), Angle(-190.0f * kDeg))));
    EXPECT_NEAR(Sim_BConditions_Heading(handleOf(&post)), -190.0, 0.01);
    bandit->status()->setLifeStatus(MStatus::DESTROYED);
    // The target is still set but no longer counts: the range drops to 0.0 with error 1, the
    // opposite end from having no target. A caller that tests for a short range must look at the
    // error as well.
    EXPECT_EQ(Sim_BConditions_TargetRange(h), 0.0);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(Sim_BConditions_TargetDestroyed(h));
}

TEST_F(SimApiFamiliesTest, ReachedAndLeftAtTheSameDistance) {
    CEntity* other = enemy(2, Vec3(150000, 150100, 3000));
    for (CEntity* e : {me, other}) e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    const int32_t o = handleOf(other);
    // The distance is worked out in double from float positions, so that d equals the value the
    // exported tests compare with. The exact limit is what matters here: at d an entity is reached
    // and not left, while at d - 1 it is left.
    const Vec3 a = me->motion()->getPosition(SimTime(s.now()));
    const Vec3 b = other->motion()->getLocation(SimTime(s.now())).position;
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_TRUE(Sim_Behavior_IsEntityReached(h, d, o));
    EXPECT_FALSE(Sim_Behavior_IsEntityLeft(h, d, o));
    EXPECT_TRUE(Sim_Behavior_IsEntityLeft(h, d - 1.0, o));
    other->status()->setLifeStatus(MStatus::KILLED);
    // A killed entity is neither reached nor left, so the two answers are not opposites and one
    // cannot stand in for the other.
    EXPECT_FALSE(Sim_Behavior_IsEntityReached(h, d, o));
    EXPECT_FALSE(Sim_Behavior_IsEntityLeft(h, d - 1.0, o));
}

TEST_F(SimApiFamiliesTest, SkippedWaypointsStayOnThePath) {
    aptest::Flight flight;
    flight.join(me, 0);
    for (int i = 0; i < 6; ++i) flight.waypoint(150000, 160000 + 1000.0f * i, 3000, 0.0);
    struct Case {
        int from, count, to;
    };
    // The sum is held within 1 to 6, the last of the six waypoints: 2 - 5 = -3 becomes 1, 2 + 50
    // becomes 6, and 2 + 1 stays 3. Index 0 is never a result, so skipping nothing from 0 gives 1.
    for (const Case c : {Case{2, -5, 1}, Case{2, 50, 6}, Case{2, 1, 3}, Case{0, 0, 1}}) {
        brain().setCurrentWaypoint(c.from);
        Sim_Actions_SkipWaypoints(h, c.count);
        EXPECT_EQ(brain().currentWaypoint(), c.to) << c.from << " " << c.count;
    }
    // The leader flies its own formation command.
    Sim_BActions_CloseFormation(h);
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(aptest::autopilotOf(me).commandTarget(), me);
}

TEST_F(SimApiFamiliesTest, PlaySoundChannelsAndMessageIds) {
    const size_t pending = s.handler->pendingCount();
    simapi::setLastError(0);
    // The channel is checked before the message id. The id 0 is bad here too, but error 5 does not
    // appear and nothing is scheduled.
    Sim_Actions_PlaySound(h, 0, 2.5, 4);  // no such channel: not even the error
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(s.handler->pendingCount(), pending);
    Sim_Actions_PlaySound(h, 0, 2.5, 1);  // a bad id is reported and played all the same
    EXPECT_EQ(error(), 5);
    EXPECT_EQ(s.handler->pendingCount(), pending + 1);
    // The sound was scheduled 2.5 s ahead, so after 3 s its event has run and the count is back
    // where it was.
    s.run(3.0);
    EXPECT_EQ(s.handler->pendingCount(), pending);
}

TEST_F(SimApiFamiliesTest, ScriptMotionsAndTheirErrors) {
    EXPECT_EQ(me->motion()->currentMotionType(), 30);
    Sim_Script_Sleep(h);
    EXPECT_EQ(me->motion()->currentMotionType(), 1);
    Sim_Script_WakeUp(h);
    // Waking restores the motion the jet had before it slept, 30, and not some default for a
    // resting unit.
    EXPECT_EQ(me->motion()->currentMotionType(), 30);
    // The brain's pending path is taken once.
    Path path(3);
    path.setVertex(0, Vec3(150000, 150000, 3000));
    path.setVertex(1, Vec3(150000, 151000, 3000));
    path.setVertex(2, Vec3(150000, 152000, 3000));
    path.setSpeed(100.0f);
    path.buildLegs();
    brain().setPath(&path);
    // A null name stands for the path handed over with setPath. The first call uses it up, so the
    // same call again finds none and reports error 1, as does a name that no path has.
    Sim_Script_MtrackPath(h, nullptr, 1, 0.0f, 0.0f, 0.0f, -1.0);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(me->motion()->currentMotionType(), 14);
    Sim_Script_MtrackPath(h, nullptr, 1, 0.0f, 0.0f, 0.0f, -1.0);
    EXPECT_EQ(error(), 1);
    Sim_Script_MtrackPath(h, "NoSuchPath", 1, 0.0f, 0.0f, 0.0f, -1.0);
    EXPECT_EQ(error(), 1);
    // The amount is accepted from 0 to 39; 40 and -1 lie just outside and give error 4. Handle 0
    // causes no error of its own, as the accepted 39 shows.
    Sim_Script_TdamageEntity(0, 40);
    EXPECT_EQ(error(), 4);
    Sim_Script_TdamageEntity(0, -1);
    EXPECT_EQ(error(), 4);
    simapi::setLastError(0);
    Sim_Script_TdamageEntity(0, 39);
    EXPECT_EQ(error(), 0);
    // The path is a local of this test. The jet is taken off the path motion and the brain's
    // pointer is cleared before it goes out of scope, because the session outlives it.
    me->motion()->switchMotion(SimTime(s.now()));
    brain().setPath(nullptr);
}

// A turret unit answers a yaw to its target by turning its turret's part 10 degrees a second
// until within 10.5 degrees of the bearing; the unit itself keeps its motion and heading. A
// launcher (code 270) lowers its own part, 1.5 degrees a second down to -90.
TEST_F(SimApiFamiliesTest, AYawToTargetTurnsATurretsPartNotTheUnit) {
    struct Case {
        int code;
        float turret, carrier;  // degrees after 20 s
    } cases[] = {{250, 80.0f, 0.0f}, {270, 0.0f, -31.5f}};  // 21 steps: at once, then every second
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The code is added to the sequence number so that the two units get different ids, 290
        // and 310.
        ArmedObject unit(EntityId(OT_ARMED_VEHICLE, 40 + c.code));
        unit.descriptor()->typeCode = c.code;
        unit.motion()->setCategoryFromObjectType();
        // Due west of the jet: the bearing to it is 90 degrees.
        unit.motion()->setPose(Pose(Vec3(140000, 150000, 0), EulerAngles()));
        const int motionBefore = unit.motion()->currentMotionType();
        Sim_Script_MyawToTarget(handleOf(&unit), h);
        s.run(20.0);
        auto* art = dynamic_cast<EntityArticulation*>(unit.articulation());
        ASSERT_NE(art, nullptr);
        EXPECT_FLOAT_EQ(art->turretAngle, c.turret);
        EXPECT_FLOAT_EQ(art->carrierAngle, c.carrier);
        EXPECT_EQ(unit.motion()->currentMotionType(), motionBefore);
        EXPECT_FLOAT_EQ(unit.motion()->getLocation(SimTime(s.now())).angles.yaw.value(), 0.0f);
    }
}

TEST_F(SimApiFamiliesTest, AirTrafficControlFollowsTheCalls) {
    ASSERT_NE(theFlightController, nullptr);
    // An unknown handle returns 0. The controller's state is checked only after the call with the
    // jet's own handle.
    EXPECT_EQ(Sim_Actions_SetATC(9999, 1), 0);
    Sim_Actions_SetATC(h, 1);
    EXPECT_TRUE(theFlightController->isActive());
    Sim_Actions_DisableATC(h);
    EXPECT_FALSE(theFlightController->isActive());
}

}  // namespace

namespace {

TEST_F(SimApiFamiliesTest, TheWingmanIsTheMemberAhead) {
    aptest::Flight flight;
    CEntity* two = s.fly(100, Vec3(150100, 149900, 3000), 0.0f, 200.0f, 2);
    flight.join(me, 0);
    flight.join(two, 1);
    // The leader has no one ahead of it.
    EXPECT_FALSE(Sim_BConditions_WingmanDistroyed(h));
    // Both questions answer false when there is no wingman, but only the first reports it as error
    // 1. The lock question leaves 0, so its false does not tell "no wingman" from "no lock".
    EXPECT_EQ(error(), 1);
    EXPECT_FALSE(Sim_BConditions_SomeoneLockedOnWingman(h));
    EXPECT_EQ(error(), 0);
    // Number two's wingman is the leader.
    me->status()->setLifeStatus(MStatus::DESTROYED);
    EXPECT_TRUE(Sim_BConditions_WingmanDistroyed(handleOf(two)));
    // Positions count from 1 while join counts from 0: the aircraft joined at 1 reads 2.
    EXPECT_EQ(Sim_Conditions_GetMyFormationPosition(handleOf(two)), 2);
    EXPECT_TRUE(Sim_Conditions_IsMemberAlive(handleOf(two), 0));
    me->status()->setLifeStatus(MStatus::ALIVE);
}

TEST_F(SimApiFamiliesTest, APrimaryTargetLowOverTheGroundIsNoLock) {
    CEntity* low = enemy(2, Vec3(151000, 150000, 50));
    me->descriptor()->formation->firstTarget = low->descriptor()->id;
    // Another target is set first, so that the null below shows that the call dropped it and did
    // not merely fail to choose one.
    brain().setTarget(enemy(3, Vec3(150000, 160000, 3000)));
    Sim_Actions_LockOnPrimaryTarget(h);
    EXPECT_EQ(brain().target(), nullptr);
    // The class is used up even though no lock came about, so a second try needs the end of the
    // cycle. The next target differs mainly in height, 500 instead of 50, and is taken.
    EXPECT_TRUE(brain().isClassUsed(5));
    Sim_Behavior_SetEndCycle(h);
    CEntity* high = enemy(4, Vec3(151000, 150000, 500));
    me->descriptor()->formation->firstTarget = high->descriptor()->id;
    Sim_Actions_LockOnPrimaryTarget(h);
    EXPECT_EQ(brain().target(), high);
    me->descriptor()->formation->firstTarget = nullEntityId;
}

}  // namespace

namespace {

TEST_F(SimApiFamiliesTest, AnAntiAircraftSiteFiresItsBarrageAndStops) {
    // Two sites are needed because cancelling an event to see whether it is pending also ends it.
    // The first is asked at 62 s and the second after its last shot.
    ArmedObject a(EntityId(21, 5)), b(EntityId(21, 6));
    // The ids the scheduler gives the two barrages.
    const uint32_t first = s.handler->nextEventId();
    Sim_Script_TsensorOff(handleOf(&a));
    const uint32_t second = s.handler->nextEventId();
    Sim_Script_TsensorOff(handleOf(&b));
    ASSERT_NE(first, second);
    // 22 times, 3 s apart from now: the last at 63 s, when it cancels itself.
    const double start = s.now();
    s.run(62.0);
    // The first shot comes at once, so the 22nd falls at 21 * 3 = 63 s. At 62 s the event is still
    // pending and cancelling it returns 1; at 64 s the other has ended itself and the answer is 0.
    EXPECT_EQ(s.handler->cancelEvent(first), 1);
    s.run(start + 64.0 - s.now());
    EXPECT_EQ(s.handler->cancelEvent(second), 0);
}

}  // namespace

namespace {

// Kept as missions know them: the random value is seeded again on every call, and the
// not-in-combat test is true while the target is in combat.
TEST_F(SimApiFamiliesTest, ConditionsMissionsRelyOn) {
    double a = Sim_BConditions_Random(0), b = Sim_BConditions_Random(0);
    // The seed follows the calendar second, so two calls within one second give the same value. If
    // the second turned between them, the new pair starts at the beginning of a second and has
    // nearly all of it left.
    if (a != b) {  // the calendar second turned between the two
        a = Sim_BConditions_Random(0);
        b = Sim_BConditions_Random(0);
    }
    EXPECT_EQ(a, b);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 100.0);
    CEntity* bandit = enemy(2, Vec3(150000, 153000, 3000));
    brain().setTarget(bandit);
    bandit->brain()->setInCombat(true);
    EXPECT_TRUE(Sim_BConditions_TargetNotInCombat(h));
    bandit->brain()->setInCombat(false);
    EXPECT_FALSE(Sim_BConditions_TargetNotInCombat(h));
    EXPECT_EQ(error(), 0);
}

}  // namespace

namespace {

TEST_F(SimApiFamiliesTest, AirToAirMissilesLeaveTheCountermeasuresOut) {
    // Takes the stub off, so that the counts are read from the jet's own stores, which the
    // stations below fill.
    me->cockpit()->replaceSms(nullptr);
    StoresList& stores = me->cockpit()->getSms()->storesList();
    // Every station gets object type 23, chaff and flares included, so the type alone cannot keep
    // the countermeasures out of a missile count.
    auto station = [&](int index, int32_t subtype, int32_t quantity, const char* name) {
        StationRecord r;
        r.objectType = 23;
        r.subType = subtype;
        r.quantity = quantity;
        r.weaponName = name;
        stores.addStation(r, me->descriptor()->id, index);
    };
    station(0, 580, 2, "AIM9L");
    station(10, 580, 2, "AIM9L");
    station(StoresList::kChaff, 540, 30, "Chaff");
    station(StoresList::kFlare, 550, 60, "Flare");
    EXPECT_EQ(Sim_Conditions_GetNumberOfHeatMissiles(h), 4);
    // Two stations of two missiles make 4. Counting the chaff and flares as well would give 4 + 30
    // + 60 = 94.
    EXPECT_EQ(Sim_Conditions_GetNumberOfAAMissiles(h), 4);
    EXPECT_EQ(Sim_Conditions_GetNumberOfRadarMissiles(h), 0);
    EXPECT_EQ(Sim_Conditions_GetNumberOfAAMissiles(12345), 0);
    me->cockpit()->replaceSms(&sms);
}

}  // namespace
