// The motion component: factory and update timers, ownership of its motions, the switches,
// the throttle records of the update event, input routing and the cached queries.
#include <gtest/gtest.h>

#include <cmath>

#include "CEntity/KinematicState.h"
#include "MMotion/CloneLocationEvent.h"
#include "MotionTestSupport.h"
#include "multiplayer/MissionRecorder.h"

namespace {

// Expected update period in seconds for a motion kind, with -1 for the kinds that run no timer.
// The test compares the period itself and takes its sign as the sign of a running timer. Kind 27
// is left out of the 0.3 s group on purpose: it falls through to -1 although 26 and 28 are
// periodic.
float expectedPeriod(int kind) {
    if (kind == 14) return 5.0f;
    if ((kind >= 23 && kind <= 26) || kind == 28) return 0.3f;
    if (kind == 20 || kind == 30) return 0.5f;
    return -1.0f;
}

TEST(MotionFactory, EveryKindGetsItsRateAndOnlyPeriodicKindsAnUpdateEvent) {
    MotionSession s;
    for (int kind = 1; kind <= 31; ++kind) {
        // A fresh entity for each kind keeps the slots and the timer of one kind from showing up
        // in the checks of the next.
        MotionEntity* e = s.add(3);
        MMotion& m = *e->motion();
        MotionModel* made = m.createMotion(kind);
        m.switchMotion(SimTime(s.now()));
        EXPECT_FLOAT_EQ(m.updatePeriod(), expectedPeriod(kind)) << kind;
        EXPECT_EQ(m.isUpdateTimerRunning(), expectedPeriod(kind) > 0.0f) << kind;
        // Kind 29 yields no motion, so the switch finds nothing new to put in place and the
        // default motion stays current. That one is a member of the component, hence not owned.
        if (kind == 29) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(m.currentMotion(), &m.defaultMotion());
            EXPECT_FALSE(m.ownsCurrent());
        } else {
            ASSERT_NE(made, nullptr) << kind;
            EXPECT_EQ(m.currentMotion(), made);
            EXPECT_TRUE(m.ownsCurrent());
        }
    }
    // Outside 1..31 nothing changes.
    MMotion& m = *s.add(3)->motion();
    // A real pending motion is needed here: only then does the last check show that a refused kind
    // leaves the pending slot alone instead of clearing it.
    MotionModel* pending = m.createMotion(5);
    EXPECT_EQ(m.createMotion(0), nullptr);
    EXPECT_EQ(m.createMotion(32), nullptr);
    EXPECT_EQ(m.pendingMotion(), pending);
}

// The eleven frames of one second bring the clock to start + 11, which leaves room for runs at 1,
// 6 and 11 seconds. A period counted from the switch instead of the first run would give other
// times.
TEST(MotionFactory, PathMotionReportsItsLocationEveryFiveSeconds) {
    MotionSession s;
    auto posted = s.listen(CloneLocationEvent::kLocationEvent);
    MotionEntity* e = s.add(6);
    e->motion()->createMotion(14);
    const double start = s.now();
    e->motion()->switchMotion(SimTime(start));
    for (int i = 0; i < 11; ++i) s.frame(1000);
    ASSERT_EQ(posted->size(), 3u);
    EXPECT_DOUBLE_EQ((*posted)[0].time, start + 1.0);  // first run at the next frame
    EXPECT_DOUBLE_EQ((*posted)[1].time - (*posted)[0].time, 5.0);
    EXPECT_DOUBLE_EQ((*posted)[2].time - (*posted)[1].time, 5.0);
}

// Both motions are of kinds that normally have a timer, 0.3 s for 24 and 5 s for 14. A stopped
// timer can therefore only come from the bullet's type code in the first half and from the
// recorder's state in the second.
TEST(MotionFactory, NoUpdateEventDuringPlaybackOrForGunBullets) {
    MotionSession s;
    MotionEntity* bullet = s.add(24);
    bullet->descriptor()->typeCode = MMotion::kGunBulletTypeCode;
    bullet->motion()->createMotion(24);
    bullet->motion()->switchMotion(SimTime(s.now()));
    EXPECT_FALSE(bullet->motion()->isUpdateTimerRunning());

    // The state has to be set before the motion is created and switched in, since that is where
    // the decision about the timer is observed.
    s.handler->missionRecorder()->setState(MissionRecorder::Playing);
    MotionEntity* e = s.add(6);
    e->motion()->createMotion(14);
    e->motion()->switchMotion(SimTime(s.now()));
    EXPECT_FALSE(e->motion()->isUpdateTimerRunning());
    s.handler->missionRecorder()->setState(MissionRecorder::Idle);
}

