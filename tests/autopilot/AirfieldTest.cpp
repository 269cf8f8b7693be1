// The airfield loops: taxi routes and steering, take-off clearance, the landing pattern, the
// final approach laws, stop and park, and the VFR and ILS loops, on the shipped Nellis data.
#include <gtest/gtest.h>

#include "MCockpit/MCockpit.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "autopilot/FinalApproachAndStopCL.h"
#include "autopilot/ILSLandingCL.h"
#include "autopilot/LandingCL.h"
#include "autopilot/TakeOffSequenceCL.h"
#include "autopilot/VFRLandingCL.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"
#include "tests/autopilot/AutopilotTestSupport.h"

namespace {

// Radians per degree, pi / 180.
constexpr float kDeg = 0.017453292f;
// Height of the flat test terrain in metres. Expected heights below are built on it, so it has to
// agree with what the fixture gives the session.
constexpr float kGround = 600.0f;

// The shipped sim.ibx beside the program while the session is made, so the towers are Nellis's.
struct ShippedSettings {
    // Copies the settings into a fresh folder and points the program path there. mkdtemp fills in
    // the XXXXXX in place, and a failure aborts, since the towers would be missing. The path is
    // set before reset(), so whatever loads the settings next finds the copy.
    ShippedSettings() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexa_airfield_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        std::filesystem::copy_file(VEXA_SOURCE_DIR "/data/settings/sim.ibx", dir + "/sim.ibx");
        plat::sys::setProgramPathOverride(dir + "/vexa");
        reset();
    }
    // The override is lifted before the settings are dropped, so a later load does not look in
    // this folder, which is deleted last.
    ~ShippedSettings() {
        plat::sys::setProgramPathOverride("");
        reset();
        std::filesystem::remove_all(dir);
    }
    // Both layers have to go: the cached ini text and the settings object built from it.
    static void reset() {
        plat::ini::clearCache();
        SimSettings::destroy();
    }
    std::string dir;
};

// Flies aircraft at the first tower of the shipped data over flat paved ground. Tests mostly take
// one loop out of an aircraft's autopilot, initialise it by hand and either step it or let the
// simulation passes run it.
class Airfield : public ::testing::Test {
protected:
    Airfield() {
        s.terrain.height = kGround;
        s.terrain.paved = true;
        // No shapes: the ground contact of the flight model only.
        s.collisions.radius2 = 0.0f;
        nellis = theTowersManager->tower(0);
    }
    // The height in at is ignored and replaced by the ground's, so callers can pass 0 there.
    CEntity* parked(int type, const Vec3& at, float heading, int sequence) {
        return s.fly(type, Vec3(at.x, at.y, kGround), heading, 0.0f, sequence);
    }
    CEntity* flying(int type, const Vec3& at, float heading, float speed, int sequence) {
        return s.fly(type, at, heading, speed, sequence);
    }
    // Frames until the condition holds: the time it took, or -1 after the time given.
    double run(double seconds, const std::function<bool()>& until) {
        const double start = s.now();
        while (s.now() < start + seconds) {
            // Virtual time moves 16 ms a pass and the condition is looked at after each pass, not
            // before the first. A result above zero therefore means that it came true in time.
            plat::time::advanceVirtualMs(16);
            s.handler->simulationPass();
            if (until()) return s.now() - start;
        }
        return -1.0;
    }
    // A start on the ground parks the aircraft: set it rolling along its heading.
    static void rolling(CEntity* e, float speed) {
        FlightModelState& st = aptest::modelOf(e).state();
        // The speed is stored in two state entries, the airspeed and the U component, and both
        // have to agree for an aircraft rolling straight ahead.
        st.x[FlightModelState::kAirspeed] = speed;
        st.x[FlightModelState::kU] = speed;
        st.engineRunning = true;
        // Rolling, not held: set wheel brakes stop an aircraft that slows to a walk.
        st.cmd[FlightModelState::kBrakeLeft] = st.cmd[FlightModelState::kBrakeRight] = 0.0f;
        // Clearing the commands alone would leave the brakes' present position as it was, so both
        // sets are zeroed.
        st.act[FlightModelState::kBrakeLeft] = st.act[FlightModelState::kBrakeRight] = 0.0f;
    }
    // Counts over the controller's whole list, which is why tests call clearReports() before the
    // part they measure.
    int reportsOf(int kind) const {
        int n = 0;
        for (const auto& r : theFlightController->reports()) n += r.kind == kind;
        return n;
    }
    // Has to stay ahead of s: members are built in this order and destroyed in reverse, so the
    // settings are in place before the session is made and are removed after it is gone.
    ShippedSettings settings;
    aptest::Session s;
    aptest::Flight flight;
    AirbaseTower* nellis = nullptr;
};

// --- Taxi ------------------------------------------------------------------------------------

TEST(Taxi, PedalsAtARoutePointFollowTheHeadingError) {
    struct Case {
        float error;
        bool large;
        float pedals;
    } cases[] = {{40, false, 0.4f}, {40, true, 0.8f}, {20, false, 0.7f}, {-20, false, -0.7f}, {3, false, 0.12f},
                 {-150, false, -1.0f}, {20, true, 1.4f}};
    // The sign follows the error and the large flag doubles the result: 40 degrees gives 0.4 or
    // 0.8. The size does not simply grow with the error, as 20 degrees gives 0.7, nor is it held
    // to 1, since 20 with the flag gives 1.4.
    for (const Case& c : cases) EXPECT_NEAR(TaxiCL::turnPedals(c.error, c.large), c.pedals, 1e-5f) << c.error;
}

