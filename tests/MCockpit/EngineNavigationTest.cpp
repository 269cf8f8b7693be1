/*
 * Drives the cockpit's engine, navigation, display feed, threat tracker and radar contact list and
 * checks what they report. Most tests add aircraft to a CockpitSession, feed them numbered
 * parameters, commands, damage or positions, then run an update or simulated time and read the
 * display data, the voice count or the component itself. The display shows a new value only after
 * the component's update or publishDisplayData, so the order is set, update, read. The flight
 * controller, camera manager and gameplay options are reached through globals rather than the
 * session, so state in them has to be cleared or put back by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CockpitTestSupport.h"
#include "MCockpit/SoundId.h"
#include "kernel/GameplayOptions.h"
#include "camera/CameraManager.h"
#include "camera/CockpitCamera.h"
#include "radio/FlightController.h"

namespace {

using S = CockpitSession;
constexpr uint32_t kFuelVoice = SoundId(49, 3, 0);

// --- Engine -----------------------------------------------------------------------------------

TEST(EngineFuel, WarningsFractionAndPercent) {
    // One run: the fuel readings in the order they arrive, and how many fuel voices must have been
    // spoken by the end.
    struct Case {
        std::vector<float> fuels;
        int voices;
    };
    // Crossing 1000 and then 500 speaks twice; a fuel below 500 at once speaks once.
    for (const Case& c : {Case{{1200.0f, 900.0f, 400.0f, 300.0f}, 2}, Case{{400.0f, 900.0f}, 1}}) {
        // A new session for each case, so that neither the voice count nor a warning already given
        // carries over.
        S s;
        CockpitAircraft* a = s.add(100, true);
        EngineComponent& e = a->cp().engine();
        e.setFuel(2000.0f);
        for (float f : c.fuels) {
            a->setParam(37, f);
            e.update();
        }
        // First case: 1200 is silent, 900 speaks for 1000, 400 speaks for 500, 300 adds nothing.
        // Second case: 400 speaks once although it lies under both marks, and the later 900, still
        // under 1000, stays silent.
        EXPECT_EQ(s.voiceCount(kFuelVoice), c.voices);
    }
    S s;
    CockpitAircraft* a = s.add(100, true);
    EngineComponent& e = a->cp().engine();
    // Never given a start fuel: the raw fuel is the published fraction, the percentage reads the
    // 6000 capacity.
    a->setParam(37, 3000.0f);
    e.update();
    EXPECT_FLOAT_EQ(s.display.engine1().fuelFraction, 3000.0f);
    EXPECT_FLOAT_EQ(e.fuelLeftPercent(), 50.0f);
    EXPECT_FLOAT_EQ(a->cp().fuelLeft(), 50.0f);
    e.reset();
    // With a start fuel given, both readings divide by it instead of the capacity: 2000 of 4000 is
    // 0.5 and 50 %, where 6000 would have given 33 %.
    e.setFuel(4000.0f);
    a->setParam(37, 2000.0f);
    e.update();
    EXPECT_FLOAT_EQ(s.display.engine1().fuelFraction, 0.5f);
    EXPECT_FLOAT_EQ(a->cp().fuelLeft(), 50.0f);
    a->setParam(37, 5000.0f);  // refuelled past the start: capped
    e.update();
    EXPECT_FLOAT_EQ(a->cp().fuelLeft(), 100.0f);
    EXPECT_FLOAT_EQ(s.display.engine1().fuelFraction, 1.0f);
}

TEST(EngineGauges, MalfunctionsDegradeTheirEngine) {
    S s;
    CockpitAircraft* a = s.add(180, true);
    EngineComponent& e = a->cp().engine();
    a->setParam(17, 70.0f);  // throttle fraction 0.7
    a->setParam(21, 1.0f);
    e.update();
    EXPECT_FLOAT_EQ(s.display.engine1().nozzle, 0.7f);
    EXPECT_FLOAT_EQ(s.display.engine1().rpm, 0.7f);
    EXPECT_FLOAT_EQ(s.display.engine1().afterburner, 1.0f);
    // Both malfunctions are in place before the one update, so the checks show their joint effect:
    // engine 1 loses throttle, rpm and afterburner but keeps its nozzle at 0.7, while engine 2
    // keeps the 0.7 throttle with its nozzle at 0.9.
    a->cp().malfunctions().set(35);
    a->cp().malfunctions().set(13);
    e.update();
    EXPECT_FLOAT_EQ(s.display.engine1().nozzle, 0.7f);
    EXPECT_FLOAT_EQ(s.display.engine1().throttle, 0.0f);
    EXPECT_FLOAT_EQ(s.display.engine1().rpm, 0.0f);
    EXPECT_FLOAT_EQ(s.display.engine1().afterburner, 0.0f);
    EXPECT_FLOAT_EQ(s.display.engine2().nozzle, 0.9f);
    EXPECT_FLOAT_EQ(s.display.engine2().throttle, 0.7f);
}

TEST(EngineFire, HeavyFireThenLossUnlessExtinguished) {
    {
        S s;
        CockpitAircraft* a = s.add(100, true);
        S::command(a, 126);
        // Damage 12 lights the fire at once. Left alone it turns heavy after 10 s and destroys the
        // aircraft after another 10 s; the waits in these blocks are chosen around those two
        // moments.
        a->cp().applyDamage(12);
        EXPECT_EQ(a->cp().engine().fireStage(), EngineComponent::Burning);
        EXPECT_TRUE(a->cp().engine().hasFireEffect());
        a->cp().applyDamage(12);  // burning already: no second event
        s.advance(10.05);
        EXPECT_EQ(a->cp().engine().fireStage(), EngineComponent::HeavyFire);
        EXPECT_TRUE(a->cp().malfunctions().isSet(38));
        // Heavy fire is survivable for a while: malfunction 38 is set and a further event is still
        // pending, and it is that event which ends in the loss.
        EXPECT_TRUE(a->cp().engine().firePending());
        EXPECT_NE(a->status()->lifeStatus(), MStatus::KILLED);
        s.advance(10.0);
        EXPECT_EQ(a->status()->lifeStatus(), MStatus::KILLED);
    }
    {
        S s;
        CockpitAircraft* a = s.add(100, true);
        S::command(a, 126);
        a->cp().applyDamage(12);
        // 15 s falls between the two stages: the fire is already heavy, and 5 s remain before the
        // loss.
        s.advance(15.0);
        ASSERT_EQ(a->cp().engine().fireStage(), EngineComponent::HeavyFire);
        // Command 78 puts the fire out. The stage, the pending event, the visible effect and
        // malfunctions 12 and 38 must all go together; a pending event left behind would still
        // destroy the aircraft.
        S::command(a, 78);
        EXPECT_EQ(a->cp().engine().fireStage(), EngineComponent::NoFire);
        EXPECT_FALSE(a->cp().engine().firePending());
        EXPECT_FALSE(a->cp().engine().hasFireEffect());
        EXPECT_FALSE(a->cp().malfunctions().isSet(12));
        EXPECT_FALSE(a->cp().malfunctions().isSet(38));
        EXPECT_TRUE(a->cp().malfunctions().isSet(2));  // the heavy fire leaves the engine cut
        // 25 s since the damage, well past the 20 s at which the untouched fire above was fatal.
        s.advance(10.0);
        EXPECT_NE(a->status()->lifeStatus(), MStatus::KILLED);
        EXPECT_FALSE(a->cp().engine().extinguish());  // once per reset
    }
    {
        // An AI aircraft smokes but its fire never grows.
        S s;
        s.add(100, true);
        CockpitAircraft* ai = s.add(100, false);
        ai->cp().start();
        ai->cp().applyDamage(12);
        EXPECT_TRUE(ai->cp().engine().hasFireEffect());
        EXPECT_FALSE(ai->cp().engine().firePending());
        // Longer than both stages of the player's fire together, so a growing fire would have
        // shown by now.
        s.advance(25.0);
        EXPECT_EQ(ai->cp().engine().fireStage(), EngineComponent::Burning);
        EXPECT_NE(ai->status()->lifeStatus(), MStatus::KILLED);
    }
}

// --- Navigation -------------------------------------------------------------------------------

struct NavFixture {
    // Members are built in the order declared: the aircraft needs the session and the navigation
    // reference needs the aircraft, so this order must stay.
    S s;
    CockpitAircraft* a = s.add(100, true);
    NavigationComponent& nav = a->cp().navigation();
    Vec3 origin;
    NavFixture() {
        origin = a->motion->getPosition(SimTime(s.now()));
        nav.start();
    }
    // Flies north along x from y0 to y1 in 500 m reports.
    void fly(float x, float y0, float y1) {
        // Only reports positions: the aircraft itself is not moved and the session clock does not
        // run, so a whole pass happens at one instant.
        for (float y = y0; y <= y1; y += 500.0f) nav.positionReport(x, y);
    }
};

TEST(Navigation, PassingAWaypointAdvancesAndReportsItsKind) {
    NavFixture f;
    ASSERT_TRUE(f.nav.ownsFlight());
    ASSERT_EQ(f.nav.flight()->getWaypointCount(), 3);
    // w is a copy, so the changed stage reaches the flight plan only through setWaypoint. It also
    // supplies the coordinates that both passes are measured from.
    FormationWaypoint w = f.nav.flight()->getWaypoint(1);
    w.stage = 3;
    f.nav.flight()->setWaypoint(1, w);
    f.nav.setCurrentWaypoint(1);
    ASSERT_NE(theFlightController, nullptr);
    // Drops reports already held by the global controller, so the single one expected later can
    // only come from this pass.
    theFlightController->clearReports();

    // 3 km east of the waypoint: never reached.
    f.fly(w.x - 3000.0f, w.y - 10000.0f, w.y + 10000.0f);
    EXPECT_EQ(f.nav.currentWaypointIndex(), 1);
    EXPECT_FALSE(f.nav.reached());
    // 1 km west of it: entered, then passed once the distance grows.
    f.fly(w.x - 1000.0f, w.y - 10000.0f, w.y + 10000.0f);
    EXPECT_EQ(f.nav.currentWaypointIndex(), 2);
    // The passes took no session time, so this is the moment of passing. The report follows 3 s
    // later: none yet at 2.9 s, exactly one at 3.1 s.
    const double passed = f.s.now();
    f.s.advance(2.9);
    EXPECT_TRUE(theFlightController->reports().empty());
    f.s.advance(0.2);
    ASSERT_EQ(theFlightController->reports().size(), 1u);
    // The report carries 2 although the waypoint passed has index 1; its kind is nevertheless the
    // stage 3 that was written to index 1.
    EXPECT_EQ(theFlightController->reports()[0].waypoint, 2);
    EXPECT_EQ(theFlightController->reports()[0].waypointKind, 3);
    EXPECT_NEAR(theFlightController->reports()[0].time - passed, 3.0, 0.02);
}

TEST(Navigation, HeldKindAndSteppingRules) {
    NavFixture f;
    FormationWaypoint w = f.nav.flight()->getWaypoint(1);
    w.stage = NavigationComponent::kHeldKind;
    f.nav.flight()->setWaypoint(1, w);
    f.nav.setCurrentWaypoint(1);
    // Outside waypoint steering a kind-5 waypoint within 10 nm is held.
    f.fly(w.x - 1000.0f, w.y - 10000.0f, w.y + 15000.0f);
    // The same 1 km pass advanced a waypoint of kind 3. This one ends 15 km beyond, about 15.03 km
    // away and so inside 10 nm (18.52 km), which keeps the hold in force throughout.
    EXPECT_EQ(f.nav.currentWaypointIndex(), 1);
    // Stepping wraps both ways.
    f.nav.nextWaypoint();
    // The hold does not stop stepping by hand. With three waypoints the two steps go from 1 to 2
    // and from 2 to 0, and the step back goes from 0 to 2.
    f.nav.nextWaypoint();
    EXPECT_EQ(f.nav.currentWaypointIndex(), 0);
    f.nav.previousWaypoint();
    EXPECT_EQ(f.nav.currentWaypointIndex(), 2);
    f.nav.setCurrentWaypoint(7);  // out of range: ignored
    EXPECT_EQ(f.nav.currentWaypointIndex(), 2);
}

TEST(Navigation, SteppingBeforeStartChangesNothing) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    NavigationComponent& nav = a->cp().navigation();
    // Before start has run, direct steps and commands 106 and 107 must leave the index at 0 both
    // in the component and in the cockpit; a position report may still arrive, and update returns
    // false.
    nav.nextWaypoint();
    S::command(a, 106);
    nav.previousWaypoint();
    S::command(a, 107);
    EXPECT_EQ(nav.currentWaypointIndex(), 0);
    EXPECT_EQ(a->cp().navigationWaypoint(), 0);
    nav.positionReport(0.0f, 0.0f);
    EXPECT_FALSE(nav.update());
}

TEST(Navigation, ReadoutOfTheCurrentWaypoint) {
    NavFixture f;
    f.nav.setCurrentWaypoint(2);
    ASSERT_TRUE(f.nav.update());
    const CockpitDisplayData::Navigation& r = f.s.display.navigation();
    EXPECT_EQ(r.waypoint, 2);
    // (3708, 37080) away: 37265 m, bearing about 5.7 degrees east of north.
    EXPECT_NEAR(r.distanceNm, 37264.9f * 0.0005393743f, 0.01f);
    // The bearing is in radians: atan(3708 / 37080) is about 0.0997, within the tolerance.
    EXPECT_NEAR(r.bearing, 0.0995f, 0.001f);
    // Without speed there is no arrival time to divide out, so the readout falls back to 1000 s,
    // shown as about 16.67 minutes.
    EXPECT_DOUBLE_EQ(r.minutesToGo, 1000.0 / 60.0);  // standing still
    EXPECT_FALSE(f.nav.update());                      // published once per change
}

// --- Display feed -----------------------------------------------------------------------------

TEST(DisplayFeed, GearOverspeedAndTargetName) {
    S s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    MCockpit& c = a->cp();
    c.warningLights().turnOn(MCockpit::kGearDownLight);
    c.switchStates().setState(1, 2);
    // Parameter 5 takes metres per second, so the knots wanted are divided by the conversion
    // factor: 450 kt is about 231.6 m/s. Exactly 450 kt leaves the gear whole; 451 kt sets
    // malfunction 10.
    a->setParam(5, 450.0f / 1.9427955f);
    c.publishDisplayData(s.now(), nullptr);
    EXPECT_FALSE(c.malfunctions().isSet(10));
    a->setParam(5, 451.0f / 1.9427955f);
    c.publishDisplayData(s.now(), nullptr);
    EXPECT_TRUE(c.malfunctions().isSet(10));

    CockpitAircraft* t = s.add(180, false);
    // A first text of "[None]" counts as no name, so the name comes from the second text.
    t->descriptor()->setText1("[None]");
    t->descriptor()->setText2("A name longer than twenty letters");
    EXPECT_EQ(MCockpit::targetNameOf(t), "A name longer than twenty letters");
    GameplayOptions::instance().set(GameplayOptions::DisplayObjectName, true);
    c.setLockedTarget(t->descriptor()->id);
    c.publishDisplayData(s.now(), nullptr);
    // targetNameOf returns the whole text; the cut to 20 characters happens on the way to the
    // display.
    EXPECT_STREQ(s.display.targetName(), "A name longer than t");
    // The options are a single shared instance that outlives this session, so the setting is put
    // back for the tests that follow.
    GameplayOptions::instance().set(GameplayOptions::DisplayObjectName, false);
}

// The player's F16 in the air; slot 0 shows the camera type asked.
struct FeedFixture {
    S s;
    CockpitAircraft* a = s.add(100, true);
    MCockpit& c = a->cp();
    FeedFixture() {
        // The shake timer belongs to the class, not to one cockpit, and would otherwise carry over
        // from an earlier session.
        MCockpit::resetShakeTimer();
        S::command(a, 126);
    }
    // Places the player's aircraft, switches the camera and lets 0.01 s pass. It publishes
    // nothing, so a test has to call publishDisplayData before it reads the feed.
    void fly(float height, int cameraType = 6) {
        a->place(Vec3(1000, 2000, height), Vec3(0, 200, 0));
        // The padlocked cockpit view (2) needs something to look at.
        CockpitAircraft* other = nullptr;
        if (cameraType == 2) {
            other = s.add(180, false);
            other->place(Vec3(1000, 4000, height));
        }
        theCameraManager->switchCamera(cameraType, CameraTargets(a, other), s.now(), 0, 0, false);
        s.advance(0.01);
    }
    const CockpitDisplayData::FlightFeed& feed() { return s.display.flight(); }
};

TEST(DisplayFeed, ShakeBelow500FeetAndFlightValues) {
    FeedFixture f;
    CockpitCamera& camera = theCameraManager->getCockpitCamera();
    // 152.39256 m times 3.281 is 500 ft, the edge itself, where the camera keeps still. The 50 m
    // passes below are about 164 ft.
    f.fly(152.39256f);
    f.c.publishDisplayData(f.s.now(), nullptr);
    EXPECT_FALSE(camera.shakeActive());
    EXPECT_NEAR(f.feed().heightFeet, 152.39256f * 3.281f, 0.01f);
    EXPECT_EQ(f.s.display.displayMode(), 1);
    // Outside the cockpit view nothing shakes, low as it is.
    f.fly(50.0f, 20);
    f.c.publishDisplayData(f.s.now(), nullptr);
    EXPECT_FALSE(camera.shakeActive());
    EXPECT_EQ(f.s.display.displayMode(), 7);
    f.fly(50.0f);
    f.c.publishDisplayData(f.s.now(), nullptr);
    EXPECT_TRUE(camera.shakeActive());
    // Speeds reach the display in knots, the climb also in feet per minute; on the ground
    // below 50 kt the flight angles read 0.
    f.a->setParam(5, 100.0f), f.a->setParam(7, 10.0f), f.a->setParam(8, 0.1f), f.a->setParam(4, 0.2f);
    f.c.publishDisplayData(f.s.now(), nullptr);
    EXPECT_NEAR(f.feed().airspeed, 194.27955f, 1e-3f);
    // 10 m/s times 3.2808 times 60 is 1968.48 ft/min. The height above is converted with 3.281
    // instead, and its tolerance is tight enough to tell the two factors apart.
    EXPECT_NEAR(f.feed().verticalSpeedFpm, 1968.48f, 1e-2f);
    EXPECT_FLOAT_EQ(f.feed().angleOfAttack, 0.2f);
    // 20 m/s is about 38.9 kt, under the 50 kt limit, and parameter 27 puts the aircraft on the
    // ground.
    f.a->setParam(5, 20.0f), f.a->setParam(27, 1.0f);
    f.c.publishDisplayData(f.s.now(), nullptr);
    EXPECT_EQ(f.feed().sideslip, 0.0f);
    EXPECT_EQ(f.feed().angleOfAttack, 0.0f);
}

TEST(DisplayFeed, DisplayModeByViewAndTheCockpitTilt) {
    struct Case {
        int cameraType;
        int32_t mode;
    } cases[] = {{6, 1}, {11, 5}, {2, 24}, {20, 7}, {15, 21}};
    for (const Case& k : cases) {
        FeedFixture f;
        f.fly(3000.0f, k.cameraType);
        // If the camera had not switched, the mode check below would be testing another view.
        ASSERT_EQ(theCameraManager->getCameraType(0), k.cameraType);
        f.c.publishDisplayData(f.s.now(), nullptr);
        EXPECT_EQ(f.s.display.displayMode(), k.mode) << k.cameraType;
    }
    // Command 117 tilts the 2D cockpit by 0.005 a frame up to its limit, and back to 0.
    FeedFixture f;
    f.fly(3000.0f);
    S::command(f.a, 117);
    const float limit = MCockpit::cockpitAngleLimit();
    // With a limit of one step or less, the first frame would already be clamped and would say
    // nothing about the step size.
    ASSERT_GT(limit, 0.005f);
    f.c.publishDisplayData(f.s.now(), nullptr);
    EXPECT_FLOAT_EQ(f.feed().cockpitAngle, 0.005f);
    // Each publish counts as one frame, whether or not the clock moves. With the first frame this
    // allows 101 steps, 0.505 in all, so a limit above that would not be reached here.
    for (int i = 0; i < 100; ++i) f.c.publishDisplayData(f.s.now(), nullptr);
    EXPECT_FLOAT_EQ(f.feed().cockpitAngle, limit);
    S::command(f.a, 117);
    for (int i = 0; i < 100; ++i) f.c.publishDisplayData(f.s.now(), nullptr);
    // Compared exactly: the way back must end on 0 itself, not on a rounding remainder.
    EXPECT_EQ(f.feed().cockpitAngle, 0.0f);
    // A designated entity shows its own flight values in mode 5 and nothing of the weapons.
    CockpitAircraft* other = f.s.add(180, false);
    other->place(Vec3(5000, 5000, 800));
    f.s.advance(0.01);
    f.c.publishDisplayData(f.s.now(), other);
    // The designated aircraft overrides the view: the camera is still type 6, which alone gives
    // mode 1. The height read is the other's 800 m, not the player's 3000 m.
    EXPECT_EQ(f.s.display.displayMode(), 5);
    EXPECT_EQ(f.s.display.designatedByte(), 1);
    EXPECT_FLOAT_EQ(f.feed().z, 800.0f);
}

TEST(DisplayFeed, AStoppedCockpitLeavesTheOutsideLayoutToTheRenderer) {
    FeedFixture f;
    f.fly(3000.0f);
    f.c.publishDisplayData(f.s.now(), nullptr);
    f.c.publishHud(f.s.now(), 300.0f);
    ASSERT_EQ(f.s.display.hud().viewMode, 1);
    // An ejection stops the cockpit and films the seat from outside: the feed no longer runs,
    // so the stop itself must take the panel layout away.
    f.c.stop();
    // The display and the HUD each hold their own mode, so stop has to change both from 1 to 28.
    EXPECT_EQ(f.s.display.displayMode(), 28);
    EXPECT_EQ(f.s.display.hud().viewMode, 28);
}

TEST(DisplayFeed, AltitudeWarningRepeatsBelow100FeetWithTheGearUp) {
    FeedFixture f;
    constexpr uint32_t kPullUp = SoundId(49, 1, 0);
    f.fly(20.0f);  // 65.6 ft
    f.c.publishDisplayData(f.s.now(), nullptr);
    // One publish starts the warning and the session clock repeats it: at about 0, 4 and 8 s,
    // hence at least three by now.
    f.s.advance(8.1);
    const int played = f.s.voiceCount(kPullUp);
    EXPECT_GE(played, 3);  // at once, then every 4 s
    EXPECT_EQ(f.feed().cue, 0);
    f.fly(40.0f);  // 131 ft: the warning stops
    f.c.publishDisplayData(f.s.now(), nullptr);
    // Long enough for two repeats, so an unchanged count means the repetition has ended and is not
    // merely waiting for its next turn.
    f.s.advance(8.0);
    EXPECT_EQ(f.s.voiceCount(kPullUp), played);
    // With the gear down the low pass is a landing.
    f.c.warningLights().turnOn(MCockpit::kGearDownLight);
    f.fly(20.0f);
    f.c.publishDisplayData(f.s.now(), nullptr);
    f.s.advance(8.0);
    EXPECT_EQ(f.s.voiceCount(kPullUp), played);
}

}  // namespace

namespace {

// --- Threat tracker ---------------------------------------------------------------------------

struct TrackerFixture {
    S s;
    CockpitAircraft* me = s.add(100, true);
    TargetTracker& tracker = *me->cp().targetTracker();
    TrackerFixture() { me->place(Vec3(100000, 100000, 3000)); }
    CockpitAircraft* at(float north, int side, int typeCode = 180) {
        CockpitAircraft* a = s.add(typeCode, false);
        a->descriptor()->side = side;
        // Same x and height as the player, so north is also the distance in metres: at(10000, 2)
        // stands 10 km away.
        a->place(Vec3(100000, 100000 + north, 3000));
        return a;
    }
};

TEST(ThreatTracker, LocksMissilesAndRemoval) {
    TrackerFixture f;
    CockpitAircraft* bandit = f.at(10000.0f, 2);
    f.s.frame(10);
    EXPECT_TRUE(f.tracker.addThreat(bandit));
    EXPECT_FALSE(f.tracker.addThreat(bandit));  // a double lock holds one entry
    // A lock reported through the cockpit ends in the same entry as a direct addThreat, so the
    // count stays at 1.
    f.me->cp().onRadarLock(bandit, false);
    EXPECT_EQ(f.tracker.threatCount(), 1);

    // Two missiles keep the launcher held past its removal until both are gone.
    CockpitAircraft* m1 = f.at(8000.0f, 2, 600);
    CockpitAircraft* m2 = f.at(6000.0f, 2, 600);
    f.s.frame(10);
    f.tracker.onMissileLaunched(bandit, m1);
    f.tracker.onMissileLaunched(bandit, m2);
    f.tracker.onMissileLaunched(bandit, m2);  // listed once, counted as reported
    ASSERT_EQ(f.tracker.missileList().size(), 2u);
    EXPECT_EQ(f.tracker.getClosingMissile()->missile, m2->descriptor()->id);  // the nearer launch first
    EXPECT_TRUE(f.tracker.hasMissileInFlight());
    // The removal is accepted but only takes effect once no missile of this launcher is counted
    // any more.
    EXPECT_TRUE(f.tracker.removeThreat(bandit));
    EXPECT_TRUE(f.tracker.holds(bandit->descriptor()->id));
    // Three launches were counted for two listed missiles. m1 and m2 going leaves a count of 1 and
    // the entry stays; the third call, which names no missile, brings it to 0 and completes the
    // earlier removal.
    f.tracker.onMissileGone(bandit, m1);
    f.tracker.onMissileGone(bandit, m2);
    EXPECT_TRUE(f.tracker.holds(bandit->descriptor()->id));
    f.tracker.onMissileGone(bandit, nullptr);
    EXPECT_FALSE(f.tracker.holds(bandit->descriptor()->id));
    EXPECT_EQ(f.tracker.threatCount(), 0);
    EXPECT_TRUE(f.tracker.missileList().empty());
}

TEST(ThreatTracker, LockOnNearestHostileAndTypeCodes) {
    TrackerFixture f;
    CockpitAircraft* near = f.at(10000.0f, 2);
    CockpitAircraft* far = f.at(12000.0f, 2);
    CockpitAircraft* friendly = f.at(1000.0f, f.me->descriptor()->side);
    CockpitAircraft* su35 = f.at(30000.0f, 2, 219);
    su35->descriptor()->setText1("SU 35 Flanker");
    CockpitAircraft* other219 = f.at(31000.0f, 2, 219);
    f.s.frame(10);
    for (CockpitAircraft* a : {far, friendly, near, su35, other219}) EXPECT_TRUE(f.tracker.addThreat(a));
    // The friendly at 1 km is nearer and far was added earlier, yet the hostile at 10 km is
    // chosen: side first, then distance.
    EXPECT_EQ(f.tracker.lockOn(TargetTracker::Air), near);
    // Entries keep the order of adding, so 3 and 4 are the two aircraft of type 219. Only the one
    // whose text names the SU 35 is recorded as 213.
    EXPECT_EQ(f.tracker.threat(3).typeCode, 213);
    EXPECT_EQ(f.tracker.threat(4).typeCode, 219);
    // A deleted threat frees its entry at the next refresh.
    const EntityId gone = near->descriptor()->id;
    for (auto& a : f.s.aircraft)
        if (a.get() == near) a.reset();
    f.tracker.refreshThreats();
    EXPECT_FALSE(f.tracker.holds(gone));
    EXPECT_EQ(f.tracker.threatCount(), 4);
    EXPECT_EQ(f.tracker.lockOn(TargetTracker::Air), far);
}

TEST(ThreatTracker, LaunchValuesTakeTheFirstMissileOfTheirClass) {
    TrackerFixture f;
    CockpitAircraft* site = f.at(20000.0f, 2, 300);
    CockpitAircraft* bomb = f.at(3000.0f, 2, 500);  // an air-to-ground store listed nearest
    CockpitAircraft* sam = f.at(9000.0f, 2, 620);
    CockpitAircraft* aam = f.at(7000.0f, 2, 600);
    f.s.frame(10);
    // -1 means that no missile of the class has been reported.
    EXPECT_FLOAT_EQ(f.tracker.samLaunchValue(), -1.0f);
    EXPECT_FLOAT_EQ(f.tracker.aaLaunchValue(), -1.0f);
    // The bomb is reported first and is the nearest, yet neither value may take its 3000 m; each
    // skips to the first missile of its own class.
    for (CockpitAircraft* m : {bomb, sam, aam}) f.tracker.onMissileLaunched(site, m);
    // The surface-to-air missile's distance when it was reported; the air-to-air one's now.
    EXPECT_NEAR(f.tracker.samLaunchValue(), 9000.0f, 1.0f);
    EXPECT_NEAR(f.tracker.aaLaunchValue(), 7000.0f, 1.0f);
    // Both missiles move, so a live value can be told from a kept one: the air-to-air distance
    // goes from 7000 to 4000, while the other stays at 9000 although that missile is now 2000 m
    // away.
    aam->place(Vec3(100000, 100000 + 4000, 3000));
    sam->place(Vec3(100000, 100000 + 2000, 3000));
    f.s.frame(1);
    EXPECT_NEAR(f.tracker.aaLaunchValue(), 4000.0f, 1.0f);
    EXPECT_NEAR(f.tracker.samLaunchValue(), 9000.0f, 1.0f);
}

TEST(ThreatTracker, TenEntriesAtMost) {
    TrackerFixture f;
    std::vector<CockpitAircraft*> threats;
    for (int i = 0; i < 11; ++i) threats.push_back(f.at(5000.0f + 1000.0f * float(i), 2));
    f.s.frame(10);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(f.tracker.addThreat(threats[size_t(i)]));
    EXPECT_FALSE(f.tracker.addThreat(threats[10]));
    f.tracker.onMissileLaunched(threats[10], nullptr);  // an eleventh launcher is not counted
    EXPECT_FALSE(f.tracker.holds(threats[10]->descriptor()->id));
    EXPECT_EQ(f.tracker.threatCount(), 10);
}

}  // namespace

#include "MCockpit/BrainFireControl.h"
#include "MCockpit/RadarContactList.h"

namespace {

// --- Search radar -----------------------------------------------------------------------------

RadarContact contactAt(float distance, uint32_t id) {
    RadarContact c;
    c.distance = distance;
    // The key grows as the contact gets nearer: 0.1 at 1000 m, 0.04 at 2500 m. The distance must
    // not be 0.
    c.sortKey = 100.0f / distance;
    c.packedId = id;
    return c;
}

TEST(RadarContacts, KeepsTheNearestInVisitOrder) {
    RadarContactList list(5);
    // A scan runs from beginScan through the inserts to publish, and the list is read only after
    // that.
    list.beginScan();
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(list.insert(contactAt(1000.0f * float(i + 1), i + 1)));
    EXPECT_FALSE(list.insert(contactAt(9000.0f, 6)));  // farther than all: dropped
    EXPECT_TRUE(list.insert(contactAt(2500.0f, 7)));   // nearer: the farthest gives way
    EXPECT_TRUE(list.insert(contactAt(2500.0f, 8)));   // equal distance: after the first
    list.publish();
    ASSERT_EQ(list.count(), 5);
    // The first 2500 m contact pushes out 5 and gives 1, 2, 7, 3, 4. The second goes behind its
    // equal and pushes out 4.
    const uint32_t order[] = {1, 2, 7, 8, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.at(i).packedId, order[i]) << i;
    EXPECT_EQ(list.indexOf(5), -1);
}

TEST(SearchRadar, RangeByCarrierType) {
    // Pairs of type code and range in nautical miles. The ranges do not follow the hundreds: 340
    // gives 20 but 342 gives 40, and 350 and 360 give 5 between the 10 of 300 and of 390.
    const std::pair<int, int> table[] = {{250, 3}, {280, 3}, {290, 20}, {340, 20}, {300, 10},
                                         {390, 10}, {350, 5}, {360, 5}, {180, 40}, {342, 40}};
    for (const auto& [code, nm] : table) EXPECT_EQ(BrainFireControl::maxRangeForType(code), nm) << code;
}

}  // namespace
