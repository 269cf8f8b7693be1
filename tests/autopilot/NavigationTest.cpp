// Waypoint legs, the waypoint set and the go-home initial point.
#include <gtest/gtest.h>

#include <cmath>

#include "autopilot/GoHomeCL.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"
#include "tests/autopilot/AutopilotTestSupport.h"

namespace {

// The session is a member, so each test starts with a fresh one and the aircraft of one test do
// not reach the next.
class Navigation : public ::testing::Test {
protected:
    // Flies an aircraft of type 100 at a speed of 200. A test that flies several in one session
    // passes a different sequence for each, as the initial point test does by counting up from 10.
    CEntity* fighter(const Vec3& at, float heading = 0.0f, int sequence = 1) {
        return s.fly(100, at, heading, 200.0f, sequence);
    }
    aptest::Session s;
};

TEST_F(Navigation, LegSpeedReachesThePointOnTimeWithinItsLimits) {
    CEntity* e = fighter(Vec3(100000, 100000, 3000));
    Fly2WayPt leg;
    leg.initWithPose(s.now(), e->motion(), Pose(Vec3(100000, 130000, 3000), EulerAngles()), nullptr, nullptr);
    // Speed is distance over time to go, held between 180 and 300 m/s: 30000 m in 100 s gives 300,
    // in 300 s gives 100 and is raised to 180, in 150 s gives 200 unchanged. With no usable time
    // left the leg flies 275. The last two rows would need 450 and 500 m/s; the first lies inside
    // 10 km and takes the 154.4 limit, while the second stands exactly at 10 km and gets the
    // ordinary cap.
    struct Case {
        double toGo;
        float distance;
        int limited;
        float expected;
    } cases[] = {
        {100.0, 30000.0f, 0, 300.0f},  // 300 m/s capped
        {300.0, 30000.0f, 0, 180.0f},  // 100 m/s floored
        {150.0, 30000.0f, 0, 200.0f},
        {-1.0, 30000.0f, 0, 275.0f},   // late
        {0.0004, 30000.0f, 0, 275.0f}, // under a millisecond counts as late
        {20.0, 9000.0f, 1, 154.4f},    // the cap inside 10 km
        {20.0, 10000.0f, 1, 300.0f},   // not at 10 km
    };
    for (const Case& c : cases) {
        // The arrival time is set relative to the clock, which does not advance in this loop, so
        // one leg serves all rows.
        leg.arrivalTime = s.now() + c.toGo;
        leg.speedLimited = c.limited;
        leg.speedLimit = 154.4f;
        EXPECT_NEAR(leg.legSpeed(s.now(), c.distance), c.expected, 1e-3f) << c.toGo << " " << c.distance;
    }
}

TEST_F(Navigation, ThePassRadiusFollowsTheLoadLimitOnlyNearThePointUnderACommand) {
    // The radius shrinks as the load factor grows: a harder turn needs less room, from 9265 m at 4
    // down to about 3984 m at 9.
    EXPECT_FLOAT_EQ(Fly2WayPt::passRadius(4.0f), 9265.0f);
    EXPECT_FLOAT_EQ(Fly2WayPt::passRadius(5.0f), 6485.5f);
    EXPECT_FLOAT_EQ(Fly2WayPt::passRadius(9.0f), 3983.95f);
    CEntity* e = fighter(Vec3(100000, 100000, 3000));
    Autopilot& ap = aptest::autopilotOf(e);
    // The loop is started once before nMax is read, so that the limit is asked of a loop that
    // already has this aircraft's motion.
    ap.flyToWaypointLoop.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    const float near = Fly2WayPt::passRadius(ap.flyToWaypointLoop.nMax());
    struct Case {
        int command;
        float distance;
        // Both conditions are needed for the load-limited radius. Command 11 at 3000 m gets it;
        // the same command at 20000 m, or command 0 at 3000 m, gets the fixed 1852 m.
        float expected;
    } cases[] = {{11, 3000.0f, near}, {11, 20000.0f, 1852.0f}, {0, 3000.0f, 1852.0f}};
    for (const Case& c : cases) {
        // The command is recorded before the leg starts and steps, since the radius read
        // afterwards depends on it.
        ap.recordCommand(c.command, nullptr, zeroPoseCopy());
        Fly2WayPt& leg = ap.flyToWaypointLoop;
        leg.initWithPose(s.now(), e->motion(), Pose(Vec3(100000, 100000 + c.distance, 3000), EulerAngles()), nullptr,
                         nullptr);
        leg.step(s.now());
        EXPECT_FLOAT_EQ(leg.passedWaypoint.radius, c.expected) << c.command << " " << c.distance;
        // The three rows share the autopilot's own leg, so it is cancelled before the next row
        // starts it again.
        leg.cancelRing();
    }
    EXPECT_GE(ap.flyToWaypointLoop.nMax(), 6.5f);  // the sample F16
}

// The set flies its legs in order, reports each new waypoint 3 s after its leg starts, and
// flies a home waypoint again and again.
TEST_F(Navigation, TheSetFliesItsLegsInOrderAndRepeatsAHomeWaypoint) {
    aptest::Flight flight;
    CEntity* e = fighter(Vec3(100000, 100000, 3000));
    flight.join(e, 0);
    flight.waypoint(100000, 110000, 3000, 50.0);
    flight.waypoint(100000, 118000, 3000, 90.0);
    flight.waypoint(108000, 118000, 3000, 130.0, 7);
    // Reports from before the command are dropped, so the first two waypoint entries read at the
    // end belong to this flight.
    theFlightController->clearReports();
    Autopilot& ap = aptest::autopilotOf(e);
    ASSERT_EQ(e->motion()->flightCommand(11, nullptr, nullptr), 0);
    ASSERT_EQ(ap.activeLoop(), &ap.waypointSetLoop);
    WayPtSet& set = ap.waypointSetLoop;
    std::vector<float> legTargets;
    // A leg is recorded by the sum of its target's x and y, and only when that differs from the
    // last one recorded. This works because the three waypoints have different sums: 210000,
    // 218000 and 226000. Moving a waypoint so that two neighbours share a sum would hide a change
    // of leg.
    s.run(240.0, [&] {
        const float x = set.leg.targetPose().position.x, y = set.leg.targetPose().position.y;
        if (legTargets.empty() || legTargets.back() != x + y) legTargets.push_back(x + y);
    });
    ASSERT_GE(legTargets.size(), 3u);
    EXPECT_EQ(legTargets[0], 210000.0f);
    EXPECT_EQ(legTargets[1], 218000.0f);
    EXPECT_EQ(legTargets[2], 226000.0f);
    // Round the home waypoint, never back to the first.
    EXPECT_EQ(legTargets.back(), 226000.0f);
    // Counted from 0, index 2 is the home waypoint: after passing it the set stays there instead
    // of running past the end of the route.
    EXPECT_EQ(set.nextWaypoint, 2);
    std::vector<int> reported;
    for (const auto& r : theFlightController->reports())
        if (r.kind == FlightController::Waypoint) reported.push_back(r.waypoint);
    // Only a lower bound is checked, because the run goes on round the home waypoint after the
    // first reports.
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported[0], 1);
    EXPECT_EQ(reported[1], 2);
}