TEST_F(Airfield, TaxiOutRoutesLeaveTheHangarAndEndBesideTheTower) {
    // Six positions share four hangars: 4 and 5 come back to hangars 0 and 1.
    for (int position = 0; position < 6; ++position) {
        const Pose h = nellis->hangarPoint(position % 4);
        CEntity* e = parked(100, h.position, h.angles.yaw.value(), 10 + position);
        flight.join(e, position);
        TaxiCL& taxi = aptest::autopilotOf(e).takeOffSequence.taxi;
        taxi.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
        // 0 asks for the way out, 1 for the way in. It is set before buildRoute, which reads it to
        // choose the points.
        taxi.toHangar = 0;
        taxi.buildRoute(s.now());
        ASSERT_EQ(taxi.pointCount, 4) << position;
        EXPECT_EQ(taxi.hangar, position % 4);
        EXPECT_TRUE(nellis->isHangarOccupied(position % 4));
        EXPECT_EQ(taxi.route[0].position.x, 110150.0f);  // the hangar's exit turn
        EXPECT_EQ(taxi.route[1].position.y, 113300.0f);
        // The last two points are moved by the line-up offset of the position (none from 4).
        const Vec3 offset = TaxiCL::taxiOutOffset(position);
        EXPECT_NEAR(taxi.route[3].position.x, 110000.0f + offset.x, 0.01f);
        EXPECT_NEAR(taxi.route[3].position.y, 113588.0f + offset.y, 0.01f);
        EXPECT_NEAR(taxi.route[2].position.x, 109980.0f + offset.x, 0.01f);
        EXPECT_FALSE(taxi.nearTower);
        // The route is ready but the aircraft still waits; an inbound one does not, as the next
        // test shows.
        EXPECT_EQ(taxi.holding, 1);
        taxi.cancelRing();
        // Freed so that positions 4 and 5 find hangars 0 and 1 as empty as the first two did.
        nellis->freeHangar(position % 4);
    }
}

TEST_F(Airfield, TaxiInTakesTheFirstFreeHangarAndAFullTowerFitsItsRoute) {
    // With hangar 0 taken, the search has to move on to hangar 1.
    nellis->occupyHangar(0);
    CEntity* e = parked(100, Vec3(110000, 116000, 0), 0.0f, 1);
    TaxiCL& taxi = aptest::autopilotOf(e).goHomeLoop.landing.taxi;
    taxi.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    taxi.toHangar = 1;
    taxi.buildRoute(s.now());
    ASSERT_EQ(taxi.pointCount, 4);
    EXPECT_EQ(taxi.hangar, 1);
    EXPECT_EQ(taxi.route[2].position.y, 113760.0f);  // the hangar's entry turn
    EXPECT_EQ(taxi.route[3].position.x, 110300.0f);  // and its parking place
    EXPECT_EQ(taxi.holding, 0);

    // Ten taxi points each way and ten hangars: routes of 12, no more.
    Pose points[10], turns[10];
    // One array serves for both directions and for the hangars, as the limit on the route's length
    // is the point here and not its shape. The shipped inbound route has 4 points, two of them the
    // hangar's turn and place; ten taxi points and those two make 12.
    for (int i = 0; i < 10; ++i) points[i] = turns[i] = Pose(Vec3(110000.0f + 10.0f * i, 116000.0f, 0), EulerAngles());
    nellis->setToTaxiPoints(points, 10);
    nellis->setFromTaxiPoints(points, 10);
    nellis->setHangars(points, turns, turns, 10);
    for (int toHangar : {0, 1}) {
        taxi.toHangar = toHangar;
        taxi.buildRoute(s.now());
        EXPECT_LE(taxi.pointCount, TaxiCL::kMaxRoute) << toHangar;
        EXPECT_GE(taxi.pointCount, 1) << toHangar;
    }
    taxi.cancelRing();
}

TEST_F(Airfield, AWingmanWithoutALeaderHoldsForTheFirstWaypointTimePlusTenSecondsAPlace) {
    // The last argument is the waypoint's time, 40 s. For position 2 the departure is 40 + 2 * 10
    // = 60 s.
    flight.waypoint(110000, 125000, 2100, 40.0);
    const Pose h = nellis->hangarPoint(2);
    CEntity* e = parked(100, h.position, h.angles.yaw.value(), 3);
    flight.join(e, 2);  // no leader in the flight
    TakeOffSequenceCL& seq = aptest::autopilotOf(e).takeOffSequence;
    // 13 is the take-off command. It is recorded directly here, and the sequence is then started
    // by hand.
    aptest::autopilotOf(e).recordCommand(13, nullptr, zeroPoseCopy());
    seq.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    seq.start(s.now());
    // On the ground the sequence has three phases; in the air it has just one, see
    // ATakeOffCommandInTheAirOnlyClimbsOut.
    ASSERT_EQ(seq.lastPhase(), 2);
    s.run(1.0);
    EXPECT_DOUBLE_EQ(seq.taxi.departureTime, 60.0);
    double rolledAt = -1.0;
    s.run(80.0, [&] {
        // Keeps the first moment of movement. If the aircraft never moves, the value stays -1 and
        // fails the lower bound below.
        if (rolledAt < 0.0 && e->motion()->speed(s.now()) > 0.3f) rolledAt = s.now();
    });
    // The lower bound guards against leaving early; the six seconds above it leave time for the
    // engine and the first steps of the loop.
    EXPECT_GE(rolledAt, 60.0);
    EXPECT_LT(rolledAt, 66.0);
    seq.cancelRing();
}

