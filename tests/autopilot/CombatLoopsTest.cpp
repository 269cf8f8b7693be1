// The gun pursuit, the collision course, the engagements and the defensive loops, flown by
// the sample F16 against a second aircraft over flat terrain on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>

#include "autopilot/Break90DegreesCL.h"
#include "autopilot/DiveBombCL.h"
#include "autopilot/LevelBombCL.h"
#include "autopilot/PopupRelease.h"
#include "autopilot/StrafeCL.h"
#include "platform/ini.h"
#include "autopilot/Dogchase.h"
#include "autopilot/EngageManeuverCL.h"
#include "autopilot/Fly2ImpactPt.h"
#include "autopilot/Himmelman.h"
#include "autopilot/HorizontalCL.h"
#include "autopilot/RunAwayCL.h"
#include "autopilot/ShandelCL.h"
#include "autopilot/SplitSCL.h"
#include "autopilot/TailClearCL.h"
#include "tests/autopilot/AutopilotTestSupport.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

constexpr float kDeg = 0.017453292f;
// Headings are radians clockwise from north, with +x east and +y north, so a velocity is speed *
// (sin h, cos h).
constexpr float kNorth = 0.0f, kEast = 1.5707964f, kSouth = 3.1415927f;

// The stick a loop sent, from the flight model's shaped value g (0.8 g^2 + 0.2).
float sent(float shapedValue) {
    // Inverts the shaping by bisection. The curve rises strictly from -1 to 1 over this interval,
    // so there is one root: a shaped value of 0.2 gives 0.5, as 0.5 * (0.8 * 0.25 + 0.2) = 0.2.
    // Sixty halvings go well past float precision.
    float lo = -1.0f, hi = 1.0f;
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        (mid * (0.8f * mid * mid + 0.2f) < shapedValue ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

TEST(Pursuit, AimsAtTheTargetInside1000MetresAndBehindItsNoseBeyond) {
    const Pose northbound(Vec3(0, 0, 0), EulerAngles(Angle(0), Angle(0), Angle(kNorth)));
    // At 999 m the aim is the target itself. From exactly 1000 m on it lies 500 m back along the
    // target's heading, so the boundary value belongs to the far branch: 5000 - 500 = 4500.
    struct Case { float range; Vec3 aim; } cases[] = {
        {999.0f, Vec3(0, 999, 3000)},
        {1000.0f, Vec3(0, 500, 3000)},
        {5000.0f, Vec3(0, 4500, 3000)},
    };
    for (const Case& c : cases) {
        Pose t = northbound;
        t.position = Vec3(0, c.range, 3000);
        const Vec3 a = Dogchase::aimPoint(Vec3(0, 0, 3000), t);
        EXPECT_NEAR(a.x, c.aim.x, 0.01f) << c.range;
        EXPECT_NEAR(a.y, c.aim.y, 0.01f) << c.range;
        EXPECT_NEAR(a.z, c.aim.z, 0.01f) << c.range;
    }
}

TEST(Pursuit, WantedSpeed) {
    // The own speed is 250 m/s in each row, so the differences come from the geometry and the
    // target's speed. Head-on, 50 m/s more of target speed raises the wanted speed by 25 m/s. Zero
    // is a legal result when flying away from the target.
    struct Case { const char* what; Vec3 sight, own, target; float wanted; } cases[] = {
        {"head-on at 150", Vec3(0, 3000, 0), Vec3(0, 250, 0), Vec3(0, -150, 0), 175.0f},
        {"head-on at 200", Vec3(0, 3000, 0), Vec3(0, 250, 0), Vec3(0, -200, 0), 200.0f},
        {"running away, same way", Vec3(0, 2000, 0), Vec3(0, 250, 0), Vec3(0, 200, 0), 300.0f},
        {"running away, flown away from", Vec3(0, 10000, 0), Vec3(0, -250, 0), Vec3(0, 200, 0), 0.0f},
        {"standing target", Vec3(0, 2000, 0), Vec3(0, 250, 0), Vec3(), 25.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Dogchase::wantedSpeed(c.sight, c.own, c.target), c.wanted, 0.01f) << c.what;
}

TEST(Intercept, BankIsClampedTo80Degrees) {
    // Five degrees of error asks for 40 degrees of bank, a gain of eight, so 45 degrees would ask
    // for 360 and meets the limit. The sign of the error is kept.
    EXPECT_NEAR(Fly2ImpactPt::wantedBank(45.0f * kDeg, 0.0f), 80.0f * kDeg, 0.01f);
    EXPECT_NEAR(Fly2ImpactPt::wantedBank(-45.0f * kDeg, 0.0f), -80.0f * kDeg, 0.01f);
    EXPECT_NEAR(Fly2ImpactPt::wantedBank(5.0f * kDeg, 0.0f), 40.0f * kDeg, 0.01f);
    EXPECT_NEAR(Fly2ImpactPt::wantedBank(0.0f, 0.1f), -0.1f, 1e-4f) << "the turn rate damps";
    // A NaN error must come out as wings level; it would otherwise reach the stick.
    EXPECT_EQ(Fly2ImpactPt::wantedBank(std::nanf(""), 0.0f), 0.0f);
}

TEST(NoseAngle, ToAHorizontalDirection) {
    // The angles are given as pitch, roll, heading. Only the horizontal direction to the point
    // counts: the first point is 8000 m higher, yet the angle is just the 45 degrees of climb.
    // With no horizontal direction at all the result is 90 degrees.
    const Pose climbing(Vec3(0, 0, 1000), EulerAngles(Angle(45.0f * kDeg), Angle(0), Angle(kNorth)));
    EXPECT_NEAR(ControlLoop::noseAngleToPoint(climbing, Vec3(0, 5000, 9000)), 45.0f * kDeg, 1e-3f);
    EXPECT_NEAR(ControlLoop::noseAngleToPoint(climbing, Vec3(0, -5000, 0)), 135.0f * kDeg, 1e-3f);
    EXPECT_NEAR(ControlLoop::noseAngleToPoint(climbing, Vec3(0, 0, 0)), 90.0f * kDeg, 1e-3f) << "straight below";
}

TEST(ApproachAimPoint, HalfwayOnTheTrackAndFiniteWhenDegenerate) {
    // Behind the set-up point on the target's track, as fast as the target: halfway along.
    const Vec3 a = approachAimPoint(Vec3(0, -20000, 0), Vec3(0, 200, 0), Vec3(), Vec3(0, 200, 0), 10000.0f);
    EXPECT_NEAR(a.x, 0.0f, 0.01f);
    EXPECT_NEAR(a.y, -10000.0f, 0.01f);
    // Each row takes away something the geometry would divide by or normalise: the own speed, the
    // distance to the set-up point, or the target's track. Only finiteness is required, not a
    // particular point.
    struct Case { Vec3 p, v, s, vt; } degenerate[] = {
        {Vec3(0, -20000, 0), Vec3(), Vec3(), Vec3(0, 200, 0)},      // own speed 0
        {Vec3(), Vec3(0, 200, 0), Vec3(), Vec3(0, 200, 0)},        // on the set-up point
        {Vec3(500, 0, 0), Vec3(0, 200, 0), Vec3(), Vec3()},        // a standing target
    };
    for (const Case& c : degenerate) {
        const Vec3 q = approachAimPoint(c.p, c.v, c.s, c.vt, 10000.0f);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    }
}

// Two sample F16s: the own one trimmed level, the other flying at its pose and velocity.
class Combat : public ::testing::Test {
protected:
    void SetUp() override { reown(3000.0f, kNorth); }
    // The own aircraft anew at a height and heading, trimmed level.
    void reown(float height, float heading) {
        // The former aircraft stays in the session; only the pointer moves on. Numbering from the
        // list size keeps the ids distinct: the first is 100, and one made after a single target
        // is 102. Targets use low numbers and 50, so they do not clash.
        own = fly(Vec3(150000, 150000, height), heading, 200.0f, 100 + int(s.aircraft.size()), true);
    }
    CEntity* fly(const Vec3& at, float heading, float speed, int sequence, bool trim = false) {
        CEntity* e = s.fly(100, at, heading, speed, sequence);
        if (trim) {
            // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function
            // that returns a value.
            EXPECT_TRUE(fmtest::trimLevelFlight(aptest::modelOf(e), s.now()));
        }
        return e;
    }
    // The tests move the clock only through Session::run, so repeated step calls at s.now() see
    // the same geometry and differ only by the loop's own state.
    Vec3 where(CEntity* e) { return e->motion()->getPosition(s.now()); }
    AircraftFlightModel& fm() { return aptest::modelOf(own); }
    MMotion* m() { return own->motion(); }

    aptest::Session s;
    // Owned by s.aircraft. A test that calls pop_back removes the target it created last, never
    // this aircraft.
    CEntity* own = nullptr;
};

TEST_F(Combat, InterceptCourse) {
    // The lead follows from equal sideways speeds: sin(lead) = 100 / 200 gives 30 degrees. At 300
    // against 200 no heading meets the target, so NAN marks a row whose exact heading is not
    // fixed, and a higher speed is wanted. The last row has no horizontal bearing, and the heading
    // must still be finite.
    struct Case {
        const char* what;
        Vec3 offset;
        float targetHeading, targetSpeed, ownSpeed;
        float heading, wanted;
    } cases[] = {
        {"leads a crossing target", Vec3(0, 10000, 0), kEast, 100.0f, 200.0f, 30.0f * kDeg, 200.0f},
        {"straight at one flying away", Vec3(0, 10000, 0), kNorth, 100.0f, 200.0f, 0.0f, 200.0f},
        {"no intercept across faster", Vec3(0, 10000, 0), kEast, 300.0f, 200.0f, NAN, 400.0f},
        {"right above it", Vec3(0, 0, 1000), kEast, 300.0f, 200.0f, kNorth, 200.0f},
    };
    int sequence = 2;
    for (const Case& c : cases) {
        CEntity* t = fly(where(own) + c.offset, c.targetHeading, c.targetSpeed, sequence++);
        Fly2ImpactPt loop;
        loop.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        // The start values are finite but match no expectation, so an output that interceptCourse
        // leaves unwritten fails the comparisons below.
        float h = -9.0f, w = -9.0f, d = -9.0f;
        loop.interceptCourse(s.now(), where(own), t->motion(), c.ownSpeed, h, w, d);
        ASSERT_TRUE(std::isfinite(h) && std::isfinite(w) && std::isfinite(d)) << c.what;
        EXPECT_NEAR(w, c.wanted, 0.5f) << c.what;
        // The distance is horizontal: 1000 m of pure height difference counts as 0.
        EXPECT_NEAR(d, std::hypot(c.offset.x, c.offset.y), 1.0f) << c.what;
        if (std::isnan(c.heading)) {
            EXPECT_GT(h, 0.0f) << c.what << ": ahead of the target, east of north";
        } else {
            EXPECT_NEAR(h, c.heading, 0.01f) << c.what;
        }
    }
}

TEST_F(Combat, InterceptThrottlesToTheCourseSpeedFarAndRunsFullCloser) {
    // Only the range differs between the rows, so the switch from course speed to full throttle
    // lies somewhere between 20 and 30 km. A fresh loop per row keeps no state from the row
    // before.
    struct Case { float range; bool full; } cases[] = {{30000.0f, false}, {20000.0f, true}};
    int sequence = 2;
    for (const Case& c : cases) {
        CEntity* t = fly(where(own) + Vec3(0, c.range, 0), kEast, 150.0f, sequence++);
        Fly2ImpactPt loop;
        loop.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        loop.step(s.now());
        if (c.full) {
            EXPECT_EQ(fm().throttle, 1.0f) << c.range;
        } else {
            EXPECT_LT(fm().throttle, 0.9f) << c.range;
        }
    }
}

TEST_F(Combat, AnEnemyOfThePlayerSteersSofterAtTheLowestLevel) {
    CEntity* player = fly(where(own) + Vec3(3000, 3000, 200), kEast, 200.0f, 2);
    // The softening depends on who the player is, and this id is global, so it is reset at the end
    // for the tests that follow.
    playerEntityId = player->descriptor()->id;
    player->descriptor()->side = 1;
    GameplayOptions::instance().setEnemyLevel(0);
    Dogchase chase;
    chase.initWithTarget(s.now(), m(), player, nullptr, nullptr);
    // On the same side first: this step gives the unsoftened stick that the later steps are
    // compared with.
    own->descriptor()->side = 1;
    chase.step(s.now());
    // The factor applies to the stick before shaping, so the shaped values can't be compared
    // directly. A stick of 0.5 is shaped to 0.2 and one of 0.375 to about 0.117, a ratio of 0.59
    // instead of 0.75.
    const float roll = sent(fm().rollStick), pitch = sent(fm().pitchStick);
    // With no roll demand the comparisons of 0.75 * roll would pass without proving anything.
    ASSERT_NE(roll, 0.0f);
    own->descriptor()->side = 2;
    chase.step(s.now());
    EXPECT_NEAR(sent(fm().rollStick), 0.75f * roll, 1e-4f);
    EXPECT_NEAR(sent(fm().pitchStick), 0.75f * pitch, 1e-4f);
    GameplayOptions::instance().setEnemyLevel(2);
    chase.step(s.now());
    EXPECT_NEAR(sent(fm().rollStick), roll, 1e-4f);
    playerEntityId = EntityId();
}

TEST_F(Combat, PursuitOfAGoneTargetLeavesTheControls) {
    CEntity* t = fly(where(own) + Vec3(0, 3000, 0), kEast, 200.0f, 2);
    Dogchase chase;
    chase.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    // A marker no steering would produce by chance: finding it unchanged shows that the step did
    // not write the roll stick.
    fm().rollStick = 0.123f;
    // Destroys the target while the chase is still bound to it.
    s.aircraft.pop_back();
    chase.step(s.now());
    EXPECT_EQ(fm().rollStick, 0.123f);
}

TEST_F(Combat, EngagementSetUpHeights) {
    SplitSCL split;
    // The set-up is 3048 m above the target but not below 3657.6 m: a target at 500 would give
    // 3548, so the minimum holds, while one at 2000 gives 5048.
    EXPECT_NEAR(split.setupHeight(Vec3(0, 0, 3000), Vec3(0, 0, 500)), 3657.6f, 0.01f);
    EXPECT_NEAR(split.setupHeight(Vec3(0, 0, 3000), Vec3(0, 0, 2000)), 5048.0f, 0.01f);
    ShandelCL shandel;
    // The offset of 1828.8 m goes to the side of the target the own aircraft is already on, above
    // or below. Over a target at 1000 it would give 2828.8, less than the floor of 3048.
    EXPECT_NEAR(shandel.setupHeight(Vec3(0, 0, 2000), Vec3(0, 0, 3000)), 3000.0f - 1828.8f, 0.01f) << "below it";
    EXPECT_NEAR(shandel.setupHeight(Vec3(0, 0, 4000), Vec3(0, 0, 3000)), 3000.0f + 1828.8f, 0.01f) << "above it";
    EXPECT_NEAR(shandel.setupHeight(Vec3(0, 0, 2000), Vec3(0, 0, 1000)), 3048.0f, 0.01f) << "the floor over terrain";
    // Raised only here, since the heights checked before assume terrain at zero. Below the target
    // the set-up would be at 1171.2 m, a mere 171.2 m over this ground.
    s.terrain.height = 1000.0f;
    EXPECT_NEAR(shandel.setupHeight(Vec3(0, 0, 2000), Vec3(0, 0, 3000)), 4828.8f, 0.01f)
        << "only 2000 m over the terrain: above it";
    HorizontalCL level;
    EXPECT_EQ(level.setupHeight(Vec3(0, 0, 2000), Vec3(0, 0, 1234)), 1234.0f);
    // Abeam the track on the own side; +x as the track of a target that does not move.
    Vec3 p = level.setupPoint(Vec3(0, 10000, 0), Vec3(0, 0, 1000), Vec3(200, 0, 0));
    // The track runs along x, so abeam is along y, and the sign follows the side the own aircraft
    // is on. The second call has a zero velocity and must still pick a side.
    EXPECT_NEAR(p.y, 5191.2f, 0.01f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    p = level.setupPoint(Vec3(0, -10000, 0), Vec3(0, 0, 1000), Vec3());
    EXPECT_NEAR(p.y, -5191.2f, 0.01f);
    // The split S sets up straight over the target, so x is the target's own 7.
    EXPECT_EQ(split.setupPoint(Vec3(0, -10000, 0), Vec3(7, 8, 500), Vec3(1, 0, 0)).x, 7.0f);
}

TEST_F(Combat, SplitSPursuesOnlyStrictlyInsideItsRange) {
    // The pair brackets the limit to a metre: 5562 m still flies the approach, mode 35, and 5561 m
    // already pursues, mode 34. The mode stays 0 until the first step.
    struct Case { float range; int mode; } cases[] = {{5562.0f, 35}, {5561.0f, 34}};
    int sequence = 2;
    for (const Case& c : cases) {
        const Vec3 o = where(own);
        CEntity* t = fly(Vec3(o.x, o.y + c.range, o.z), kNorth, 200.0f, sequence++);
        SplitSCL split;
        split.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        EXPECT_EQ(split.mode, 0);
        split.step(s.now());
        EXPECT_EQ(split.mode, c.mode) << c.range;
        if (c.mode == 35) {
            EXPECT_EQ(split.approach.targetSpeed, 231.75f);
            EXPECT_GT(split.approach.targetPose().position.z, 3000.0f) << "climbs to set up above";
        }
    }
}

TEST_F(Combat, HimmelmanClimbsThenInterceptsThenPursues) {
    // Set before initWithTarget, which computes the climb height from the terrain. The limited
    // result is the height the own aircraft already has, so the first step can finish the climb.
    s.terrain.height = 2800.0f;
    CEntity* t = fly(where(own) + Vec3(0, 3000, 0), kNorth, 200.0f, 2);
    Himmelman h;
    h.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    EXPECT_EQ(h.climbPhase.targetPose().position.z, 3000.0f) << "2800 + 333 limited to 3000";
    h.start(s.now());
    EXPECT_EQ(h.currentPhase(), &h.climbPhase);
    // Each step makes at most one phase change here, so passing through both transitions takes two
    // steps even though nothing moves in between.
    h.step(s.now());  // within 250 m of 3000: the climb is done
    EXPECT_EQ(h.currentPhase(), &h.interceptPhase);
    h.step(s.now());  // 3000 m away: close enough
    EXPECT_EQ(h.currentPhase(), &h.pursuitPhase);
    // The loop is a local, so its ring is cancelled before it goes out of scope.
    h.cancelRing();
}

TEST_F(Combat, HimmelmanRetargetsTheClimbOverRisingTerrain) {
    CEntity* t = fly(where(own) + Vec3(0, 30000, 0), kNorth, 200.0f, 2);
    Himmelman h;
    h.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    h.start(s.now());
    // Raised after the start, so the new climb height can only come from the step. It is (1000 +
    // 1000 + 333) / 2 = 1166.5, where the mean plus 333 would be 1333. The aircraft at 3000 m is
    // not near it, so the climb phase stays.
    s.terrain.height = 1000.0f;
    h.step(s.now());
    // Half of (the terrain ahead + the terrain below + 333), not the mean plus 333.
    EXPECT_NEAR(h.climbPhase.targetPose().position.z, 1166.5f, 0.01f);
    EXPECT_EQ(h.currentPhase(), &h.climbPhase);
    h.cancelRing();
}

TEST_F(Combat, BreakPointLiesAbeamTheThreatsTrack) {
    reown(3000.0f, kEast);
    CEntity* t = fly(where(own) + Vec3(-3000, -3000, 0), kNorth, 200.0f, 2);
    Break90DegreesCL b;
    b.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    const Vec3 o = where(own);
    EXPECT_NEAR(b.breakPoint.x, o.x - 185400.0f, 1.0f);
    EXPECT_NEAR(b.breakPoint.y, o.y, 1.0f);
    EXPECT_NEAR(b.farAhead.x, o.x + 1854000.0f, 20.0f);
    EXPECT_EQ(b.breakState, 15);
}

TEST_F(Combat, BreakClimbsOnlyWhileLow) {
    CEntity* t = fly(where(own) + Vec3(0, -3000, 0), kNorth, 200.0f, 2);
    // Both heights pass from state 17 to 18 on the first step. On the second, the aircraft at 3000
    // m goes on to 20, while the one at 800 m stays in 18 to keep climbing.
    struct Case { float height; int after[2]; } cases[] = {{3000.0f, {18, 20}}, {800.0f, {18, 18}}};
    for (const Case& c : cases) {
        reown(c.height, kNorth);
        Break90DegreesCL b;
        b.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        aptest::setAttitude(fm(), 0.0f, 50.0f * kDeg, kNorth);
        // Forced after initWithTarget, which sets the state itself and would overwrite it.
        b.breakState = 17;
        b.step(s.now());
        EXPECT_EQ(b.breakState, c.after[0]) << c.height;
        b.step(s.now());
        EXPECT_EQ(b.breakState, c.after[1]) << c.height;
    }
}

TEST_F(Combat, TailClearPursuesAheadAndEvadesBehindAboveItsFloor) {
    const Vec3 o = where(own);
    // One metre either way is enough: the sign of the target's position along the nose decides
    // between pursuit, 34, and evasion, 47.
    struct Case { float dy; int mode; } cases[] = {{1.0f, 34}, {-1.0f, 47}};
    int sequence = 2;
    for (const Case& c : cases) {
        CEntity* t = fly(o + Vec3(0, c.dy, 0), kNorth, 200.0f, sequence++);
        TailClearCL tc;
        tc.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        EXPECT_NEAR(tc.heightFloor, 3000.0f, 1.0f) << "the own height when above terrain + 1219.2";
        tc.step(s.now());
        EXPECT_EQ(tc.mode, c.mode) << c.dy;
        s.aircraft.pop_back();
    }
}

TEST_F(Combat, TailClearFloorCountsTheTerrainTwice) {
    s.terrain.height = 1000.0f;
    // The own height must lie under 1000 + 1219.2, or the floor would be the own height, as in the
    // test above.
    reown(1500.0f, kNorth);
    CEntity* t = fly(where(own) + Vec3(0, -2000, 0), kNorth, 200.0f, 2);
    TailClearCL tc;
    tc.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    EXPECT_NEAR(tc.heightFloor, 2219.2f, 0.01f);
    tc.step(s.now());
    EXPECT_EQ(tc.mode, 47);
    // The evasion adds the terrain to a floor that already contains it: 2219.2 + 1000 = 3219.2.
    EXPECT_GE(tc.evasion.targetPose().position.z, 3219.2f - 0.01f);
    EXPECT_EQ(tc.evasion.targetSpeed, 309.0f) << "far below the floor: fast";
}

TEST_F(Combat, RunAwayChoosesItsWayAndEndsOutOfRange) {
    struct Case { const char* what; float dy, heading; bool away; } cases[] = {
        {"20 km behind", -20000.0f, kNorth, true},
        {"10 km ahead, head-on", 10000.0f, kSouth, false},
        {"10 km ahead, same way", 10000.0f, kNorth, true},
    };
    int sequence = 2;
    for (const Case& c : cases) {
        const Vec3 o = where(own);
        CEntity* t = fly(o + Vec3(0, c.dy, 0), c.heading, 200.0f, sequence++);
        RunAwayCL r;
        r.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        const Vec3 q = r.fleePhase.targetPose().position;
        // A negative product means the flee point and the target lie on opposite sides of the own
        // aircraft. For the target at -20000 the point is to the north. Head-on the way leads on
        // past the target, so the product is positive.
        const bool away = (q.y - o.y) * c.dy < 0.0f;
        EXPECT_EQ(away, c.away) << c.what;
        // The flight goes 914.4 m above the own 3000 m.
        EXPECT_NEAR(q.z, 3914.4f, 1.0f) << c.what;
        EXPECT_EQ(r.fleePhase.targetSpeed, 308.8333f);
        s.aircraft.pop_back();
    }
    // Already out of range when it starts, so the first step ends the run. The exact zeros show
    // the stick was centred, not merely left with a small demand.
    CEntity* far = fly(where(own) + Vec3(0, 30000, 0), kNorth, 200.0f, 9);
    RunAwayCL r;
    r.initWithTarget(s.now(), m(), far, nullptr, nullptr);
    r.start(s.now());
    r.step(s.now());
    EXPECT_EQ(fm().rollStick, 0.0f) << "finished: the stick centred";
    EXPECT_EQ(fm().pitchStick, 0.0f);
    r.cancelRing();
}

TEST_F(Combat, TheChaseClosesBehindAStraightTargetAndHoldsItsNoseOn) {
    CEntity* t = fly(where(own) + Vec3(500, 3000, 0), kNorth, 200.0f, 2, true);
    // The target holds level flight by its own autopilot. Both loops are now driven by the frame
    // loop, not by direct step calls as in the tests above.
    t->motion()->flightCommand(16, nullptr, nullptr);
    own->motion()->flightCommand(21, t, nullptr);
    ASSERT_EQ(aptest::autopilotOf(own).activeLoop(), &aptest::autopilotOf(own).dogChaseLoop);
    // firstClose stays negative until the range first drops below 1000 m; the chase starts at
    // about 3041 m.
    double noseOn = 0.0, firstClose = -1.0;
    const double start = s.now();
    s.run(60.0, [&] {
        // Adds one 16 ms frame, so the 10 s required below are about 625 frames, not necessarily
        // in a row.
        if (aptest::autopilotOf(own).noseOnTarget()) noseOn += 0.016;
        const Vec3 d = where(t) - where(own);
        if (firstClose < 0.0 && d.length() < 1000.0f) firstClose = s.now() - start;
        ASSERT_GT(where(own).z, 500.0f);
    });
    EXPECT_GE(firstClose, 0.0) << "never within 1000 m";
    const Vec3 d = where(t) - where(own);
    EXPECT_LT(d.length(), 1000.0f);
    // The line to the target points along the own velocity, so the target is ahead.
    EXPECT_GT(d.dot(own->motion()->getVelocity(s.now())), 0.0f) << "behind the target";
    EXPECT_GE(noseOn, 10.0) << "first within 1000 m at " << firstClose << " s, run " << s.now() - start;
}

// --- Attacks -------------------------------------------------------------------------------------

TEST_F(Combat, DiveBombPositionsOnlyFromOutsideItsBand) {
    struct Case { float range; bool positions; } cases[] = {{7000.0f, false}, {20000.0f, true}};
    int sequence = 2;
    for (const Case& c : cases) {
        const Vec3 o = where(own);
        CEntity* t = fly(Vec3(o.x, o.y + c.range, 600.0f), kNorth, 0.0f, sequence++);
        DiveBombCL dive;
        dive.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        const Vec3 tp = where(t);
        // Starting inside the band drops the positioning phase: the dive becomes phase 0 and the
        // last index falls from 2 to 1. Code that indexes phases must not assume a fixed first
        // one.
        ASSERT_EQ(dive.lastPhase(), c.positions ? 2 : 1) << c.range;
        ControlLoop* first = dive.phase(0);
        EXPECT_EQ(first, c.positions ? static_cast<ControlLoop*>(&dive.positionPhase) : &dive.divePhase);
        const Vec3 r = dive.positionPhase.targetPose().position;
        // The roll-in point is as far short of the target as it is above it, a 45 degree dive
        // line, and the dive's own point, 400 m short and 400 m up, lies on the same line.
        EXPECT_NEAR(r.y, tp.y - 4572.0f, 1.0f);
        EXPECT_NEAR(r.z, tp.z + 4572.0f, 1.0f);
        const Vec3 v = dive.divePhase.targetPose().position;
        EXPECT_NEAR(v.y, tp.y - 400.0f, 1.0f);
        EXPECT_NEAR(v.z, tp.z + 400.0f, 1.0f);
        EXPECT_NEAR(dive.egressPhase.targetPose().position.y, tp.y + 5486.4f, 1.0f);
    }
}

TEST_F(Combat, LevelBombReleasesOnceTheImpactIsWithinTwiceItsHeight) {
    // 1000 m above the target at 200 m/s a bomb falls about 2856 m ahead.
    struct Case { float ahead; int mode; } cases[] = {{5000.0f, 0}, {3000.0f, 11}};
    int sequence = 2;
    for (const Case& c : cases) {
        const Vec3 o = where(own);
        // The prediction falls onto the terrain: the target stands on it.
        s.terrain.height = o.z - 1000.0f;
        CEntity* t = fly(Vec3(o.x, o.y + c.ahead, o.z - 1000.0f), kNorth, 0.0f, sequence++);
        LevelBombCL bomb;
        bomb.initWithTarget(s.now(), m(), t, nullptr, nullptr);
        bomb.step(s.now());
        EXPECT_EQ(bomb.mode, c.mode) << c.ahead;
        EXPECT_NEAR(bomb.bombRun.targetPose().position.z, o.z, 1.0f) << "never below the own height";
    }
}

TEST(NoseOnPoint, WithinAbout15Degrees) {
    NoseOnPointCondition nose;
    const Pose own{Vec3(), EulerAngles()};
    // The rows at 14 and 16 degrees bracket the limit; the one at 180 makes sure a point straight
    // behind does not count as on the nose.
    struct Case { float deg; bool on; } cases[] = {{0.0f, true}, {14.0f, true}, {16.0f, false}, {180.0f, false}};
    for (const Case& c : cases) {
        const Pose p(Vec3(1000 * std::sin(c.deg * kDeg), 1000 * std::cos(c.deg * kDeg), 0), EulerAngles());
        EXPECT_EQ(nose.test(0.0, own, nullptr, p), c.on) << c.deg;
    }
}

TEST_F(Combat, PopupPullsUpShortAndRightOfThePoint) {
    const Vec3 p = PopupRelease::pullUpPoint(Vec3(), Vec3(0, 20000, 0));
    // For a run-in due north, right is +x. The pull-up lies 20000 - 15365 = 4635 m short of the
    // point and 3708 m to the side.
    EXPECT_NEAR(p.x, 3708.0f, 0.1f);
    EXPECT_NEAR(p.y, 15365.0f, 0.1f);
    s.terrain.height = 600.0f;
    PopupRelease popup;
    const Vec3 o = where(own);
    popup.initWithPose(s.now(), m(), Pose(o + Vec3(0, 20000, -2400), EulerAngles()), nullptr, nullptr);
    EXPECT_EQ(popup.lastPhase(), 6);
    // The run-in is flown 300 m over the terrain: 600 + 300 = 900.
    EXPECT_NEAR(popup.runInPhase.targetPose().position.z, 900.0f, 0.5f);
    EXPECT_EQ(popup.phase(4), &popup.releasePhase);
}

class Strafing : public Combat {
protected:
    void SetUp() override {
        // The base set-up makes the own aircraft. The file is then removed and the cache cleared,
        // so a strafe.ini left on disk or still in memory can't replace the defaults; TearDown
        // does the same for the next test.
        Combat::SetUp();
        std::filesystem::remove("strafe.ini");
        plat::ini::clearCache();
    }
    void TearDown() override {
        std::filesystem::remove("strafe.ini");
        plat::ini::clearCache();
    }
    // A target on the ground dy north of the own aircraft, height below it.
    CEntity* target(float dy, float below) {
        const Vec3 o = where(own);
        return fly(Vec3(o.x, o.y + dy, o.z - below), kNorth, 0.0f, 50);
    }
};

TEST_F(Strafing, DefaultPassGeometry) {
    CEntity* t = target(20000.0f, 1000.0f);
    const Vec3 tp = where(t);
    StrafeCL strafe;
    strafe.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    // The first step only chooses the state by range; the second sets the pass point and moves on
    // to 25.
    strafe.step(s.now());
    EXPECT_EQ(strafe.strafeState, 24);
    strafe.step(s.now());
    EXPECT_EQ(strafe.strafeState, 25);
    // The legs take the horizontal part of the unit line of sight as it is.
    const float f = 20000.0f / std::hypot(20000.0f, 1000.0f);
    // The line of sight also points down, so its horizontal part is f = 0.99875 and the leg 4294.6
    // m. A full 4300 m would miss by more than the tolerance of 1 m.
    EXPECT_NEAR(strafe.passPoint.y, tp.y - 4300.0f * f, 1.0f);
    EXPECT_NEAR(strafe.passPoint.z, tp.z + 1390.0f, 1.0f);
    EXPECT_EQ(strafe.legPhase.targetSpeed, 200.0f);
    EXPECT_EQ(aptest::autopilotOf(own).groundWatchEnabled(), 0);

    // Jumps to the end of the pass without flying it. The exit point lies beyond the target on the
    // same line, 4500 * f = 4494.4 m past it.
    strafe.strafeState = 27;
    strafe.step(s.now());
    EXPECT_EQ(strafe.strafeState, 28);
    EXPECT_NEAR(strafe.passPoint.y, tp.y + 4500.0f * f, 1.0f);
    EXPECT_NEAR(strafe.passPoint.z, tp.z + 3440.0f, 1.0f);
    strafe.cancelRing();
}

TEST_F(Strafing, StartedCloseItTurnsAroundFirst) {
    CEntity* t = target(5000.0f, 0.0f);
    const Vec3 tp = where(t);
    StrafeCL strafe;
    strafe.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    strafe.step(s.now());
    // At 5000 m there is no room for a pass, so it begins with 29 instead of 24 and flies out to
    // 10500 m first.
    EXPECT_EQ(strafe.strafeState, 29);
    strafe.step(s.now());
    EXPECT_EQ(strafe.strafeState, 30);
    const Vec3 w = strafe.passPoint - tp;
    EXPECT_NEAR(std::hypot(w.x, w.y), 10500.0f, 1.0f);
    // Back toward the own side (south), turned 0.78 rad left of it: toward the south-east.
    EXPECT_NEAR(std::atan2(w.x, w.y), 3.1415927f - 0.78f, 1e-3f);
    EXPECT_NEAR(strafe.passPoint.z, tp.z + 1440.0f, 1.0f);
    strafe.cancelRing();
}

TEST_F(Strafing, AShallowPassBelowTheFiringHeightAborts) {
    CEntity* t = target(3000.0f, 600.0f);
    StrafeCL strafe;
    strafe.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    strafe.strafeState = 25;
    // Only 600 m above the target and not descending, the pass is given up: the state goes
    // straight to 27, the one that leads to the exit leg.
    strafe.step(s.now());  // level flight: not descending 0.087 rad
    EXPECT_EQ(strafe.strafeState, 27);
    EXPECT_TRUE(strafe.entryPending);
    EXPECT_EQ(strafe.pitchBias, 0.0f);
}

TEST_F(Strafing, SettingsKeepTheBlanksOfTheirKeys) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the cache is cleared and the settings are read.
    std::ofstream("strafe.ini") << "[Heights]\n_approachHeight=2000\n_strafeStartHeight =700\n"
                                   "[Roll]\n_maxRoll=0\n[Speed]\n_strafeSpeed=fast\n"
                                   "[Distances]\n_strafeDist=99999999999\n";
    plat::ini::clearCache();
    StrafeCL strafe;
    strafe.readSettings();
    EXPECT_EQ(strafe.approachHeight, 1440.0f) << "the key without its blank is another key";
    // This key was written with the blank before its equals sign, so it is found. Text that is not
    // a number reads as 0, and an oversized distance must stay finite.
    EXPECT_EQ(strafe.strafeStartHeight, 700.0f);
    EXPECT_EQ(strafe.maxRoll, 0.0f);
    EXPECT_EQ(strafe.strafeSpeed, 0.0f);
    EXPECT_TRUE(std::isfinite(strafe.strafeDist));
    // No bank at all with a zero limit: the pass flies wings level.
    CEntity* t = target(3000.0f, 1000.0f);
    strafe.initWithTarget(s.now(), m(), t, nullptr, nullptr);
    // Deleted only after initWithTarget, so the zero roll limit still holds if the settings are
    // read again there.
    std::filesystem::remove("strafe.ini");
    strafe.strafeState = 26;
    strafe.entryPending = false;
    // The heading is 0.3 rad off the target, which calls for a bank the zero limit forbids. The
    // stick must stay finite, and the nose 0.2 rad down keeps the pass in state 26.
    aptest::setAttitude(fm(), 0.0f, -0.2f, 0.3f);
    strafe.step(s.now());
    EXPECT_EQ(strafe.strafeState, 26);
    EXPECT_TRUE(std::isfinite(fm().rollStick));
}

}  // namespace