// Setting the index already in use must not restart the event, or the next run would be put off by
// up to a whole period. The event id is the evidence: it stays the same for index 3, changes for
// index 1 with its 0.4 s period, and index 4 ends the timer.
TEST(MotionFactory, SameRateIndexKeepsThePhaseAndOutOfRangeIndicesAreIgnored) {
    MotionSession s;
    MMotion& m = *s.add(6)->motion();
    m.createMotion(14);
    m.switchMotion(SimTime(s.now()));
    const uint32_t id = m.updateEventId();
    // Zero would mean that no event is running, and the comparison of ids below would then prove
    // nothing.
    ASSERT_NE(id, 0u);
    m.setUpdateRateIndex(3);
    EXPECT_EQ(m.updateEventId(), id);
    m.setUpdateRateIndex(7);
    m.setUpdateRateIndex(-1);
    EXPECT_EQ(m.rateIndex(), 3);
    m.setUpdateRateIndex(1);
    EXPECT_NE(m.updateEventId(), id);
    EXPECT_FLOAT_EQ(m.updatePeriod(), 0.4f);
    m.setUpdateRateIndex(4);
    EXPECT_FALSE(m.isUpdateTimerRunning());
}

// Follows motions through the pending, current and previous slots. Each switch moves pending to
// current and current to previous, and whatever was in the previous slot leaves; it is deleted
// there if the component owns it. The shared counter rises once per logging motion deleted, so its
// value after each switch tells which one went.
TEST(MotionOwnership, ReplacedAndSwitchedOutMotionsAreDeletedOnlyWhenOwned) {
    MotionSession s;
    ProbeMMotion& m = *s.add(3)->probe;
    std::vector<std::string> log;
    int deaths = 0;
    // A pending motion replaced before any switch goes at once.
    m.install(new LoggingMotion(log, "x", 1, &deaths));
    m.createMotion(1);
    EXPECT_EQ(deaths, 1);

    const SimTime t(s.now());
    // This replaces the pending motion left by createMotion above. That one is no logging motion,
    // so its deletion does not move the counter.
    m.install(new LoggingMotion(log, "a", 1, &deaths));
    m.switchMotion(t);
    m.install(new LoggingMotion(log, "b", 1, &deaths));
    m.switchMotion(t);
    EXPECT_EQ(deaths, 1);  // the default motion went to the previous slot and was kept
    m.install(new LoggingMotion(log, "c", 1, &deaths));
    m.switchMotion(t);
    EXPECT_EQ(deaths, 2);  // a, made before the first of the two switches
    EXPECT_EQ(m.defaultMotion().motionType(), 1);

    // A motion the component does not own survives every slot.
    LoggingMotion kept(log, "kept");
    // It is a local variable, so a delete by the component would be fatal. The two further
    // switches below also push it out of the current and the previous slot before it goes out of
    // scope, ahead of the session.
    m.install(&kept, false);
    m.switchMotion(t);
    m.createMotion(1);
    m.switchMotion(t);
    m.createMotion(1);
    m.switchMotion(t);
    EXPECT_EQ(deaths, 4);  // b and c as they left the previous slot, never the unowned one
}