// A wingman on its way out that stops behind the aircraft ahead goes on once the gap opens,
// though the leader stands (at the runway, waiting for this very wingman to line up).
TEST_F(Airfield, ASpacingHoldEndsWhenTheGapOpensThoughTheLeaderStands) {
    flight.waypoint(110000, 125000, 2100, 0.0);
    // The leader stands near the runway for the whole test, so its standing still cannot be what
    // releases the wingman.
    CEntity* lead = parked(100, Vec3(109960, 113700, 0), 0.0f, 1);
    const Pose h = nellis->hangarPoint(2);
    // 80 m west of the wingman's hangar point, which is close enough to make the wingman hold.
    CEntity* ahead = parked(100, Vec3(h.position.x - 80.0f, h.position.y, 0), h.angles.yaw.value(), 2);
    CEntity* e = parked(100, h.position, h.angles.yaw.value(), 3);
    flight.join(lead, 0);
    flight.join(ahead, 1);
    flight.join(e, 2);
    TaxiCL& taxi = aptest::autopilotOf(e).takeOffSequence.taxi;
    taxi.toHangar = 0;
    taxi.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    taxi.start(s.now());
    s.run(0.5);        // the route is built
    taxi.holding = 0;  // and it is on its way: the flight has started
    s.run(3.0);
    // holding was cleared by hand just before, so this hold can only come from the spacing check,
    // and spacingHold marks it as such.
    EXPECT_EQ(taxi.holding, 1);  // 80 m behind the aircraft ahead
    EXPECT_EQ(taxi.spacingHold, 1);
    // Moves the aircraft ahead kilometres away in one go, which opens the gap while the leader
    // stays put.
    ahead->motion()->relocateFlightModel(s.now(), Pose(Vec3(100000, 100000, kGround), EulerAngles()), Vec3());
    const double went = run(20.0, [&] { return e->motion()->speed(s.now()) > 1.0f; });
    EXPECT_GT(went, 0.0);
    EXPECT_LT(went, 8.0);
    EXPECT_EQ(taxi.holding, 0);
    taxi.cancelRing();
}

TEST_F(Airfield, TaxiingInParksOnlyStoppedAndAlignedOnTheLastPoint) {
    // Short of hangar 3's parking place, rolling toward it from its entry turn.
    for (int i = 0; i < 3; ++i) nellis->occupyHangar(i);
    // With hangars 0 to 2 taken the route leads to hangar 3. The aircraft faces east, toward the
    // place.
    CEntity* e = parked(100, Vec3(110260, 113880, 0), 90.0f * kDeg, 1);
    rolling(e, 3.0f);
    TaxiCL& taxi = aptest::autopilotOf(e).goHomeLoop.landing.taxi;
    taxi.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    taxi.toHangar = 1;
    taxi.start(s.now());
    // The first step builds the route, so its last point can be read afterwards.
    taxi.step(s.now());
    // The route, then its last point only.
    const Pose last = taxi.route[taxi.pointCount - 1];
    taxi.route[0] = last;
    // Count and index are changed together with route[0]: the loop then treats the parking place
    // as its current and last point, and the test does not have to taxi the whole way.
    taxi.pointCount = 1;
    taxi.pointIndex = 0;
    float slowestMoving = 1e9f;
    const double done = run(120.0, [&] {
        if (taxi.finalAligned && e->motion()->speed(s.now()) >= 0.6f)
            slowestMoving = std::fmin(slowestMoving, e->motion()->speed(s.now()));
        // Exact comparison works because the taxi loop finally sets the aircraft down on the point
        // itself; merely rolling up to it would leave a small difference.
        return taxi.pointCount == 1 && e->motion()->getPosition(s.now()).x == last.position.x &&
               e->motion()->getPosition(s.now()).y == last.position.y;
    });
    ASSERT_GT(done, 0.0) << "taxi did not park";
    const Pose at = e->motion()->getLocation(s.now());
    // The difference is taken with angleDifference, so headings on either side of a full turn
    // still compare as close.
    EXPECT_NEAR(std::fabs(angleDifference(at.angles.yaw.value(), last.angles.yaw.value()).value()), 0.0f, 0.01f);
    EXPECT_NEAR(e->motion()->speed(s.now()), 0.0f, 0.05f);
    taxi.cancelRing();
}

// Rolling out along the runway at its first taxi-in point, the aircraft turns there onto the
// taxiway instead of running on past it.
TEST_F(Airfield, TaxiingInTurnsOffTheRunwayAtItsFirstPoint) {
    const Pose first = nellis->fromTaxiPoint(0);
    // 120 m south of the turn-off, rolling north along the runway at 10 m/s.
    CEntity* e = parked(100, Vec3(first.position.x, first.position.y - 120.0f, 0), 0.0f, 1);
    rolling(e, 10.0f);
    TaxiCL& taxi = aptest::autopilotOf(e).goHomeLoop.landing.taxi;
    taxi.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    taxi.toHangar = 1;
    taxi.start(s.now());
    ASSERT_GT(run(90.0, [&] { return taxi.pointIndex >= 1; }), 0.0) << "still heading for the first point";
    const Pose at = e->motion()->getLocation(s.now());
    // Place and heading are both looked at as the loop moves on to its next point. Running on
    // along the runway would fail the heading, and cutting the corner widely would fail the
    // distance.
    EXPECT_LT(std::hypot(at.position.x - first.position.x, at.position.y - first.position.y), 60.0f);
    EXPECT_LT(std::fabs(angleDifference(at.angles.yaw.value(), first.angles.yaw.value()).value()), 5.0f * kDeg);
    taxi.cancelRing();
}

// --- Take-off --------------------------------------------------------------------------------

