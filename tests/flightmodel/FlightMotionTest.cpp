// The flight model flown through the motion component: the frame cycle and its events, the
// ground-contact check, the turn-back at the terrain's edge, airfield placement, slave mode and
// a minute of level flight through the run loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "CEntity/CollisionManager.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/KinematicState.h"
#include "CEntity/FormationMembership.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SoundUnit/SpeechManager.h"
#include "app/CDirectInput.h"
#include "app/SimSession.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "mission/MissionLoader.h"
#include "platform/time.h"
#include "radio/TowersManager.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;
constexpr float kDeg = 0.017453292f;

// Flat terrain at a height, runway (class 1, not class 2) where told, a square of a size.
class FakeTerrain : public CLTgenAPI {
public:
    float height = 0.0f;
    bool runway = true;
    float extent = 500000.0f;
    float getTerrainHeight(float, float) override { return height; }
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        h = height;
        nx = ny = 0.0f;
        nz = 1.0f;
        return true;
    }
    bool getTerrainType(float, float, int c) override { return c == 1 ? runway : false; }
    bool getTerrainExtent(float& w, float& h) override {
        w = h = extent;
        return true;
    }
};

// The collision queries of the ground check: a fixed extent and a number of contact points.
class FakeCollisions : public CollisionManager {
public:
    // Handed out as a squared radius, so 100 means a radius of 10.
    float extent = 100.0f;
    // Three contacts serve the gear tests; the belly test raises the number to 6.
    int contacts = 3;
    bool setPose(CEntity*, float, float, float, float, float, float) override { return true; }
    float radiusSquared(CEntity*) const override { return extent; }
    bool verticesBelow(CEntity*, std::vector<ShapeVertex>& out, float, bool) override {
        out.clear();
        // The points ignore the height asked for, so contact is reported wherever the aircraft is.
        // Three contacts give (0, 0, -1), (1, 1, -1) and (2, 0, -1).
        for (int i = 0; i < contacts; ++i) out.push_back(ShapeVertex{Vec3(), Vec3(float(i), float(i % 2), -1.0f)});
        return true;
    }
};

// One simulation session on the virtual clock, with the global terrain and collision objects
// swapped for the fakes it owns. The globals point into this object, so two sessions must not
// overlap.
struct FlightSession {
    FlightSession() {
        // Comes before the session is built, so that the session starts on virtual time.
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        savedTerrain = theCLTgenAPI;
        theCLTgenAPI = &terrain;
        savedCollisions = theCollisionManager;
        theCollisionManager = &collisions;
        // The options are a singleton shared by the tests. The three switches that soften a crash
        // are turned off explicitly, so a test that wants one has to set it.
        GameplayOptions::instance().resetToDefaults();
        GameplayOptions::instance().setInvulnerable(false);
        GameplayOptions::instance().setNoCrashes(false);
        GameplayOptions::instance().setEasyLanding(false);
    }
    ~FlightSession() {
        // The aircraft go first, while the session and the fakes they may call still exist. The
        // global pointers are put back before the fakes die with this object.
        aircraft.clear();
        playerEntity = nullptr;
        playerEntityId = nullEntityId;
        theCollisionManager = savedCollisions;
        theCLTgenAPI = savedTerrain;
        GameplayOptions::instance().resetToDefaults();
        delete session;
        plat::time::useVirtualClock(false);
    }
    // A copy would delete the same session twice and leave the globals pointing at the fakes of
    // the first object.
    FlightSession(const FlightSession&) = delete;
    FlightSession& operator=(const FlightSession&) = delete;