// The flag of switchMotion chooses what happens to the outgoing motion: true freezes it, false
// stops it. The incoming motion is started first, which is why "b start" comes before "a freeze".
// The default motion leaves in the first switch without a trace, as it does not log.
TEST(MotionOwnership, SwitchesFreezeOrStopAndResumeSwapsBack) {
    MotionSession s;
    ProbeMMotion& m = *s.add(3)->probe;
    std::vector<std::string> log;
    const SimTime t(s.now());
    m.install(new LoggingMotion(log, "a"));
    m.switchMotion(t, false);
    m.install(new LoggingMotion(log, "b"));
    m.switchMotion(t, true);
    m.install(new LoggingMotion(log, "c"));
    m.switchMotionAt(t, Pose(Vec3(1, 2, 3), EulerAngles()), Vec3());
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "b start", "a freeze", "c start", "b stop"}));

    log.clear();
    m.install(new LoggingMotion(log, "d"));
    m.switchMotion(t, true);  // c frozen
    MotionModel* d = m.currentMotion();
    // Resuming swaps the current and previous slots instead of installing anything: the frozen
    // motion is resumed first, then the other one is stopped. Nothing is deleted, so a second call
    // swaps them back, and the ownership flags must travel with the motions.
    m.resumePreviousMotion(t);
    EXPECT_EQ(log, (std::vector<std::string>{"d start", "c freeze", "c resume", "d stop"}));
    EXPECT_EQ(m.previousMotion(), d);
    log.clear();
    m.resumePreviousMotion(t);
    EXPECT_EQ(log, (std::vector<std::string>{"d resume", "c stop"}));
    EXPECT_EQ(m.currentMotion(), d);
    EXPECT_TRUE(m.ownsCurrent());
    EXPECT_TRUE(m.ownsPrevious());
}

// Each row gives an object type and the motion type its combat motion must have. The call both
// creates the motion and switches to it, since the motion that was current is found in the
// previous slot afterwards.
TEST(MotionOwnership, CombatAndDestructionMotionsByCategory) {
    MotionSession s;
    struct Case {
        int objectType;
        int type;
    } cases[] = {{15, 1}, {5, 9}, {3, 18}, {2, 18}, {7, 9}};
    for (const Case& c : cases) {
        MMotion& m = *s.add(c.objectType)->motion();
        MotionModel* old = m.createMotion(1);
        m.switchMotion(SimTime(s.now()));
        ASSERT_NE(m.startCombatMotion(SimTime(s.now()), nullptr), nullptr);
        EXPECT_EQ(m.currentMotionType(), c.type) << c.objectType;
        // Needed for object type 15 above all: its combat motion has type 1, the same as the old
        // one, so the type alone could not show that a switch took place.
        EXPECT_EQ(m.previousMotion(), old);
    }
    MMotion& slaved = *s.add(3)->motion();
    // In slave mode the request is refused with null and the current motion stays. The same call
    // goes through once the mode is off, so the refusal depends on nothing else.
    slaved.setSlaveMode(true);
    EXPECT_EQ(slaved.startDestructionMotion(SimTime(s.now())), nullptr);
    EXPECT_EQ(slaved.currentMotionType(), 1);
    slaved.setSlaveMode(false);
    ASSERT_NE(slaved.startDestructionMotion(SimTime(s.now())), nullptr);
    EXPECT_EQ(slaved.currentMotionType(), MMotion::kDestructionType);
}

TEST(MotionOwnership, FreezeInPlaceLeavesAStaticMotionWhereTheEntityWas) {
    MotionSession s;
    ProbeMMotion& m = *s.add(3)->probe;
    std::vector<std::string> log;
    auto* moving = new LoggingMotion(log, "a", 14);
    m.install(moving);
    m.switchMotion(SimTime(s.now()));
    // The pose is set after the switch because startModelMotion of the logging motion overwrites
    // it with the start pose. The angles are pitch, roll and yaw in that order, so the yaw checked
    // below is 0.3.
    moving->pose = Pose(Vec3(10, 20, 30), EulerAngles(Angle(0.1f), Angle(0.2f), Angle(0.3f)));
    m.freezeInPlace(SimTime(s.now() + 1.0));
    EXPECT_EQ(m.currentMotionType(), 1);
    EXPECT_FALSE(m.isUpdateTimerRunning());
    // Asking 49 seconds after the freeze shows that the pose no longer depends on the motion that
    // was replaced nor on the time.
    Pose p = m.getLocation(SimTime(s.now() + 50.0));
    EXPECT_FLOAT_EQ(p.position.y, 20.0f);
    EXPECT_FLOAT_EQ(p.angles.yaw.value(), 0.3f);
    EXPECT_FLOAT_EQ(m.speed(SimTime(s.now() + 50.0)), 0.0f);
}