TEST(TakeoffRotation, SpeedsAndPitchesByType) {
    // The four results come back by reference as two pairs of speed and pitch. Type 211 gets 3 and
    // then 5 degrees; type 100 gets lower speeds with steeper angles, 7 and 8 degrees.
    float rs, rp, cs, cp;
    TakeoffCL::rotation(211, rs, rp, cs, cp);
    EXPECT_FLOAT_EQ(rs, 82.35556f);
    EXPECT_NEAR(rp, 3 * kDeg, 1e-6f);
    EXPECT_FLOAT_EQ(cs, 97.79722f);
    EXPECT_NEAR(cp, 5 * kDeg, 1e-6f);
    TakeoffCL::rotation(100, rs, rp, cs, cp);
    EXPECT_FLOAT_EQ(rs, 56.61944f);
    EXPECT_NEAR(rp, 7 * kDeg, 1e-6f);
    EXPECT_FLOAT_EQ(cs, 82.35556f);
    EXPECT_NEAR(cp, 8 * kDeg, 1e-6f);
}

TEST_F(Airfield, TheLeaderRollsOnlyOnceItsLiveWingmenStandInTheirSlots) {
    CEntity* lead = parked(100, Vec3(109970, 113660, 0), 0.0f, 1);
    CEntity* w1 = parked(100, Vec3(0, 0, 0), 0.0f, 2);
    flight.join(lead, 0);
    flight.join(w1, 1);
    TakeoffCL& takeoff = aptest::autopilotOf(lead).takeOffSequence.takeoff;
    takeoff.initWithPose(s.now(), lead->motion(), zeroPoseCopy(), nullptr, nullptr);
    // The slots are worked out by initWithPose, so they can be read only after it.
    const Vec3 slot1 = takeoff.lineupSlots[1];
    EXPECT_NEAR(slot1.x, 110030.0f, 0.01f);
    EXPECT_NEAR(slot1.y, 113640.0f, 0.01f);
    struct Case {
        float distance, speed;
        bool cleared;
    } cases[] = {{39.0f, 0.5f, true}, {41.0f, 0.5f, false}, {39.0f, 0.7f, false}};
    // The cases bracket two limits: one between 39 and 41 m from the slot, the other between 0.5
    // and 0.7 m/s. Both have to be met, as the second and third case each break one.
    for (const Case& c : cases) {
        const Pose at(Vec3(slot1.x, slot1.y - c.distance, kGround), EulerAngles());
        w1->motion()->relocateFlightModel(s.now(), at, Vec3());
        // Set after the relocation, which passes a zero velocity and would otherwise undo the
        // speed.
        rolling(w1, c.speed);
        EXPECT_EQ(takeoff.cleared(s.now()), c.cleared) << c.distance << " " << c.speed;
    }
    // A dead wingman 1 no longer holds the flight, and wingman 2 follows the leader.
    CEntity* w2 = parked(100, Vec3(0, 0, 0), 0.0f, 3);
    flight.join(w2, 2);
    // Stands exactly on its slot, so from here the dead wingman is the one thing that could hold
    // the leader back.
    w2->motion()->relocateFlightModel(s.now(), Pose(takeoff.lineupSlots[2], EulerAngles()), Vec3());
    w1->status()->setLifeStatus(MStatus::KILLED);
    EXPECT_TRUE(takeoff.cleared(s.now()));
    TakeoffCL& second = aptest::autopilotOf(w2).takeOffSequence.takeoff;
    second.initWithPose(s.now(), w2->motion(), zeroPoseCopy(), nullptr, nullptr);
    // A wingman waits for the aircraft ahead to roll, not for one to stand in a slot. With wingman
    // 1 dead that is the leader, which still stands; at 21 m/s it releases wingman 2.
    EXPECT_FALSE(second.cleared(s.now()));
    rolling(lead, 21.0f);
    EXPECT_TRUE(second.cleared(s.now()));
}

TEST_F(Airfield, ASixShipFlightLinesUpFourAndTheRestWait) {
    std::vector<CEntity*> ships;
    for (int i = 0; i < 6; ++i) {
        // The ships start in a row about a kilometre from the runway, so the four moved below are
        // the ones in their slots.
        ships.push_back(parked(100, Vec3(109000.0f + 50.0f * i, 113000, 0), 0.0f, 1 + i));
        flight.join(ships.back(), i);
    }
    TakeoffCL& takeoff = aptest::autopilotOf(ships[0]).takeOffSequence.takeoff;
    takeoff.initWithPose(s.now(), ships[0]->motion(), zeroPoseCopy(), nullptr, nullptr);
    for (int i = 0; i < 4; ++i) ships[size_t(i)]->motion()->relocateFlightModel(s.now(), Pose(takeoff.lineupSlots[i], EulerAngles()), Vec3());
    // Positions 4 and 5 stand elsewhere: only 1 to 3 are waited for.
    EXPECT_TRUE(takeoff.cleared(s.now()));
}

TEST_F(Airfield, AboveOneHundredMetresOneAirborneReportThreeSecondsOnAndGearUp) {
    // 150 m above the ground, past the 100 m the report needs, so the delay counts from the start
    // of the loop.
    CEntity* e = flying(100, Vec3(110000, 115000, kGround + 150.0f), 0.0f, 90.0f, 1);
    TakeoffCL& takeoff = aptest::autopilotOf(e).takeOffSequence.takeoff;
    theFlightController->clearReports();
    takeoff.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    takeoff.start(s.now());
    const double at = s.now();
    // Just short of the three seconds. The next second has to bring the report, and three more
    // must not bring another.
    s.run(2.9);
    EXPECT_EQ(reportsOf(FlightController::Airborne), 0);
    s.run(1.0);
    ASSERT_EQ(reportsOf(FlightController::Airborne), 1);
    EXPECT_NEAR(theFlightController->reports()[0].time - at, 3.0, 0.6);
    s.run(3.0);
    EXPECT_EQ(reportsOf(FlightController::Airborne), 1);
    EXPECT_EQ(aptest::modelOf(e).getParameter(26, s.now()), 0.0f);  // gear up
    takeoff.cancelRing();
}