    // An aircraft of the type flying the flight model from the pose.
    CEntity* fly(int type, const Pose& pose, const Vec3& velocity, int sequence = 1) {
        // The vector owns the aircraft through pointers, so the returned CEntity stays valid when
        // later calls make the vector grow. Tests with several aircraft pass different sequence
        // numbers to keep the ids apart.
        aircraft.push_back(std::make_unique<ControlledAircraft>(EntityId(28, sequence)));
        CEntity* e = aircraft.back().get();
        // The mission loader's fuel when a mission names none: the flight model starts with it.
        e->cockpit()->engine().setFuel(10000.0f);
        MotionModel* m = e->motion()->createMotion(30);
        // The aircraft type is set on the new motion before the switch makes it current, since the
        // flight model starts at the switch.
        m->aircraftInterface()->setMotionParams(type);
        e->motion()->switchMotionAt(now(), pose, velocity);
        return e;
    }
    void makePlayer(CEntity* e) {
        // The pointer and the id are separate globals and have to name the same aircraft.
        playerEntity = e;
        playerEntityId = e->descriptor()->id;
    }
    double now() const { return handler->getSimTime(); }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    FakeTerrain terrain;
    FakeCollisions collisions;
    CLTgenAPI* savedTerrain = nullptr;
    CollisionManager* savedCollisions = nullptr;
    std::vector<std::unique_ptr<ControlledAircraft>> aircraft;
};

// Valid only while the flight model is the current motion: with another motion the cast gives null
// and must not be dereferenced. Don't keep the reference across a switch.
AircraftFlightModel& modelOf(CEntity* e) { return *dynamic_cast<AircraftFlightModel*>(e->motion()->currentMotion()); }

// The yaw is in radians: 0 points along +y (north) and -1.5707964 along -x (west).
Pose at(float x, float y, float z, float yaw = 0.0f) { return Pose(Vec3(x, y, z), EulerAngles(Angle(0), Angle(0), Angle(yaw))); }

int count(const std::vector<int>& v, int value) {
    int n = 0;
    for (int x : v) n += x == value;
    return n;
}

TEST(FlightMotion, KindThirtyFliesTheFlightModelWithItsCycle) {
    FlightSession s;
    // The number of listeners on 7 shows whether the frame cycle is running. It is taken before
    // the aircraft exists, because other listeners may be registered already.
    const size_t listeners = SimListenerRegistry::instance().listenerCount(7);
    CEntity* e = s.fly(100, at(100000, 100000, 3000), Vec3(0, 200, 0));
    MMotion& m = *e->motion();
    EXPECT_EQ(m.currentMotionType(), 30);
    ASSERT_NE(m.aircraftControls(), nullptr);
    ASSERT_NE(m.autopilot(), nullptr);
    EXPECT_EQ(m.aircraftControls()->aircraftType(), 100);
    EXPECT_EQ(SimListenerRegistry::instance().listenerCount(7), listeners + 1);
    EXPECT_EQ(e->visualSettings()->dustLevel(), 20);

    // Any switch ends the cycle; a resume of the flight model under local control brings it back.
    m.createMotion(1);
    m.switchMotion(s.now(), true);
    EXPECT_EQ(SimListenerRegistry::instance().listenerCount(7), listeners);
    m.resumePreviousMotion(s.now());
    EXPECT_EQ(m.currentMotionType(), 30);
    // Exactly one more than the baseline: a resume must not register the cycle twice.
    EXPECT_EQ(SimListenerRegistry::instance().listenerCount(7), listeners + 1);
    m.createMotion(1);
    m.switchMotionAt(s.now(), at(0, 0, 0), Vec3());
    EXPECT_EQ(SimListenerRegistry::instance().listenerCount(7), listeners);
    // The flight model is deleted at the next switch; no event may still point at it.
    m.createMotion(1);
    m.switchMotion(s.now());
    const size_t pending = s.handler->pendingCount();
    // Half a second covers ten of the 0.05 s flight events, so one left behind by the deleted
    // model would fall due in this step. The count may shrink, as other events can fire, but it
    // must not grow.
    plat::time::advanceVirtualMs(500);
    s.handler->stepFrame();
    EXPECT_LE(s.handler->pendingCount(), pending);
}