// The difference is taken from the last posted value, not from the last one seen. After 60, the 74
// is 14 away and is kept back; 75 is 15 away and is posted although it differs from 74 by only 1.
// Then 89 is again 14 away, and -1 is not posted in spite of its distance, as a negative value is
// no throttle reading. The location goes out on each of the five runs regardless.
TEST(MotionTimers, ThrottleChangesOfFifteenArePosted) {
    MotionSession s;
    auto throttle = s.listen(CloneLocationEvent::kThrottleEvent);
    auto located = s.listen(CloneLocationEvent::kLocationEvent);
    MotionEntity* e = s.add(28);
    std::vector<std::string> log;
    auto* fm = new LoggingMotion(log, "fm", MMotion::kFlightModelType);
    const float values[] = {60, 74, 75, 89, -1};
    int next = 0;
    // The lambda holds a reference to next, so the loop below, which counts with the same
    // variable, feeds one value per run. It answers for parameter 17 only and gives 0 for the
    // others.
    fm->parameter = [&](int id, const SimTime&) { return id == 17 ? values[next] : 0.0f; };
    e->probe->install(fm);
    e->motion()->switchMotion(SimTime(s.now()));
    // The event is executed by hand, without the timer, so that each call takes exactly one
    // sample.
    CloneLocationEvent event(e);
    for (next = 0; next < 5; ++next) event.execute();
    EXPECT_EQ(located->size(), 5u);
    ASSERT_EQ(throttle->size(), 2u);
    EXPECT_EQ((*throttle)[0].value, 60);
    EXPECT_EQ((*throttle)[1].value, 75);
    EXPECT_EQ(event.lastThrottle(), 75);
    EXPECT_EQ(event.describe(), "File: ..\\GlobalSimIncludes\\flt.Timers Class: CloneLocationEvent");
}

// The component stamps the input with the session clock before passing it on, so the 1234 set by
// the caller must not arrive. The autopilot command is dropped here: the component is slaved and
// its motion has type 1, not the flight model type. A joystick input passes in the same state,
// which leaves one recorded input.
TEST(MotionInputs, RoutedWithTheClockTimeAutopilotCommandsOnlyToALocalFlightModel) {
    MotionSession s;
    ProbeMMotion& m = *s.add(3)->probe;
    std::vector<std::string> log;
    auto* motion = new LoggingMotion(log, "a");
    m.install(motion);
    m.switchMotion(SimTime(s.now()));
    MotionInput stick = MotionInput::joystick(0.5f, -0.25f);
    stick.time = 1234.0;
    m.setSlaveMode(true);
    m.handleMotionInput(stick);
    MotionInput command;
    command.type = MotionInput::AutopilotCommand;
    m.handleMotionInput(command);
    ASSERT_EQ(motion->inputs.size(), 1u);
    EXPECT_EQ(motion->inputs[0].type, MotionInput::Joystick);
    EXPECT_DOUBLE_EQ(motion->inputs[0].time.seconds(), s.now());
    // The weight is converted from pounds to kilograms: 100 * 0.45359 = 45.359.
    EXPECT_FLOAT_EQ(MotionInput::storesWeight(100.0f).value, 45.359f);
    MotionInput gear = MotionInput::landingGear(1, 2, 3);
    // One sum checks three fields: 1 + 2 * 10 + 3 * 100 = 321 only comes out if state, index and
    // extra each hold their own argument.
    EXPECT_EQ(gear.state + gear.index * 10 + gear.extra * 100, 321);
    EXPECT_FLOAT_EQ(gear.value, 0.0f);
    EXPECT_EQ(gear.target, nullptr);
}