TEST_F(Airfield, ATakeOffCommandInTheAirOnlyClimbsOut) {
    CEntity* e = flying(100, Vec3(110000, 120000, 3000), 0.0f, 200.0f, 1);
    flight.join(e, 0);
    flight.waypoint(110000, 130000, 3000, 100.0);
    // Goes through the motion like a real command, and the aircraft's own take-off sequence is set
    // up by it. A result of 0 is expected for a command that was carried out.
    ASSERT_EQ(e->motion()->flightCommand(13, nullptr, nullptr), 0);
    TakeOffSequenceCL& seq = aptest::autopilotOf(e).takeOffSequence;
    // One phase is left, the rendezvous: there is nothing to taxi or roll for an aircraft that
    // already flies.
    ASSERT_EQ(seq.lastPhase(), 0);
    EXPECT_EQ(seq.phase(0), &seq.rendezvous);
    EXPECT_FLOAT_EQ(seq.rendezvous.targetSpeed, 205.88889f);
    EXPECT_FLOAT_EQ(seq.rendezvousReached.radius, 500.0f);
}

// --- Landing ---------------------------------------------------------------------------------

class BumpTerrain : public aptest::FlatTerrain {
public:
    float getTerrainHeight(float x, float y) override {
        // A plateau 800 m higher, 500 m in radius and centred under the glide path entry. The
        // final fix lies 1854 m farther out, over the low ground, so its own terrain would not
        // raise it.
        return std::hypot(x + 9270.0f, y) < 500.0f ? 900.0f : 100.0f;
    }
};

TEST(LandingGeometry, TheGlidePathEntryAndFinalFixFollowTheTerrain) {
    aptest::FlatTerrain flat;
    flat.height = 100.0f;
    BumpTerrain bump;
    CLTgenAPI* saved = theCLTgenAPI;
    struct Case {
        CLTgenAPI* terrain;
        float height;
    } cases[] = {{&flat, 911.02f}, {&bump, 1711.02f}};
    // The entry lies 9270 * tan(5 degrees) = 811.02 m above the ground beneath it: 100 + 811.02 =
    // 911.02 over flat land and 900 + 811.02 = 1711.02 over the bump.
    for (const Case& c : cases) {
        theCLTgenAPI = c.terrain;
        Vec3 d, fix;
        // The runway heads east, so both points lie west of it: the entry at 5 * 1854 = 9270 m and
        // the fix at 6 * 1854 = 11124 m.
        LandingCL::approachPoints(Vec3(0, 0, 100), 90.0f * kDeg, d, fix);
        EXPECT_NEAR(d.x, -9270.0f, 0.01f);
        EXPECT_NEAR(d.y, 0.0f, 0.01f);
        EXPECT_NEAR(fix.x, -11124.0f, 0.01f);
        EXPECT_NEAR(d.z, c.height, 0.01f);
        EXPECT_NEAR(fix.z, c.height, 0.01f);  // the fix is raised to the entry's height
    }
    theCLTgenAPI = saved;
}

TEST_F(Airfield, ThePatternHasItsPhasesAndTolerancesByTypeAndCommand) {
    struct Case {
        int type, command;
        int phases;
        float threshold, altitude, stop;
    } cases[] = {{100, 0, 6, 10.0f, 250.0f, 1.02944f},
                 {100, 12, 8, 10.0f, 250.0f, 25.73611f},
                 {212, 0, 7, 20.0f, 500.0f, 1.02944f}};
    int sequence = 1;
    // Command 12 adds two phases to the type 100 pattern and counts the aircraft as stopped at
    // 25.7 m/s already instead of at about 1. Type 212 has one phase more, the alignment with the
    // runway at index 4, and wider tolerances.
    for (const Case& c : cases) {
        CEntity* e = flying(c.type, Vec3(110000, 90000, 2000), 0.0f, 140.0f, sequence++);
        Autopilot& ap = aptest::autopilotOf(e);
        // Recorded before initWithPose, which picks the phases by the last command.
        ap.recordCommand(c.command, nullptr, zeroPoseCopy());
        LandingCL& landing = ap.goHomeLoop.landing;
        landing.initWithPose(s.now(), e->motion(), Pose(nellis->position(), EulerAngles()), nullptr, nullptr);
        EXPECT_EQ(landing.lastPhase() + 1, c.phases) << c.type << " " << c.command;
        EXPECT_FLOAT_EQ(landing.thresholdReached.radius, c.threshold);
        EXPECT_FLOAT_EQ(landing.fixAltitudeReached.limit, c.altitude);
        EXPECT_FLOAT_EQ(landing.stopped.limit, c.stop);
        EXPECT_EQ(landing.phase(4) == &landing.alignWithRunway, c.type == 212);
        EXPECT_NEAR(landing.finalFix.position.y, 113600.0f - 11124.0f, 0.01f);
        // 600 + 811.02 = 1411.02 m: the ground under the entry plus the rise of a 5-degree path
        // over 9270 m.
        EXPECT_NEAR(landing.glideEntry.position.z, kGround + 811.02f, 0.01f);
        EXPECT_EQ(landing.stopPose.position.y, 113588.0f);
    }
}