class GroundCheck : public ::testing::Test {
protected:
    // An aircraft at 50 m with its gear down, then put at a height with a sink rate and speed.
    CEntity* aircraftAt(float height, float sink, float speed, bool player) {
        // The model starts in the air at 50 m and its state is then overwritten, so each case sets
        // its own height, speed and sink rate without flying an approach.
        CEntity* e = s.fly(100, at(100000, 100000, 50), Vec3(0, 70, 0));
        if (player) s.makePlayer(e);
        AircraftFlightModel& fm = modelOf(e);
        fm.handleInput(MotionInput::landingGear(1, 1, 1));
        // Brings the actuators to the commanded position at once, so the gear counts as down
        // without waiting for its travel.
        fm.resetActuators(s.now());
        S& st = fm.state();
        st.x[S::kHeight] = height;
        st.x[S::kAirspeed] = speed;
        // The sink rate is positive downwards while the state holds the rate of climb: a sink of 8
        // is stored as -8.
        st.dx0[S::kHeight] = -sink;
        // Has to follow the new height, because contact is worked out from the state as it stands.
        st.detectGroundContact();
        return e;
    }
    void check(CEntity* e) {
        MMotion& m = *e->motion();
        // The state was changed directly and the clock has not moved, so a cached location would
        // still give the old height.
        m.invalidateLocationCache();
        const Pose p = m.getLocation(s.now());
        m.groundContactCheck(p, s.terrain.height);
    }
    bool destroyed(CEntity* e) { return e->status()->lifeStatus() == MStatus::KILLED; }
    const std::vector<int>& voices() { return theSpeechManager->categoriesPlayed(); }

    FlightSession s;
};

TEST_F(GroundCheck, AnAircraftOfTheBrainIsLostAtTwoPointOneMetres) {
    // The limit itself counts as lost: 2.1 is destroyed and 2.2 is not.
    for (auto [height, lost] : {std::pair{2.1f, true}, {2.2f, false}, {2.0f, true}}) {
        CEntity* e = s.fly(100, at(100000, 100000, 500), Vec3(0, 150, 0), int(height * 10));
        MMotion& m = *e->motion();
        // The check judges the pose it is given. The aircraft itself is still flying at 500 m.
        m.groundContactCheck(at(100000, 100000, height), 0.0);
        EXPECT_EQ(destroyed(e), lost) << height;
    }
    // Off the runway, on its gear: lost too.
    s.terrain.runway = false;
    CEntity* e = aircraftAt(1.5f, 0, 30, false);
    check(e);
    EXPECT_TRUE(destroyed(e));
}

TEST_F(GroundCheck, AHardTouchdownCollapsesTheGear) {
    struct Case {
        float sink, speed;
        bool easy;
        int gearState;
        bool nose, mains;
    };
    const Case cases[] = {
        {8, 70, false, 0, true, true},     // 8 m/s sink: every touching leg
        {8, 70, true, 0, false, false},    // Easy Landing allows 20 m/s
        {8, 70, false, 2, false, false},   // the cockpit's gear state 2
        {0, 100, false, 0, true, false},   // 100 m/s: too fast for the nose leg only
        {2, 60, false, 0, false, false},   // a normal landing
    };
    for (const Case& c : cases) {
        GameplayOptions::instance().setEasyLanding(c.easy);
        CEntity* e = aircraftAt(1.0f, c.sink, c.speed, true);
        for (int leg = 0; leg < 3; ++leg) e->cockpit()->switchStates().setState(leg, c.gearState);
        const int placed = theSimEffectManager->placedEffects();
        // The speech manager's list keeps growing over the cases, so each case compares with its
        // own starting count.
        const int voices40 = count(voices(), 40);
        check(e);
        const S& st = modelOf(e).state();
        // An effectiveness of zero marks a collapsed leg. The comparison with the expected flag
        // also proves that the other legs still work.
        EXPECT_EQ(st.effectiveness[S::kNoseGear] == 0.0f, c.nose) << c.sink << " " << c.speed;
        EXPECT_EQ(st.effectiveness[S::kMainGearA] == 0.0f, c.mains) << c.sink << " " << c.speed;
        EXPECT_EQ(st.effectiveness[S::kMainGearB] == 0.0f, c.mains) << c.sink << " " << c.speed;
        // One message per collapsed leg, the mains counting as two: nose only gives 1, all three
        // give 1 + 2 = 3.
        const int collapsed = int(c.nose) + 2 * int(c.mains);
        EXPECT_EQ(count(voices(), 40) - voices40, collapsed);
        EXPECT_EQ(e->cockpit()->malfunctions().isSet(10) != 0, collapsed > 0);
        // Dust does not depend on damage: the normal landing places three effects as well.
        EXPECT_EQ(theSimEffectManager->placedEffects() - placed, 3);  // dust at each touching leg
        EXPECT_EQ(theSimEffectManager->lastPlacedKind(), 2);
        EXPECT_FALSE(destroyed(e));
        // The touchdown is reported once: a second check on the same contact does nothing.
        check(e);
        EXPECT_EQ(theSimEffectManager->placedEffects() - placed, 3);
    }
}