TEST(MotionQueries, CachedPerTimeAndSlavedHeightsStayAboveTheGround) {
    MotionSession s;
    MMotion& m = *s.add(3)->motion();
    m.applyRemoteState(SimTime(5.0), Pose(Vec3(1, 2, 3), EulerAngles()));
    EXPECT_FLOAT_EQ(m.getLocation(SimTime(5.0)).position.x, 1.0f);
    // This changes the motion behind the component's back. The query for the same time must still
    // give 1 from the cache, and so must a query for kSimTimeNever, while time 6 is new and
    // reaches the motion's 7.
    m.defaultMotion().setMotionParams(SimTime(5.0), Vec3(7, 8, 9));
    EXPECT_FLOAT_EQ(m.getLocation(SimTime(5.0)).position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.getLocation(SimTime(kSimTimeNever)).position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.getLocation(SimTime(6.0)).position.x, 7.0f);
    m.invalidateLocationCache();
    m.defaultMotion().setMotionParams(SimTime(6.0), Vec3(4, 4, 4));
    EXPECT_FLOAT_EQ(m.getLocation(SimTime(6.0)).position.x, 4.0f);
    // Forgotten whatever time comes next: also the one a second before the cached one, and
    // twice in a row, two seconds before.
    EXPECT_FLOAT_EQ(m.getPosition(SimTime(6.0)).x, 4.0f);
    // These times would catch a cache that forgets by moving its stored time back a second per
    // call: 6 less 1 is 5, and 5 less 2 is 3, so the next query would hit the stale entry. The x
    // values are 50 and 30, so a stale answer would show.
    const struct {
        double t;
        int times;
    } forgets[] = {{5.0, 1}, {3.0, 2}};
    for (const auto& [t, times] : forgets) {
        const float x = float(t) * 10.0f;
        for (int i = 0; i < times; ++i) m.invalidateLocationCache();
        m.defaultMotion().setMotionParams(SimTime(t), Vec3(x, 0, 0));
        EXPECT_FLOAT_EQ(m.getLocation(SimTime(t)).position.x, x) << t;
        EXPECT_FLOAT_EQ(m.getPosition(SimTime(t)).x, x) << t;
    }

    PlaneTerrain terrain(100.0f, Vec3(0, 0, 1));
    m.setSlaveMode(true);
    KinematicState* ks = m.kinematicState();
    ASSERT_NE(ks, nullptr);
    ks->setGroundOffset(2.0f);
    ks->reset(s.now(), Pose(Vec3(0, 0, 50), EulerAngles()), Vec3());
    m.invalidateLocationCache();
    // The lowest height allowed is the terrain height less the ground offset, 100 - 2 = 98. The
    // state's own height of 50 lies below that and is raised to it.
    EXPECT_FLOAT_EQ(m.getLocation(SimTime(s.now())).position.z, 98.0f);
    m.setSlaveMode(false);
    EXPECT_EQ(m.kinematicState(), nullptr);
}

TEST(MotionQueries, GroundObjectsFollowTheTerrainAlignedWhenTheyAreGroundUnits) {
    MotionSession s;
    // Rising 10 degrees northward.
    const float a = 10.0f * kmath::kPi / 180.0f;
    // The normal leans towards negative y, so the ground climbs towards positive y, which is where
    // a yaw of 0 faces. Nose up is a negative pitch, hence the -a expected for the tank.
    PlaneTerrain terrain(40.0f, Vec3(0, -std::sin(a), std::cos(a)));
    MotionEntity* tank = s.add(5);
    MotionEntity* boat = s.add(15);
    for (MotionEntity* e : {tank, boat}) {
        e->descriptor()->groundObject = 1;
        // The height of 900 is far off the terrain on purpose: both must come down to 40 whatever
        // height was received.
        e->motion()->applyRemoteState(SimTime(1.0), Pose(Vec3(5, 5, 900), EulerAngles()));
    }
    Pose t = tank->motion()->getLocation(SimTime(1.0));
    EXPECT_FLOAT_EQ(t.position.z, 40.0f);
    EXPECT_NEAR(t.angles.pitch.value(), -a, 1e-5f);
    Pose b = boat->motion()->getLocation(SimTime(1.0));
    EXPECT_FLOAT_EQ(b.position.z, 40.0f);
    EXPECT_FLOAT_EQ(b.angles.pitch.value(), 0.0f);
    // A different time avoids the entry cached for 1.0, so getPosition has to work out the terrain
    // height itself.
    EXPECT_FLOAT_EQ(boat->motion()->getPosition(SimTime(2.0)).z, 40.0f);
}