TEST_F(Airfield, FlapsComeDownAtTheTurnAndTheGearBelow290Knots) {
    // 154.33 m/s is 300 knots, just above the 290 at which the gear may come down.
    CEntity* e = flying(100, Vec3(110000, 90000, 2000), 0.0f, 154.33f, 1);
    Autopilot& ap = aptest::autopilotOf(e);
    LandingCL& landing = ap.goHomeLoop.landing;
    landing.initWithPose(s.now(), e->motion(), Pose(nellis->position(), EulerAngles()), nullptr, nullptr);
    AircraftFlightModel& fm = aptest::modelOf(e);
    using S = FlightModelState;
    // The phases are advanced by hand without flying them, so the speed stays too high and it can
    // be seen which phase gives which command.
    landing.nextPhase(s.now());  // climb to the fix
    landing.nextPhase(s.now());  // turn to the fix
    EXPECT_GT(fm.state().cmd[S::kFlaps], 0.0f);
    EXPECT_EQ(fm.state().cmd[S::kNoseGear], 0.0f);
    landing.nextPhase(s.now());  // fly to the fix
    landing.nextPhase(s.now());  // intercept the final: still too fast
    EXPECT_EQ(fm.state().cmd[S::kNoseGear], 0.0f);
    EXPECT_EQ(ap.groundWatchEnabled(), 0);
    // Speed no longer matters at this phase: the gear is commanded although the aircraft is as
    // fast as before.
    landing.nextPhase(s.now());  // final approach: the gear at the latest
    // The cockpit's legs go down at once; the flight model's gear follows once its doors are open.
    EXPECT_EQ(e->cockpit()->landingGearState(), 2);
    EXPECT_GT(fm.state().cmd[S::kDoorA1], 0.0f);
    // The legs must follow the doors, so they are expected later than half a second and within
    // three.
    EXPECT_GT(run(3.0, [&] { return fm.state().cmd[S::kNoseGear] > 0.0f; }), 0.5);
    landing.cancelRing();
}

TEST_F(Airfield, TheFinalApproachSwitchesLawsAtTheGlidePathEntry) {
    CEntity* f16 = flying(100, Vec3(110000, 100000, 1400), 0.0f, 85.0f, 1);
    CEntity* heavy = flying(212, Vec3(110000, 100000, 1400), 0.0f, 85.0f, 2);
    FinalApproachCL& fa = aptest::autopilotOf(f16).goHomeLoop.landing.finalApproach;
    FinalApproachCL& fh = aptest::autopilotOf(heavy).goHomeLoop.landing.finalApproach;
    fa.initWithPose(s.now(), f16->motion(), zeroPoseCopy(), nullptr, nullptr);
    fh.initWithPose(s.now(), heavy->motion(), zeroPoseCopy(), nullptr, nullptr);
    // Rates of zero leave the damping terms out, so the expected angles below follow from position
    // alone.
    const LoopRates still;
    float phi = 0.0f, theta = 0.0f;
    // Far law: toward the entry height, 200 m below it climbs (clamped at 20 degrees).
    fa.laws(Vec3(0, -9270.0f, 0), 0.0f, 1.0f, still, 0.0f, 200.0f, phi, theta);
    EXPECT_NEAR(theta, 3.14159265f / 9.0f, 1e-5f);
    // Near law on the path: the 5-degree term alone.
    fa.laws(Vec3(0, -9269.9f, 0), 0.0f, 1.0f, still, 0.0f, 200.0f, phi, theta);
    // 10 cm inside the entry the near law already applies, and the 200 m that drove the far law to
    // its limit no longer have any effect.
    EXPECT_NEAR(theta, 5.0f * kDeg, 1e-5f);
    // Below the path the pitch gain is 0.3 of 0.15.
    fa.laws(Vec3(0, -5000.0f, -10.0f), 0.0f, 1.0f, still, 0.0f, 0.0f, phi, theta);
    // 10 m low gives 10 * 0.3 * 0.15 = 0.45 degrees on top of the 5, so 5.45 in all.
    EXPECT_NEAR(theta, (10.0f * 0.045f + 5.0f) * kDeg, 1e-5f);
    fh.laws(Vec3(0, -5000.0f, -10.0f), 0.0f, 1.0f, still, 0.0f, 0.0f, phi, theta);
    // The heavy type has its own gain and no 5-degree term: 10 * 0.024 = 0.24 degrees.
    EXPECT_NEAR(theta, 10.0f * 0.024f * kDeg, 1e-5f);
    // Roll limits: 30 degrees heavy, 80 otherwise; a bad table value counts as 1.
    for (float p11 : {0.0f, -2.0f, NAN}) {
        // 5000 m to the side asks for far more roll than allowed, so the limit itself is what
        // comes back, and it has to be finite even for NAN.
        fa.laws(Vec3(-5000.0f, -5000.0f, 0), 3.0f, p11, still, 0.0f, 0.0f, phi, theta);
        EXPECT_NEAR(phi, 1.3962634f, 1e-5f);
        fh.laws(Vec3(-5000.0f, -5000.0f, 0), 3.0f, p11, still, 0.0f, 0.0f, phi, theta);
        EXPECT_NEAR(phi, 0.5235988f, 1e-5f);
    }
}

TEST(StopFlare, PitchTargetsByTypeStayFinite) {
    EXPECT_NEAR(StopPlaneCL::flarePitch(100, 80.0f, 10.0f), 5.0f * kDeg, 1e-6f);
    EXPECT_NEAR(StopPlaneCL::flarePitch(216, 80.0f, 10.0f), 1.0f * kDeg, 1e-6f);
    // Types without a fixed angle get a flight path that sinks at 3 m/s: at 80 m/s that is asin(-3
    // / 80), about -2.1 degrees. Near the ground, at 3 m, the sink is cut to 0.5 m/s.
    EXPECT_NEAR(StopPlaneCL::flarePitch(212, 80.0f, 10.0f), std::asin(-3.0f / 80.0f), 1e-6f);
    EXPECT_NEAR(StopPlaneCL::flarePitch(150, 80.0f, 10.0f), std::asin(-3.0f / 80.0f), 1e-6f);
    EXPECT_NEAR(StopPlaneCL::flarePitch(150, 80.0f, 3.0f), std::asin(-0.5f / 80.0f), 1e-6f);
    // At 1 m/s the quotient would be -3, outside the range of asin, and at 0 a division by zero;
    // either would pass a NAN on to the controls.
    for (float v : {0.0f, 1.0f, -0.0f})
        EXPECT_TRUE(std::isfinite(StopPlaneCL::flarePitch(212, v, 10.0f))) << v;
    // The F16's and F22's angles are nose attitudes (a +5 degree flight path would climb).
    EXPECT_TRUE(StopPlaneCL::flareByAttitude(100));
    EXPECT_TRUE(StopPlaneCL::flareByAttitude(216));
    EXPECT_FALSE(StopPlaneCL::flareByAttitude(150));
    EXPECT_FALSE(StopPlaneCL::flareByAttitude(212));
}