TEST_F(GroundCheck, AnInvulnerableBellyContactBounces) {
    GameplayOptions::instance().setInvulnerable(true);
    s.terrain.runway = false;
    // With six contact points off the runway, this is not a landing on three legs.
    s.collisions.contacts = 6;
    CEntity* e = s.fly(100, at(100000, 100000, 50), Vec3(0, 120, 0));
    s.makePlayer(e);
    const Pose belly = at(100000, 100000, 1.0f);
    e->motion()->groundContactCheck(belly, 0.0);
    EXPECT_FALSE(destroyed(e));
    const AircraftFlightModel& fm = modelOf(e);
    // The bounce rewrites the flight state: 6 m instead of the 1 m of the contact pose, the nose
    // 20 degrees up, and more speed than the 120 it started with.
    EXPECT_NEAR(fm.state().x[S::kHeight], 6.0f, 1e-3f);
    EXPECT_NEAR(fm.state().euler[1], 20.0f * kDeg, 1e-4f);
    EXPECT_NEAR(fm.state().x[S::kAirspeed], 154.4167f, 1e-3f);

    // Without the switch, the same contact is a crash.
    GameplayOptions::instance().setInvulnerable(false);
    // A fresh aircraft, since the bounce has already changed the first one's state. It also takes
    // over as the player.
    CEntity* f = s.fly(100, at(100000, 100000, 50), Vec3(0, 120, 0), 2);
    s.makePlayer(f);
    f->motion()->groundContactCheck(belly, 0.0);
    EXPECT_TRUE(destroyed(f));
}

TEST_F(GroundCheck, AtTheTerrainEdgeTheAircraftTurnsBackOnce) {
    CEntity* e = s.fly(100, at(60000, 250000, 3000, -1.5707964f), Vec3(-200, 0, 0));  // flying west
    s.makePlayer(e);
    MMotion& m = *e->motion();
    AircraftFlightModel& fm = modelOf(e);
    fm.setThrottle(0.8f);
    const int before = count(voices(), 15);
    // Time stands still over the three checks, so the aircraft stays close to the edge. Only the
    // first may turn it and speak; the later ones find it heading inwards.
    for (int i = 0; i < 3; ++i) {
        m.invalidateLocationCache();
        m.groundContactCheck(m.getLocation(s.now()), 0.0);
    }
    EXPECT_EQ(count(voices(), 15) - before, 1);
    // From west (-90) to east (90), in degrees. The turn must leave the throttle lever and the
    // speed as they were.
    EXPECT_NEAR(fm.getParameter(2, 0.0), 90.0f, 0.01f);
    EXPECT_NEAR(fm.getParameter(10, 0.0), 0.8f, 1e-6f);
    EXPECT_NEAR(fm.state().x[S::kAirspeed], 200.0f, 0.5f);
}