// Answers only its location: the root derives the rest.
class LocationOnly : public MotionModel {
public:
    LocationOnly() : MotionModel(3, 1, nullptr) {}
    // x equals the time and the pitch is fixed at 0.5, so the derived position and attitude can be
    // traced back to this one override.
    Pose location(const SimTime& t) override { return Pose(Vec3(float(t.seconds()), 0, 0), EulerAngles(Angle(0.5f), Angle(0), Angle(0))); }
};

TEST(MotionModelRoot, DefaultsAreNeutral) {
    LocationOnly m;
    EXPECT_FLOAT_EQ(m.position(SimTime(4.0)).x, 4.0f);
    EXPECT_FLOAT_EQ(m.attitude(SimTime(4.0)).pitch.value(), 0.5f);
    EXPECT_FLOAT_EQ(m.getParameter(27, SimTime(0.0)), 0.0f);
    EXPECT_DOUBLE_EQ(m.timeToPass(SimTime(0.0), 10.0f).seconds(), kSimTimeNever);
    EXPECT_DOUBLE_EQ(m.timeLeftToUse(SimTime(0.0)).seconds(), kSimTimeNever);
    EXPECT_DOUBLE_EQ(m.lastTimeToUse().seconds(), kSimTimeNever);
    EXPECT_EQ(m.calcAircraftMotionMode(SimTime(0.0)), 1);
    EXPECT_TRUE(m.goodFireConditions(SimTime(0.0)));
    EXPECT_EQ(m.paramsInterface(), nullptr);
    int a = 5, b = 6;
    // The call returns 0 and still writes its output: b goes from 6 to 0. motionRequest below is
    // the opposite case and must leave the caller's answer of 42 untouched.
    EXPECT_EQ(m.getIntPair(a, b), 0);
    EXPECT_EQ(b, 0);
    int answer = 42;
    m.motionRequest(SimTime(0.0), 25, &answer, nullptr, nullptr);
    EXPECT_EQ(answer, 42);
    // The caller refuses a target beyond the first value or nearer than the third.
    MotionLimits l = m.launchEnvelope(Pose(), Vec3(), nullptr);
    // The four distances bracket the limits: the minimum must lie above 40 and at most at 50, the
    // maximum at 2000 or more but below 2100.
    auto passes = [&](float d) { return d <= l.maximum && d >= l.minimum; };
    EXPECT_TRUE(passes(50.0f));
    EXPECT_TRUE(passes(2000.0f));
    EXPECT_FALSE(passes(40.0f));
    EXPECT_FALSE(passes(2100.0f));
}

// The start velocity of 50 is ignored, so the speed is 0 and the pose holds even for a time before
// the start. Setting the position keeps the yaw of 1.0, and setting the attitude keeps the
// position of 9.
TEST(StaticMotionTest, KeepsItsPoseAndSetsPartsApart) {
    StaticMotion m(1, nullptr);
    m.startModelMotion(SimTime(3.0), Pose(Vec3(1, 2, 3), EulerAngles(Angle(0.1f), Angle(0), Angle(1.0f))), Vec3(50, 0, 0));
    EXPECT_FLOAT_EQ(m.location(SimTime(-100.0)).position.y, 2.0f);
    EXPECT_FLOAT_EQ(m.absVelocity(SimTime(4.0)), 0.0f);
    auto* params = m.params<StaticMotionParams>();
    ASSERT_NE(params, nullptr);
    params->setMotionParams(SimTime(5.0), Vec3(9, 9, 9));
    EXPECT_FLOAT_EQ(m.location(SimTime(5.0)).angles.yaw.value(), 1.0f);
    m.setAttitude(SimTime(6.0), EulerAngles());
    EXPECT_FLOAT_EQ(m.location(SimTime(6.0)).position.x, 9.0f);
    m.freezeMotion(SimTime(7.0));
    EXPECT_DOUBLE_EQ(m.time().seconds(), 7.0);
    PlaneTerrain terrain(4.0f, Vec3(0, 0, 1));
    // The height is measured from the terrain below: 9 - 4 = 5.
    EXPECT_FLOAT_EQ(m.heightAboveTerrain(SimTime(7.0)), 5.0f);
}

}  // namespace