TEST_F(Airfield, TheStopDeploysTheChuteOnceRollingAndOnceStoppedThenReportsLanded) {
    // An F4 (it has a chute) rolling on the runway, nose down.
    CEntity* e = parked(120, Vec3(110000, 114000, 0), 0.0f, 1);
    rolling(e, 40.0f);
    Autopilot& ap = aptest::autopilotOf(e);
    LandingCL& landing = ap.goHomeLoop.landing;
    theFlightController->clearReports();
    // The landing loop is not initialised in this test, so its stop condition is set here with the
    // limit the pattern uses, and is then handed to the stop loop as its end.
    landing.stopped.set(e->motion(), 1.02944f);
    StopPlaneCL& stop = landing.stop;
    stop.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, &landing.stopped);
    stop.start(s.now());
    AircraftFlightModel& fm = aptest::modelOf(e);
    s.run(2.0);
    // The state goes to 2 while the aircraft still rolls, and to 3 at the stop further down, so
    // two separate commands can be told apart.
    EXPECT_EQ(fm.state().chuteState, 2);
    const double stopped = run(120.0, [&] { return stop.stopped != 0; });
    ASSERT_GT(stopped, 0.0);
    EXPECT_EQ(fm.state().chuteState, 3);  // the second command at the stop
    s.run(3.5);
    // The report follows the stop with a delay. The second look three seconds later makes sure
    // that standing still does not repeat it.
    EXPECT_EQ(reportsOf(FlightController::Landed), 1);
    s.run(3.0);
    EXPECT_EQ(reportsOf(FlightController::Landed), 1);
    stop.cancelRing();
}

TEST_F(Airfield, ParkingCreepsPastTheHangarPointAndStopsTheEngine) {
    const Vec3 h = nellis->hangarPoint(0).position;
    // 6 m east of the hangar point and facing west, so the aircraft rolls toward the point and
    // then past it.
    CEntity* e = parked(100, Vec3(h.x + 6.0f, h.y, 0), -90.0f * kDeg, 1);
    rolling(e, 1.0f);
    ParkInHangarCL& park = aptest::autopilotOf(e).goHomeLoop.landing.park;
    park.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    park.start(s.now());
    // Stepped by hand so that the state after exactly one step can be seen: the hangar is chosen
    // but the aircraft is not parked yet, as one distance alone cannot show that it is moving
    // away.
    park.step(s.now());
    EXPECT_EQ(park.parked, 0);  // never on the first step
    EXPECT_EQ(park.hangar, 0);
    const double done = run(60.0, [&] { return park.parked != 0; });
    ASSERT_GT(done, 0.0);
    const Vec3 p = e->motion()->getPosition(s.now());
    // Just past the point: creeping west, on the first step that took it farther away.
    EXPECT_LT(std::hypot(p.x - h.x, p.y - h.y), 5.0f);
    EXPECT_LT(p.x, h.x);
    EXPECT_FALSE(aptest::modelOf(e).state().engineRunning);
    park.cancelRing();

    // Set down on its place by the taxi loop (the flight model restarts it parked): parked on
    // the step after the first.
    CEntity* set = parked(100, nellis->hangarPoint(1).position, -90.0f * kDeg, 3);
    ParkInHangarCL& onPlace = aptest::autopilotOf(set).goHomeLoop.landing.park;
    onPlace.initWithPose(s.now(), set->motion(), zeroPoseCopy(), nullptr, nullptr);
    onPlace.start(s.now());
    // Even exactly on the point the first step does not park; the second does, although the
    // distance does not shrink any more.
    onPlace.step(s.now());
    EXPECT_EQ(onPlace.parked, 0);
    EXPECT_GT(run(5.0, [&] { return onPlace.parked != 0; }), 0.0);
    EXPECT_EQ(onPlace.hangar, 1);
    onPlace.cancelRing();

    // Far from every hangar it parks where it stands.
    CEntity* far = parked(100, Vec3(100000, 100000, 0), 0.0f, 2);
    ParkInHangarCL& lone = aptest::autopilotOf(far).goHomeLoop.landing.park;
    lone.initWithPose(s.now(), far->motion(), zeroPoseCopy(), nullptr, nullptr);
    lone.start(s.now());
    lone.step(s.now());
    // With no hangar near, -1 stands for none and there is no point to creep past, so here the
    // very first step parks.
    EXPECT_EQ(lone.hangar, -1);
    EXPECT_EQ(lone.parked, 1);
    lone.cancelRing();
}

// --- VFR and ILS ------------------------------------------------------------------------------