TEST_F(Navigation, AFlightWithoutWaypointsEndsTheSetAtOnce) {
    aptest::Flight flight;
    CEntity* e = fighter(Vec3(100000, 100000, 3000));
    flight.join(e, 0);
    Autopilot& ap = aptest::autopilotOf(e);
    ap.flyWaypointSet(s.now());
    // With no waypoint to fly there is no current phase, which the index shows as -1. The run that
    // follows checks that stepping the simulation copes with that state.
    EXPECT_EQ(ap.waypointSetLoop.phaseIndex(), -1);
    s.run(2.0);  // nothing to step into
}

class GoHome : public Navigation {
protected:
    // The airfield has its runway on heading 0, so the approach comes from the south and the
    // centre line is x = 50000. The tower stands 40 m north of the lineup point, and the terrain
    // is set to the same 100 m height. The last waypoint, of kind 7, lies at the field. Ownership
    // of the tower passes to the manager; the fixture keeps a plain pointer.
    void SetUp() override {
        auto t = std::make_unique<AirbaseTower>(Vec3(50000, 50040, 100));
        t->setLineupLocation(Vec3(50000, 50000, 100));
        t->setRunwayHeading(0);
        t->setTerrainName("");
        tower = theTowersManager->addTower(std::move(t));
        s.terrain.height = 100.0f;
        flight.waypoint(60000, 90000, 2000, 100.0);
        flight.waypoint(50000, 50000, 2000, 300.0, 7);
    }
    AirbaseTower* tower = nullptr;
    aptest::Flight flight;
};