TEST(FlightModelPlacement, AircraftOnTheGroundLineUpInTheirSlots) {
    FlightSession s;
    auto tower = std::make_unique<AirbaseTower>(Vec3(101000, 101000, 0));
    tower->setLineupLocation(Vec3(100000, 100000, 0));
    // With the runway heading at 0, the slot offsets apply directly to x and y: slot 0 is expected
    // at (99970, 100060).
    tower->setRunwayHeading(0);
    theTowersManager->addTower(std::move(tower));
    const float slots[4][2] = {{-30, 60}, {30, 40}, {-30, -40}, {30, -60}};
    for (int slot = 0; slot < 4; ++slot) {
        s.aircraft.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 10 + slot)));
        CEntity* e = s.aircraft.back().get();
        // The slot is set before the switch, because that is when the aircraft is placed.
        e->descriptor()->formation->position = slot;
        e->motion()->createMotion(30)->aircraftInterface()->setMotionParams(100);
        // The start lies about 112 m from the line-up point, near enough to be moved; the aircraft
        // at 200 m below is not.
        e->motion()->switchMotionAt(s.now(), at(100100, 100050, 0), Vec3());
        const Vec3 p = e->motion()->getPosition(s.now() + 1e-3);
        EXPECT_NEAR(p.x, 100000 + slots[slot][0], 0.5f) << slot;
        EXPECT_NEAR(p.y, 100000 + slots[slot][1], 0.5f) << slot;
    }
    // At 200 m from the line-up point the aircraft stays where it is.
    CEntity* far = s.fly(100, at(100200, 100000, 0), Vec3(), 20);
    EXPECT_NEAR(far->motion()->getPosition(s.now() + 1e-3).x, 100200, 0.5f);
    // Another motion is not moved.
    s.aircraft.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 30)));
    MMotion& other = *s.aircraft.back()->motion();
    other.setPose(at(5, 6, 7));
    // Without a flight model the call just reports the current motion type and leaves the pose
    // alone.
    EXPECT_EQ(other.relocateFlightModel(s.now(), at(100000, 100000, 0), Vec3()), other.currentMotionType());
    EXPECT_NEAR(other.getPosition(s.now() + 1e-3).x, 5.0f, 1e-6f);
}

TEST(FlightModelSlaveMode, TheThrottleLeverSurvivesSlaveMode) {
    FlightSession s;
    CEntity* e = s.fly(100, at(100000, 100000, 3000), Vec3(0, 200, 0));
    MMotion& m = *e->motion();
    MotionInput throttle = MotionInput::throttle(0.3f);
    m.handleMotionInput(throttle);
    // The lever reaches the actuator at the next control step.
    m.aircraftControls()->updateControlSurfaces(s.now() + 0.05);
    // Asserted, because the rest proves nothing unless the lever has really reached 0.3.
    ASSERT_NEAR(m.getParameter(10, s.now()), 0.3f, 1e-6f);
    m.setSlaveMode(true);
    // Slave mode works on a separate kinematic state, which has to take over the lever. Leaving
    // the mode drops that state, and the lever must still read 0.3 after the next control step.
    EXPECT_NEAR(m.kinematicState()->throttle, 0.3f, 1e-6f);
    m.setSlaveMode(false);
    m.aircraftControls()->updateControlSurfaces(s.now() + 0.1);
    EXPECT_NEAR(m.getParameter(10, s.now()), 0.3f, 1e-6f);
    EXPECT_EQ(m.kinematicState(), nullptr);
}

// A minute of trimmed level flight through the run loop, twice: the same flight both times.
std::vector<float> levelMinute() {
    FlightSession s;
    auto post = [&](int id, intptr_t w0 = 0, intptr_t w1 = 0) {
        GameEventPayload p;
        p.word0 = w0;
        p.word1 = w1;
        return s.handler->postGameEvent(id, &p);
    };
    post(120, 1);
    post(126, 0, 1);
    post(129);
    CEntity* e = s.fly(100, at(150000, 150000, 3000, 0.7f), Vec3(0, 200, 0));
    AircraftFlightModel& fm = modelOf(e);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(fmtest::trimLevelFlight(fm, s.now()));
    const double start = s.now();
    float lowest = 3000, highest = 3000;
    while (s.now() - start < 60.0) {
        // Virtual time moves in fixed 16 ms steps, about 3750 passes for the minute, so the result
        // does not depend on how fast the machine runs.
        plat::time::advanceVirtualMs(16);
        s.handler->simulationPass();
        const float h = e->motion()->getPosition(s.now()).z;
        lowest = std::fmin(lowest, h);
        highest = std::fmax(highest, h);
    }
    EXPECT_GT(lowest, 2950.0f);
    EXPECT_LT(highest, 3050.0f);
    // Flown by the frame cycle, a minute along its heading.
    const Vec3 p = e->motion()->getPosition(s.now() + 1e-3);
    // 200 m/s for 60 s is 12000 m, with 5 percent allowed either way.
    EXPECT_NEAR(std::hypot(p.x - 150000.0f, p.y - 150000.0f), 12000.0f, 600.0f);
    // Copied out, because the model and its state are destroyed with the session on return.
    return std::vector<float>(fm.state().x, fm.state().x + S::kStateSize);
}