TEST_F(Airfield, TheVfrSettingsDefaultAndReadAsIntegers) {
    CEntity* e = flying(100, Vec3(110000, 100000, 2000), 0.0f, 120.0f, 1);
    FinalApproachAndStopCL& touchdown = aptest::autopilotOf(e).vfrLanding.touchdown;
    // The file is looked for in the working directory, and a cached copy would count as well, so
    // both are removed to bring out the defaults.
    std::filesystem::remove("VFRLanding.ini");
    plat::ini::clearCache();
    touchdown.readSettings();
    // Kept in the same order as expected below, as the two are compared by index.
    const float defaults[] = {touchdown.ilsPitchDeg,  touchdown.merasenCoeff, touchdown.cntrlCoeff1,
                              touchdown.cntrlCoeff2,  touchdown.decreaseAng1, touchdown.increaseAng1,
                              touchdown.distIlsToZebra, touchdown.deltaVel};
    const float expected[] = {-5.6f, 0.1f, 0.1f, 0.22f, 0.5f, 0.1f, 50.0f, 5.0f};
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(defaults[i], expected[i], 1e-6f) << i;
    VFRLandingCL& vfr = aptest::autopilotOf(e).vfrLanding;
    vfr.initWithPose(s.now(), e->motion(), Pose(nellis->hangarPoint(0).position, EulerAngles()), nullptr, nullptr);
    EXPECT_EQ(vfr.heightAboveZebra, 60.0f);
    EXPECT_EQ(vfr.landingHeightP5, 670.0f);
    EXPECT_EQ(vfr.velToPoint5, 100.0f);
    EXPECT_EQ(vfr.lastPhase(), 5);
    // The circuit lies west of the northbound runway: crosswind point 3 nautical miles abeam.
    EXPECT_NEAR(vfr.point2.position.x, 110000.0f - 5562.0f, 0.01f);
    // 113600 - 5562 = 108038 south of the threshold, and 600 + 670 = 1270 m high: the landing
    // height is measured from the ground.
    EXPECT_NEAR(vfr.point5.position.y, 113600.0f - 5562.0f, 0.01f);
    EXPECT_NEAR(vfr.point5.position.z, kGround + 670.0f, 0.01f);

    // The temporary stream closes the file at the end of the statement, so it is complete before
    // the cache is cleared and read again.
    std::ofstream("VFRLanding.ini") << "[VFRLanding]\n_ILS_PITCH=x\n_deltaVel=12\n_LANDING_HEIGHT_P5=900\n";
    plat::ini::clearCache();
    touchdown.readSettings();
    // A value that is not a number reads as 0 and does not fall back to the default of -5.6.
    EXPECT_EQ(touchdown.ilsPitchDeg, 0.0f);
    EXPECT_EQ(touchdown.deltaVel, 12.0f);
    vfr.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
    EXPECT_EQ(vfr.landingHeightP5, 900.0f);
    // Later tests run in the same directory and would otherwise fly with these values.
    std::filesystem::remove("VFRLanding.ini");
    plat::ini::clearCache();
}

TEST_F(Airfield, TheVfrCircuitOfTheLargeTransportIsWider) {
    struct Case {
        int type;
        float abeam, downwind;
    } cases[] = {{212, 9270.0f, 800.0f}, {213, 5562.0f, 1300.0f}, {100, 5562.0f, 1300.0f}};
    int sequence = 1;
    for (const Case& c : cases) {
        CEntity* e = flying(c.type, Vec3(110000, 100000, 2000), 0.0f, 120.0f, sequence++);
        VFRLandingCL& vfr = aptest::autopilotOf(e).vfrLanding;
        vfr.initWithPose(s.now(), e->motion(), zeroPoseCopy(), nullptr, nullptr);
        EXPECT_NEAR(vfr.point2.position.x, 110000.0f - c.abeam, 0.01f) << c.type;
        EXPECT_NEAR(vfr.point3.position.z, kGround + c.downwind, 0.01f) << c.type;
    }
}

TEST_F(Airfield, TheIlsLoopSetsUpItsPointsFromFarAndLowersTheGearOnceInside6500Metres) {
    const Vec3 r = nellis->lineupLocation();
    // 25 km south of the line-up point, far enough out for the setup from afar, which the first
    // step carries out and then marks as no longer pending.
    CEntity* e = flying(100, Vec3(r.x, r.y - 25000.0f, 2000), 0.0f, 150.0f, 1);
    ILSLandingCL& ils = aptest::autopilotOf(e).ilsLanding;
    ils.initWithPose(s.now(), e->motion(), Pose(r, EulerAngles()), nullptr, nullptr);
    ils.start(s.now());
    ils.step(s.now());
    EXPECT_EQ(ils.farSetupPending, 0);
    // The points lie on the approach line at 9000 and 4000 m before the line-up point; the outer
    // one is 1000 m above it.
    EXPECT_NEAR(ils.point9000.y, r.y - 9000.0f, 0.01f);
    EXPECT_NEAR(ils.point4000.y, r.y - 4000.0f, 0.01f);
    EXPECT_NEAR(ils.point9000.z, r.z + 1000.0f, 0.01f);
    EXPECT_DOUBLE_EQ(ils.ringPeriod(), 0.2);
    // Straight in from 7 km: gear once below 6500 m, the throttle never above 0.5.
    e->motion()->relocateFlightModel(s.now(), Pose(Vec3(r.x, r.y - 7000.0f, r.z + 600.0f), EulerAngles()), Vec3(0, 90, 0));
    int gearCommands = 0;
    float highest = 0.0f;
    bool wasDown = false;
    s.run(40.0, [&] {
        const bool down = aptest::modelOf(e).state().cmd[FlightModelState::kNoseGear] > 0.0f;
        // Counts changes from up to down, not the frames with the gear down, so a second command
        // after a retraction would show as 2. At 90 m/s the 500 m from 7000 to 6500 take under six
        // seconds of the forty.
        gearCommands += down && !wasDown;
        wasDown = down;
        // The throttle is watched after the setup and until the flare is captured, since the limit
        // of 0.5 is a rule of the approach.
        if (!ils.flareCaptured && ils.farSetupPending == 0)
            highest = std::fmax(highest, aptest::modelOf(e).getParameter(10, s.now()));
    });
    EXPECT_EQ(gearCommands, 1);
    EXPECT_EQ(ils.gearPending, 0);
    EXPECT_LE(highest, 0.5f + 1e-6f);
    ils.cancelRing();
}

}  // namespace