TEST_F(GoHome, TheInitialPointLiesOneMileFartherPerPositionAndAsideForAircraftPastIt) {
    // The mile here is 1854 m. The point lies 10 miles (18540 m) south of the tower, and position
    // 3 adds 3 miles: 18540 + 5562 = 24102. The sidestep is 2 miles, 3708 m, towards the side the
    // aircraft is on, hence x = 53708 or 46292. The zero heights in the table are not compared;
    // the height has its own check below.
    struct Case {
        Vec3 from;
        int position;
        Vec3 expected;
    } cases[] = {
        // South of the initial point, on the approach side: straight on the centre line.
        {Vec3(50000, 0, 3000), 0, Vec3(50000, 50040 - 18540, 0)},
        {Vec3(50000, 0, 3000), 3, Vec3(50000, 50040 - 24102, 0)},
        // East of the centre line and north of the point: moved 2 miles east.
        {Vec3(60000, 40000, 3000), 0, Vec3(53708, 50040 - 18540, 0)},
        {Vec3(40000, 40000, 3000), 0, Vec3(46292, 50040 - 18540, 0)},
    };
    int sequence = 10;
    for (const Case& c : cases) {
        CEntity* e = fighter(c.from, 0.0f, sequence++);
        flight.join(e, c.position);
        GoHomeCL& home = aptest::autopilotOf(e).goHomeLoop;
        home.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
        EXPECT_NEAR(home.initialPoint.x, c.expected.x, 0.5f) << c.from.x << " " << c.position;
        EXPECT_NEAR(home.initialPoint.y, c.expected.y, 0.5f) << c.from.x << " " << c.position;
        // The line to the tower ends on the ground there: 1350 m above the point it meets.
        EXPECT_NEAR(home.initialPoint.z, 100.0f + 1350.0f, 0.5f);
        // The last phase is 1 because a landing follows the leg to the initial point.
        EXPECT_EQ(home.lastPhase(), 1);
    }
}

TEST_F(GoHome, TheLegIsTimedAt300KnotsAndCappedNearThePoint) {
    // The aircraft starts 40000 m due south of its initial point, so the leg's length can be read
    // straight off the numbers.
    CEntity* e = fighter(Vec3(50000, 50040 - 18540 - 40000, 3000));
    flight.join(e, 0);
    GoHomeCL& home = aptest::autopilotOf(e).goHomeLoop;
    home.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    // 40000 m in 259.04 s is about 154.4 m/s, or 300 knots. The leg is still flown at 180, because
    // the floor of legSpeed applies to this timing too.
    EXPECT_NEAR(home.toInitialPoint.arrivalTime - s.now(), 259.04, 0.01);
    EXPECT_NEAR(home.toInitialPoint.legSpeed(s.now(), 40000.0f), 180.0f, 1e-3f);
    home.toInitialPoint.arrivalTime = s.now() + 20.0;
    // With 20 s left, 9000 m would need 450 m/s. Inside 10 km the go-home leg's own limit of 205.9
    // applies instead of the general 300.
    EXPECT_NEAR(home.toInitialPoint.legSpeed(s.now(), 9000.0f), 205.9f, 1e-3f);
    // Reaching the point must notify the go-home loop, which then has the landing as its next
    // phase.
    EXPECT_EQ(home.toInitialPoint.listener(), &home.initialPointReached);
    EXPECT_EQ(home.phase(1), &home.landing);
}

// This flight has neither a waypoint nor a tower, so the pose handed to initWithPose is used as
// the target. The leg is then the only phase, and its listener stays the leg's own passedWaypoint
// because no landing has to be started.
TEST(GoHomeWithoutRoute, FliesTheGivenPointAndLandsNowhere) {
    aptest::Session s;
    aptest::Flight flight;
    CEntity* e = s.fly(100, Vec3(100000, 100000, 3000), 0.0f, 200.0f);
    flight.join(e, 0);
    GoHomeCL& home = aptest::autopilotOf(e).goHomeLoop;
    const Pose target(Vec3(100000, 120000, 3000), EulerAngles());
    home.initWithPose(s.now(), e->motion(), target, nullptr, nullptr);
    EXPECT_EQ(home.lastPhase(), 0);
    EXPECT_EQ(home.toInitialPoint.targetPose().position.y, 120000.0f);
    EXPECT_EQ(home.toInitialPoint.listener(), &home.toInitialPoint.passedWaypoint);
}

}  // namespace