TEST(FlightMotionScenario, AMinuteOfLevelFlightThroughTheRunLoopRepeatsExactly) {
    const std::vector<float> first = levelMinute();
    const std::vector<float> second = levelMinute();
    ASSERT_EQ(first.size(), second.size());
    // Compares bits, without a tolerance. Each run builds and tears down its own session, so state
    // leaking from the first run into the second would show up here.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

// An F16 with two wing tanks and four bombs, started in the air: the flight model takes the
// fuel and the tanks as its weight, trims, and holds its height, heading and speed for a minute.
TEST(FlightMotionScenario, AJetWithTanksAndBombsTrimsAndFliesStraightAtItsSpeed) {
    FlightSession s;
    for (const auto& [id, w0, w1] : {std::tuple<int, int, int>{120, 1, 0}, {126, 0, 1}, {129, 0, 0}}) {
        GameEventPayload p;
        p.word0 = w0;
        p.word1 = w1;
        s.handler->postGameEvent(id, &p);
    }
    s.aircraft.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 1)));
    CEntity* e = s.aircraft.back().get();
    MCockpit& c = *e->cockpit();
    // Fuel and stores are loaded before the switch to the flight model, which takes its weight
    // from them when it starts.
    c.engine().setFuel(7000.0f);
    auto store = [](int32_t subtype, int quantity, float weight, float drag, const char* name) {
        StationRecord r;
        r.objectType = 22;
        r.subType = subtype;
        r.quantity = quantity;
        r.weight = weight;
        r.drag = drag;
        r.weaponName = name;
        return r;
    };
    c.loadStation(store(670, 1, 2000.0f, 8.0f, "Tank"), 3);
    c.loadStation(store(670, 1, 2000.0f, 8.0f, "Tank"), 5);
    c.loadStation(store(500, 2, 500.0f, 3.0f, "MK82"), 1);
    c.loadStation(store(500, 2, 500.0f, 3.0f, "MK82"), 9);
    e->motion()->createMotion(30)->aircraftInterface()->setMotionParams(100);
    e->motion()->switchMotionAt(s.now(), at(150000, 150000, 3000, 0.0f), Vec3(0, 200, 0));
    AircraftFlightModel& fm = modelOf(e);
    // 7000 of fuel plus two tanks of 2000 each. The bombs are not part of this figure, and the
    // base weight below leaves the tanks out too.
    EXPECT_NEAR(fm.state().x[S::kWeight], 7000.0f + 4000.0f, 1.0f);
    EXPECT_NEAR(fm.baseWeight(), 7000.0f, 1.0f);
    ASSERT_TRUE(fmtest::trimLevelFlight(fm, s.now()));
    const double start = s.now();
    // The extremes start at the nominal height and speed, so they can only widen during the
    // flight.
    float lowest = 3000, highest = 3000, slowest = 200, fastest = 200;
    while (s.now() - start < 60.0) {
        plat::time::advanceVirtualMs(16);
        s.handler->simulationPass();
        const float h = e->motion()->getPosition(s.now()).z;
        lowest = std::fmin(lowest, h);
        highest = std::fmax(highest, h);
        const Vec3 v = e->motion()->getVelocity(s.now());
        slowest = std::fmin(slowest, v.length());
        fastest = std::fmax(fastest, v.length());
    }
    EXPECT_GT(lowest, 2950.0f);
    EXPECT_LT(highest, 3050.0f);
    EXPECT_GT(slowest, 195.0f);
    EXPECT_LT(fastest, 205.0f);
    const Vec3 p = e->motion()->getPosition(s.now() + 1e-3);
    // 300 m sideways over 12000 m forward allows a heading error of about 1.4 degrees.
    EXPECT_NEAR(p.x, 150000.0f, 300.0f);  // due north
    EXPECT_NEAR(p.y - 150000.0f, 12000.0f, 600.0f);
}

}  // namespace
