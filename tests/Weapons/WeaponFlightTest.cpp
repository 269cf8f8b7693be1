// Weapon flight laws on the virtual clock over flat terrain at 100 m: bombs fall onto their
// aim points; homing missiles steer by pursuit or collision course and end on the ground, on
// their chase point or on a near miss; guided bombs push off, loft and snap onto their aim;
// TV missiles fly their programme under the stick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MMotion/BallisticMotion.h"
#include "MMotion/CmChaseMotion.h"
#include "MMotion/CmGuidedMotion.h"
#include "MMotion/TvMissileMotion.h"
#include "camera/CameraManager.h"
#include "camera/TVCamera.h"
#include "kernel/DataStream.h"
#include "WeaponsTestSupport.h"

namespace {

// The terrain lies at 100 m, not 0, so a law that mistook altitude for height above the ground
// would miss the expected values; heights below are therefore written as kGround plus a height.
constexpr float kGround = 100.0f;

// The session base is built before the terrain and destroyed after it, so the terrain exists only
// while a session does. Tests that loop over cases build a new world in each pass, or add targets
// to the one they have.
struct FlightWorld : WeaponsSession {
    FlightWorld() : ground(kGround) {}
    // Runs the clock until the predicate holds or the time is up; true when it held.
    template <class F>
    bool runUntil(double seconds, F done) {
        // The predicate is asked before each frame, so a condition that already holds costs no
        // time. The loop relies on frame() moving now() forward.
        const double end = now() + seconds;
        while (now() < end) {
            if (done()) return true;
            frame(10);
        }
        // Asked once more, because the last frame may have brought the event just as the time ran
        // out.
        return done();
    }
    FlatTerrain ground;
};

// --- Bombs ------------------------------------------------------------------------------------

TEST(BallisticFlight, ABombReleasedAThousandMetresAboveTheAimFallsOntoItAtAnySpeed) {
    // The vertical speed at release is 0 in all three cases, so the fall time must be the same;
    // only the sideways correction differs. Speed 0 covers a bomb that has no horizontal direction
    // of its own.
    for (float speed : {0.0f, 150.0f, 300.0f}) {
        SCOPED_TRACE(speed);
        FlightWorld w;
        const Vec3 aim(400.0f, 2500.0f, kGround);
        BallisticMotion bomb(28, nullptr);
        bomb.setFireRequest(aim, 500, 0);
        const double t0 = w.now();
        // Released flying east, away from the aim: the path turns towards it.
        bomb.startModelMotion(SimTime(t0), Vec3(0, 0, kGround + 1000.0f), EulerAngles(), Vec3(speed, 0, 0));
        // The impact time is known as soon as the motion starts, before the clock has run a single
        // frame.
        const double fall = bomb.current().impactTime.seconds() - t0;
        // A fall of 1000 m from rest takes sqrt(2000 / 9.806), about 14.28 s.
        EXPECT_NEAR(fall, std::sqrt(2000.0 / 9.806), 0.01);
        // The place is computed for a time still ahead, which checks the predicted path alone. The
        // run below then checks that the flight really ends there.
        EXPECT_LT((bomb.location(bomb.current().impactTime).position - aim).length(), 2.0f);
        ASSERT_TRUE(w.runUntil(20.0, [&] { return bomb.current().ended != 0; }));
        EXPECT_LT((bomb.current().endPosition - aim).length(), 2.0f);
        // The end is noticed on a step of the clock, so it may differ from the computed instant by
        // a little over one hundredth of a second.
        EXPECT_NEAR(bomb.current().endTime.seconds() - t0, fall, 0.011);
        EXPECT_FALSE(bomb.inMotion(SimTime(w.now())));
    }
}

// From the end of its flight (the fall met the aim height) a body is reported still, before the
// next check detonates it; every place asked for is kept in the record being written.
TEST(BallisticFlight, PastItsFlightEndItIsStillAndTheLastPlaceIsKept) {
    FlightWorld w;
    BallisticMotion bomb(28, nullptr);
    bomb.setFireRequest(Vec3(0, 1500, kGround), 500, 0);
    const double t0 = w.now();
    bomb.startModelMotion(SimTime(t0), Vec3(0, 0, kGround + 1000.0f), EulerAngles(), Vec3(0, 200, 0));
    // The clock is never run in this test: the motion is only asked about moments before and after
    // its end, so no check can have ended the flight in between.
    const SimTime end = bomb.current().impactTime, before(end.seconds() - 0.1), after(end.seconds() + 0.1);
    // After about 14.2 s of fall the vertical speed alone is near 139 m/s, so the bound holds
    // whatever the correction does to the horizontal part.
    EXPECT_GT(bomb.absVelocity(before), 100.0f);
    EXPECT_TRUE(bomb.inMotion(before));
    EXPECT_EQ(bomb.absVelocity(after), 0.0f);
    EXPECT_FALSE(bomb.inMotion(after));
    const Pose at = bomb.location(before);
    // Asking for a location also writes it into the next() record, so that record has to be read
    // before another location is asked for.
    EXPECT_TRUE(bomb.next().endPosition.equals(at.position));
    EXPECT_FLOAT_EQ(bomb.next().attitude.pitch.value(), at.angles.pitch.value());
    // A shell fired below its aim height has no such end: it flies until the ground.
    BallisticMotion shell(25, nullptr);
    // Climbing at 10 m/s from 300 m, the shell rises only about 5 m and never reaches the aim
    // height of 600 m.
    shell.setFireRequest(Vec3(3000, 0, 600), 660, 0);
    shell.startModelMotion(SimTime(t0), Vec3(0, 0, 300), EulerAngles(), Vec3(100, 0, 10));
    EXPECT_TRUE(shell.inMotion(SimTime(t0 + 2.0)));
    EXPECT_GT(shell.absVelocity(SimTime(t0 + 2.0)), 90.0f);
}

// Counterpart of the falls onto an aim point: the shell starts 300 m under its aim height, so
// there is no moment of meeting that height and no sideways acceleration to compute from it.
TEST(BallisticFlight, BelowTheAimHeightThereIsNoCorrectionAndTheGroundEndsTheFall) {
    FlightWorld w;
    BallisticMotion shell(25, nullptr);
    shell.setFireRequest(Vec3(3000, 0, 600), 660, 0);
    const double t0 = w.now();
    shell.startModelMotion(SimTime(t0), Vec3(0, 0, 300), EulerAngles(), Vec3(100, 0, 10));
    // An impact time equal to the start time means a fall time of zero, which is how a fall that
    // never meets the aim height is stored.
    EXPECT_DOUBLE_EQ(shell.current().impactTime.seconds(), t0);
    EXPECT_FLOAT_EQ(shell.current().acceleration.x, 0.0f);
    EXPECT_FLOAT_EQ(shell.current().acceleration.y, 0.0f);
    ASSERT_TRUE(w.runUntil(20.0, [&] { return shell.current().ended != 0; }));
    const Vec3 end = shell.current().endPosition;
    // The ground is found at a check, not at the exact crossing, hence a band of 1 m on both sides
    // of the terrain height.
    EXPECT_LE(end.z, kGround + 1.0f);
    EXPECT_GE(end.z, kGround - 1.0f);
    // The straight fall: the horizontal speed never changed.
    EXPECT_NEAR(end.x, 100.0f * float(shell.current().endTime.seconds() - t0), 0.5f);
}

TEST(BallisticFlight, AFreezeDelaysTheImpactAndAtTheAimHeightTheStateStaysFinite) {
    FlightWorld w;
    BallisticMotion bomb(28, nullptr);
    bomb.setFireRequest(Vec3(0, 1000, kGround), 500, 0);
    // Fixed times are used instead of the session clock, because the motion is only queried here
    // and no frame is run.
    bomb.startModelMotion(SimTime(100.0), Vec3(0, 0, kGround + 1000.0f), EulerAngles(), Vec3(0, 200, 0));
    const double impact = bomb.current().impactTime.seconds();
    const Vec3 before = bomb.location(SimTime(105.0)).position;
    // Frozen 5 s into the flight and held for 10 s: every later moment of the path shifts by those
    // 10 s, so the place at 115 s must be the one reached at 105 s.
    bomb.freezeMotion(SimTime(105.0));
    bomb.resumeMotion(SimTime(115.0));
    EXPECT_NEAR(bomb.current().impactTime.seconds(), impact + 10.0, 1e-9);
    EXPECT_LT((bomb.location(SimTime(115.0)).position - before).length(), 1e-3f);

    // Released at the aim height without climbing: the fall time is 0, so no correction.
    BallisticMotion level(28, nullptr);
    // The aim is as high as the release point. The correction needs the fall time as a divisor, so
    // a zero has to be caught or the acceleration would become infinite or NaN.
    level.setFireRequest(Vec3(5000, 0, 800), 500, 0);
    level.startModelMotion(SimTime(w.now()), Vec3(0, 0, 800), EulerAngles(), Vec3(200, 0, 0));
    const Vec3 a = level.current().acceleration;
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
    EXPECT_FLOAT_EQ(a.x, 0.0f);
    EXPECT_FLOAT_EQ(a.z, -9.806f);
    EXPECT_TRUE(std::isfinite(level.location(SimTime(w.now() + 3.0)).position.x));
}

// The velocityJump value of the record serves here as a height above the ground in metres,
// whatever its name suggests.
TEST(BallisticFlight, TheTrailStopsOnceWithinTheJumpHeightOfTheGround) {
    FlightWorld w;
    WeaponMotionParams::Record r;
    r.velocityJump = 300.0f;
    // The record is stored under 500, the same number that the fire request passes, which is how
    // the bomb comes to use it.
    WeaponMotionParams::setRecord(500, r);
    BallisticMotion bomb(28, nullptr);
    bomb.setFireRequest(Vec3(0, 3000, kGround), 500, 0);
    bomb.startModelMotion(SimTime(w.now()), Vec3(0, 0, kGround + 1000.0f), EulerAngles(), Vec3(0, 200, 0));
    EXPECT_EQ(bomb.current().trailStopped, 0);
    ASSERT_TRUE(w.runUntil(20.0, [&] { return bomb.current().trailStopped != 0; }));
    // First seen at or below the jump height, within one check of it.
    const float h = bomb.location(SimTime(w.now())).position.z - kGround;
    EXPECT_LE(h, 300.0f);
    // After falling 700 m the bomb sinks at about 117 m/s, so the 100 m allowed below the jump
    // height correspond to less than a second between checks.
    EXPECT_GT(h, 200.0f);
    // A start without a pose keeps the stopped trail.
    bomb.startModelMotion(SimTime(w.now()));
    // The overload without a pose restarts the motion but does not reset this flag, unlike a fresh
    // launch, where it was 0.
    EXPECT_EQ(bomb.current().trailStopped, 1);
}

// The envelope is given in feet while the record holds metres: 1000 m times 3.281 is 3281. The
// minimum corresponds to 100 m on the same scale.
TEST(BallisticFlight, LimitsAndTimeToPass) {
    FlightWorld w;
    WeaponMotionParams::Record r;
    r.limitDist = 1000.0f;
    WeaponMotionParams::setRecord(500, r);
    BallisticMotion bomb(28, nullptr);
    bomb.setFireRequest(Vec3(0, 3000, kGround), 500, 0);
    const MotionLimits l = bomb.launchEnvelope(Pose(), Vec3(), nullptr);
    EXPECT_FLOAT_EQ(l.maximum, 3281.0f);
    EXPECT_FLOAT_EQ(l.second, 3281.0f);
    EXPECT_FLOAT_EQ(l.minimum, 328.09998989105225f);
    bomb.startModelMotion(SimTime(w.now()), Vec3(0, 0, kGround + 1000.0f), EulerAngles(), Vec3(0, 200, 0));
    // Passing 400 m at the release speed of 200 m/s takes 2 s.
    EXPECT_NEAR(bomb.timeToPass(SimTime(w.now()), 400.0f).seconds(), 2.0, 1e-4);
    bomb.stopModelMotion(SimTime(w.now()));
    // A stopped bomb covers no distance, so the answer is the never value and not a division by
    // zero speed.
    EXPECT_DOUBLE_EQ(bomb.timeToPass(SimTime(w.now()), 400.0f).seconds(), kSimTimeNever);
    // Stopped, it stands where it was.
    EXPECT_EQ(bomb.location(SimTime(w.now() + 5)).position.z, bomb.location(SimTime(w.now())).position.z);
}

// --- Homing missiles --------------------------------------------------------------------------

CmChaseValues straightFlier(double motorTime = 10.0) {
    // Only the motor time is set; the other values keep their defaults, and a test that wants
    // thrust or steering adds it. Without thrust the missile flies a straight line, which makes
    // its path easy to compute by hand.
    CmChaseValues v;
    v.timeAcceleration = motorTime;
    return v;
}

TEST(HomingFlight, ASlowLaunchLeavesAlongTheNoseAtTheStartSpeed) {
    FlightWorld w;
    // Value 0 holds the start speed used when the launcher is slower than that.
    WeaponMotionParams::setValue(0, 300.0f);
    CmChaseMotion m(nullptr);
    CmChaseValues v = straightFlier();
    v.aimPoint = Vec3(50000, 0, 3000);
    m.setMotionParams(nullptr, v);
    const EulerAngles east(Angle(0.0f), Angle(0.0f), Angle(1.5707964f));
    // The launcher moves at 2 m/s to the north while the nose points east. The result must be 300
    // m/s to the east, so the direction comes from the attitude and not from the small velocity.
    m.startModelMotion(SimTime(w.now()), Vec3(0, 0, 3000), east, Vec3(0, 2, 0));
    const Vec3 vel = m.linVelocity(SimTime(w.now()));
    EXPECT_NEAR(vel.x, 300.0f, 0.01f);
    EXPECT_NEAR(vel.y, 0.0f, 0.01f);
    EXPECT_NEAR(m.attitude(SimTime(w.now())).yaw.value(), 1.5707964f, 1e-4f);
    // Parameter 21 says a chasing weapon; no other is answered.
    EXPECT_EQ(m.getParameter(21, SimTime(w.now())), 1.0f);
    EXPECT_EQ(m.getParameter(20, SimTime(w.now())), 0.0f);
}

// A missile flying north at 300 m/s with a target 3 km ahead crossing east at 200 m/s.
struct Crossing {
    explicit Crossing(FlightWorld& w) {
        // The target crosses at a right angle, so the two steering laws differ plainly: pursuit
        // points north at it, while a collision course has to lead to the east.
        target = w.addTarget(2, Vec3(0, 3000, 3000), Vec3(200, 0, 0));
        WeaponMotionParams::Record r;
        r.chaseType = 2;
        r.absAcceleration = 100.0f;
        r.spiralAccel = 4.0f;
        r.timeAcceleration = 10.0f;
        WeaponMotionParams::setRecord(570, r);
    }
    // The acceleration of the first update after the launch (steering starts after it).
    Vec3 steer(FlightWorld& w, CmChaseMotion& m, float quality) {
        // The parameters must be set before the start. The quality passed here is what decides
        // between the two laws, since the record asks for type 2 both times.
        m.setParamsFor(target, 570, 0, Vec3(), quality, true);
        m.startModelMotion(SimTime(w.now()), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 300, 0));
        // Long enough for the first update and too short for the acceleration to have turned the
        // path much.
        w.advance(0.15);
        return m.segmentAcceleration;
    }
    TargetJet* target;
};

// With a quality of 0.6 the requested chase type 2 is lowered to 1 and the spiral correction
// shrinks to 4.0 * 0.6 = 2.4; with 0.8 the type stays 2.
TEST(HomingFlight, APoorLockFliesPursuitAGoodOneLeadsTheTarget) {
    FlightWorld w;
    Crossing c(w);
    CmChaseMotion poor(nullptr), good(nullptr);
    const Vec3 pursuit = c.steer(w, poor, 0.6f);
    EXPECT_EQ(poor.values.chaseType, 1);
    EXPECT_FLOAT_EQ(poor.values.spiralAccel, 4.0f * 0.6f);
    EXPECT_NEAR(pursuit.x, 0.0f, 1e-3f);
    EXPECT_GT(pursuit.y, 0.0f);
    const Vec3 lead = c.steer(w, good, 0.8f);
    EXPECT_EQ(good.values.chaseType, 2);
    // At constant speeds of 300 and 200 m/s the paths would meet after about 13.4 s, some 2.7 km
    // to the east, so a clear eastward part is expected.
    EXPECT_GT(lead.x, 10.0f);
}

// The missile starts across its line of sight. With a correction of 0 all thrust goes towards the
// aim point; with 4 a part of it is spent on cancelling the eastward speed, so its x component
// turns negative.
TEST(HomingFlight, WithoutSpiralCorrectionTheThrustRunsAlongTheLineOfSight) {
    struct Case {
        float spiral;
        bool alongSight;
    };
    for (const Case& k : {Case{0.0f, true}, Case{4.0f, false}}) {
        SCOPED_TRACE(k.spiral);
        FlightWorld w;
        CmChaseMotion m(nullptr);
        CmChaseValues v = straightFlier();
        v.absAcceleration = 100.0f;
        v.spiralAccel = k.spiral;
        // Flying east, the aim point north: the line of sight crosses the velocity.
        v.aimPoint = Vec3(0, 3000, 3000);
        m.setMotionParams(nullptr, v);
        m.startModelMotion(SimTime(w.now()), Vec3(0, 0, 3000), EulerAngles(), Vec3(300, 0, 0));
        w.advance(0.15);
        const Vec3 a = m.segmentAcceleration.normalized();
        // The line of sight is taken from the start of the current segment, because the
        // acceleration was computed there and the missile has moved on since.
        const Vec3 sight = (v.aimPoint - m.segmentPosition).normalized();
        if (k.alongSight)
            EXPECT_GT(a.dot(sight), 0.9999f);
        else
            EXPECT_LT(a.x, -0.05f);  // it works against the velocity across the line of sight
    }
}

// Value 5 is read during the flight and not just at launch: clearing it while the missile flies
// lets the next updates end it.
TEST(HomingFlight, TheEndSwitchKeepsAMissileFlyingPastEveryEnd) {
    FlightWorld w;
    WeaponMotionParams::setValue(5, 1.0f);
    CmChaseMotion m(nullptr);
    // With a motor time of 1 s the limit by time is soon reached, and the aim point 1 m ahead
    // would end the flight almost at once, so the switch has more than one end to hold back.
    CmChaseValues v = straightFlier(1.0);
    v.aimPoint = Vec3(0, 1, 3000);  // within 1.5 m at the start
    m.setMotionParams(nullptr, v);
    m.startModelMotion(SimTime(w.now()), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 300, 0));
    w.advance(9.0);  // past the total time + 6 s
    EXPECT_EQ(m.ended, 0);
    WeaponMotionParams::setValue(5, 0.0f);
    w.advance(0.2);
    EXPECT_EQ(m.ended, 1);
}

// The target stands still 20 m to the side, inside the 50 m set in value 1, so the pass counts as
// a near miss and the missile keeps its target.
TEST(HomingFlight, APassingTargetIsANearMissAtThePathsNearestPoint) {
    FlightWorld w;
    WeaponMotionParams::setValue(1, 50.0f);
    TargetJet* t = w.addTarget(2, Vec3(20, 1000, 3000));
    CmChaseMotion m(nullptr);
    m.setMotionParams(t, straightFlier());
    const double t0 = w.now();
    // No thrust: it flies straight, passing the target 20 m abeam between two updates.
    m.startModelMotion(SimTime(t0), Vec3(0, -25, 3000), EulerAngles(), Vec3(0, 500, 0));
    ASSERT_TRUE(w.runUntil(5.0, [&] { return m.ended != 0; }));
    // The first update after the pass abeam at 2.05 s.
    EXPECT_GT(m.endedAt.seconds() - t0, 2.05);
    EXPECT_LT(m.endedAt.seconds() - t0, 2.16);
    const Vec3 at = m.position(SimTime(w.now()));
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    // The missile has flown beyond y = 1000 m when the pass is noticed, yet it is put back to the
    // point abeam of the target.
    EXPECT_NEAR(at.y, 1000.0f, 0.05f);
    EXPECT_NEAR(at.z, 3000.0f, 0.01f);
    EXPECT_EQ(m.hasTarget, 1);
    EXPECT_DOUBLE_EQ(m.endTime.seconds(), m.endedAt.seconds());
}

// The miss of 5 m is close enough for the end to take the height of the truck, 102 m; the miss of
// 10 m leaves the missile just below the terrain.
TEST(HomingFlight, HittingTheGroundNearAGroundTargetEndsAtItsHeight) {
    struct Case {
        float offset;  // horizontal miss, m
        bool onTarget;
    };
    for (const Case& k : {Case{5.0f, true}, Case{10.0f, false}}) {
        SCOPED_TRACE(k.offset);
        FlightWorld w;
        TargetJet* truck = w.addTarget(2, Vec3(0, 1000, kGround + 2.0f));
        CmChaseMotion m(nullptr);
        m.setMotionParams(truck, straightFlier());
        // Must follow setMotionParams, which gives the missile its target. The steering is gone
        // afterwards, but the first case shows that the ground rule still finds the truck.
        m.dropTarget();  // unsteered: the straight dive shows the ground rule alone
        // After 2 s the dive is at y = 1000 m, level with the truck, and 303 m lower, which is 1 m
        // under the ground. The horizontal miss is then just the x offset.
        m.startModelMotion(SimTime(w.now()), Vec3(k.offset, 0, kGround + 302.0f), EulerAngles(), Vec3(0, 500, -151.5f));
        ASSERT_TRUE(w.runUntil(3.0, [&] { return m.ended != 0; }));
        const Vec3 at = m.position(SimTime(w.now()));
        if (k.onTarget)
            EXPECT_FLOAT_EQ(at.z, kGround + 2.0f);
        else
            EXPECT_LT(at.z, kGround);
        EXPECT_GE(at.z, kGround - 1.0f);
    }
}

// One missile is asked about three targets in turn, so an answer must depend only on the target
// passed in and not on the one before.
TEST(HomingFlight, ATargetAbeamOrBehindGivesNoLaunchZone) {
    FlightWorld w;
    CmChaseMotion m(nullptr);
    CmChaseValues v = straightFlier(20.0);
    v.absAcceleration = 100.0f;
    v.timeConstOrientation = 0.5;
    m.setMotionParams(nullptr, v);
    struct Case {
        Vec3 at;
        bool zone;
    };
    const Pose launcher(Vec3(0, 0, 3000), EulerAngles());  // nose north
    for (const Case& k : {Case{Vec3(0, 5000, 3000), true}, Case{Vec3(5000, 0, 3000), false},
                          Case{Vec3(100, -5000, 3000), false}}) {
        TargetJet* t = w.addTarget(2, k.at);
        const MotionLimits l = m.launchEnvelope(launcher, Vec3(0, 250, 0), t);
        if (k.zone) {
            EXPECT_GT(l.maximum, l.minimum);
            // The near limit is the distance flown in 2.5 s from the launcher's speed of 250 m/s.
            EXPECT_FLOAT_EQ(l.minimum, m.distanceIn(250.0f, 2.5));
        } else {
            EXPECT_EQ(l.maximum + l.second + l.minimum, 0.0f);
        }
    }
    const MotionLimits free = m.launchEnvelope(launcher, Vec3(0, 250, 0), nullptr);
    // Without a target only the motor limits the range: 20 s at 250 m/s plus 100 m/s² over the
    // same time gives 20 * 1250 = 25000. Unlike the bomb's envelope this carries no factor of
    // 3.281.
    EXPECT_FLOAT_EQ(free.maximum, 20.0f * (250.0f + 20.0f * 100.0f / 2.0f));
}

}  // namespace

// --- Guided weapons ---------------------------------------------------------------------------

namespace guided {

// A glide bomb: climb gain 20, pitch gain 0.5, top pitch 0.5 rad, near modes within 1 km.
void record(float minFlight = 0.0f, float maxFlight = 100.0f) {
    // Guided weapons read these fields in their own way: timeDecceleration is the climb gain,
    // spiralAccelBeta the pitch gain and rollRate the top pitch. timeConstVel holds the near
    // distance squared, hence 1000 * 1000 for 1 km.
    WeaponMotionParams::Record r;
    r.timeConstVel = 1000.0f * 1000.0f;
    r.timeDecceleration = 20.0f;
    r.spiralAccelBeta = 0.5f;
    r.rollRate = 0.5f;
    // For a guided weapon these two fields bound the flight time in seconds: it does not end
    // before the first and ends at the latest after the second.
    r.timeConstOrientation = minFlight;
    r.spiralAccel = maxFlight;
    WeaponMotionParams::setRecord(650, r);
}

}  // namespace guided

TEST(GuidedFlight, PushedDownForTheEjectionThenClimbingUnderTheLoftCeiling) {
    FlightWorld w;
    guided::record();
    CmGuidedMotion bomb(nullptr);
    bomb.setMotionParams(nullptr, 650, 0, Vec3(0, 20000, kGround));
    bomb.startModelMotion(SimTime(w.now()), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 200, 0));
    // Mode 0 is the far mode: the aim point is 20 km away and the near modes begin at 1 km.
    EXPECT_EQ(bomb.guidanceMode(), 0);
    const Vec3 push = bomb.segmentAcceleration;
    EXPECT_NEAR(push.z, -30.3f, 1e-4f);
    EXPECT_NEAR(push.x * push.x + push.y * push.y, 0.0f, 1e-6f);
    // Waits until the ejection push is over and an update has computed the first guided
    // acceleration.
    w.advance(0.55);
    // Far from the point: the pitch term is capped at 40 degrees times the climb gain, and
    // gravity pulls.
    EXPECT_NEAR(bomb.segmentAcceleration.z, 0.6981317f * 20.0f - 9.806f, 1e-3f);
    EXPECT_NEAR(bomb.segmentAcceleration.x, 0.0f, 1e-3f);
}

// The start is about 141 m from the aim, inside the 150 m of value 13, so the bomb is in its final
// mode from the first moment.
TEST(GuidedFlight, TheFinalModeIgnoresNewAimPointsAndTheEndSnapsOntoTheAim) {
    FlightWorld w;
    guided::record(0.0f, 0.2f);
    WeaponMotionParams::setValue(14, 300.0f);
    WeaponMotionParams::setValue(13, 150.0f);
    CmGuidedMotion bomb(nullptr);
    const Vec3 aim(0, 100, kGround);
    bomb.setMotionParams(nullptr, 650, 0, aim);
    bomb.startModelMotion(SimTime(w.now()), Vec3(0, 0, kGround + 100.0f), EulerAngles(), Vec3(0, 50, 0));
    EXPECT_EQ(bomb.guidanceMode(), 2);
    // In mode 2 this call leaves the aim point as it was.
    bomb.setAimPoint(500, 500, 0);
    EXPECT_TRUE(bomb.state.aimPoint.equals(aim));
    // The longest flight time of 0.2 s ends the flight after roughly 10 m at 50 m/s, so standing
    // on the aim afterwards can only come from the snap.
    ASSERT_TRUE(w.runUntil(1.0, [&] { return bomb.state.ended != 0; }));
    EXPECT_TRUE(bomb.location(SimTime(w.now() + 10.0)).position.equals(aim));
}

// One metre above the terrain already counts as being on the ground: the ejection push is left
// out, and the bomb rests until its minimum flight time of 1.2 s has passed.
TEST(GuidedFlight, OnTheGroundNoAccelerationAndTheEndWaitsForTheMinimumFlightTime) {
    FlightWorld w;
    guided::record(1.2f, 100.0f);
    CmGuidedMotion bomb(nullptr);
    bomb.setMotionParams(nullptr, 650, 0, Vec3(0, 20000, kGround));
    const double t0 = w.now();
    bomb.startModelMotion(SimTime(t0), Vec3(0, 0, kGround + 1.0f), EulerAngles(), Vec3(0, 0, 0));
    EXPECT_TRUE(bomb.segmentAcceleration.equals(Vec3()));
    w.advance(1.1);
    EXPECT_EQ(bomb.state.ended, 0);
    ASSERT_TRUE(w.runUntil(1.0, [&] { return bomb.state.ended != 0; }));
    EXPECT_GE(w.now() - t0, 1.2);
}

TEST(GuidedFlight, TimeLeftIsCappedAndTheLaunchWindowNeedsADivingLineOfSight) {
    FlightWorld w;
    guided::record();
    // Reads the record back and changes just two fields, so the guidance values set by
    // guided::record() stay in place.
    WeaponMotionParams::Record r = WeaponMotionParams::lookup(650, 0);
    r.absAcceleration = 10.0f;
    r.timeAcceleration = 5.0f;
    WeaponMotionParams::setRecord(650, r);
    CmGuidedMotion bomb(nullptr);
    bomb.setMotionParams(nullptr, 650, 0, Vec3(0, 1e6f, kGround));
    // No start has been made, so the speed is 0 and distance over speed has no finite value; the
    // cap of 280 s answers instead.
    EXPECT_DOUBLE_EQ(bomb.timeLeftToUse(SimTime(0.0)).seconds(), 280.0);  // at rest
    // The qualified call runs the base class start alone. At 100 m/s the 1000 km to the aim would
    // take 10000 s, so the cap applies again.
    bomb.ChaseMotion::startModelMotion(SimTime(0.0), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 100, 0));
    EXPECT_DOUBLE_EQ(bomb.timeLeftToUse(SimTime(0.0)).seconds(), 280.0);

    const Pose launcher(Vec3(0, 0, kGround + 2000.0f), EulerAngles());
    const Vec3 north(0, 200, 0);
    // Value 11 is the gravity used for the fall time; with 0 the launch window has nothing to
    // compute a range from and closes.
    WeaponMotionParams::setValue(11, 0.0f);
    EXPECT_EQ(bomb.launchEnvelope(launcher, north, nullptr).maximum, 0.0f);  // no fall time
    WeaponMotionParams::setValue(11, 9.806f);
    const float range = bomb.launchEnvelope(launcher, north, nullptr).maximum;
    EXPECT_GT(range, 1000.0f);
    struct Case {
        Vec3 target;
        float maximum;
    };
    // 30 degrees below ahead: twice the range; 60 degrees below, or behind: none.
    for (const Case& k : {Case{Vec3(0, 3464, kGround), 2.0f * range}, Case{Vec3(0, 1155, kGround), 0.0f},
                          Case{Vec3(0, -3464, kGround), 0.0f}}) {
        TargetJet* t = w.addTarget(2, k.target);
        EXPECT_NEAR(bomb.launchEnvelope(launcher, north, t).maximum, k.maximum, 1.0f);
    }
}

// --- TV-guided missiles -----------------------------------------------------------------------

TEST(TvMissileFlight, TheSpeedProgrammeItsDistanceAndTheEndWithoutAnAim) {
    FlightWorld w;
    TvMissileMotion m(5, nullptr);
    const double t0 = w.now();
    m.startModelMotion(SimTime(t0), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 250, 0));
    struct Case {
        double at;
        float speed;
    };
    // The speed rises from the launch speed to 350 m/s, holds, and has dropped to 320 m/s at the
    // end of the programme at 91 s.
    for (const Case& k : {Case{0.0, 250.0f}, Case{5.0, 350.0f}, Case{60.0, 350.0f}, Case{91.0, 320.0f}})
        EXPECT_FLOAT_EQ(m.speedAt(k.at), k.speed) << k.at;
    // The sum fits 1500 m while speeding up for 5 s, 28000 m during 80 s at 350 m/s and 2010 m
    // while slowing down for 6 s.
    EXPECT_FLOAT_EQ(m.distanceAt(91.0), 31510.0f);
    // Beyond 91 s the distance no longer grows, so a late query cannot move the missile past its
    // programme.
    EXPECT_FLOAT_EQ(m.distanceAt(200.0), 31510.0f);
    const MotionLimits l = m.launchEnvelope(Pose(), Vec3(0, 250, 0), nullptr);
    EXPECT_FLOAT_EQ(l.maximum, 3.281f * 31510.0f);
    EXPECT_FLOAT_EQ(l.second, 3.281f * 31510.0f);
    EXPECT_FLOAT_EQ(l.minimum, 3.281f * 260.0f);
    // Level, with nothing to aim at, it flies the whole programme.
    ASSERT_TRUE(w.runUntil(95.0, [&] { return m.state.finished != 0; }));
    // The end is noticed at an update, which may come up to about half a second after the
    // programme is over.
    EXPECT_NEAR(w.now() - t0, 91.0, 0.51);
    EXPECT_NEAR(m.location(SimTime(w.now())).position.y, 31510.0f, 200.0f);
    EXPECT_FALSE(m.inMotion(SimTime(w.now())));
}

TEST(TvMissileFlight, StickStepsGiveTurnRatesThatShrinkAsTheCameraZoomsOut) {
    FlightWorld w;
    ASSERT_NE(theCameraManager, nullptr);
    // Turn rates scale with 40 degrees divided by the camera's zoom angle: the wider the view, the
    // smaller k and the slower the turn.
    const float k = 0.6981317f / theCameraManager->getTVCamera().getZoomAngle();
    TvMissileMotion m(5, nullptr);
    const double t0 = w.now();
    m.startModelMotion(SimTime(t0), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 250, 0));
    struct Case {
        int y, x;
        float yawRate, pitchRate;
    };
    // A deflection of 1 does nothing, 2 gives a small rate, and 5 and 9 give the same one, so 5 is
    // already full deflection. Pitch turns half as fast as yaw for the same step, and with the
    // opposite sign: pulling y to -5 raises the nose.
    const Case cases[] = {
        {0, 2, k / 12.0f, 0.0f},  {0, 5, k / 2.0f, 0.0f},  {0, 9, k / 2.0f, 0.0f},  {0, -5, -k / 2.0f, 0.0f},
        {2, 0, 0.0f, -k / 24.0f}, {-5, 0, 0.0f, k / 4.0f}, {1, 1, 0.0f, 0.0f},      {-1, 1, 0.0f, 0.0f},
    };
    double t = t0;
    for (const Case& c : cases) {
        // The times must increase from call to call, because each call carries the command forward
        // to its own time before it sets new rates. The stick's y comes before x.
        m.steer(SimTime(t += 0.1), c.y, c.x);
        EXPECT_FLOAT_EQ(m.yawRate, c.yawRate) << c.y << "," << c.x;
        EXPECT_FLOAT_EQ(m.pitchRate, c.pitchRate) << c.y << "," << c.x;
    }
    // The command integrates the rates and keeps the pitch within -90..20 degrees.
    m.steer(SimTime(t), -5, 0);
    float yaw = 0, pitch = 0;
    // So far ahead the integrated pitch would be many turns; it must stop at 0.349 rad, which is
    // 20 degrees.
    m.steeringAt(SimTime(t + 1000.0), yaw, pitch);
    EXPECT_FLOAT_EQ(pitch, 0.34906585f);
    m.steer(SimTime(t), 5, 0);
    m.steeringPitch = -1.5f;  // nose well down already
    m.steeringAt(SimTime(t + 1000.0), yaw, pitch);
    EXPECT_FLOAT_EQ(pitch, -1.5707964f);
    // Within 2 s of the end the stick is not read and the command is that of the end time.
    m.steer(SimTime(t), 0, 0);
    const double end = m.state.endTime.seconds();
    // The neutral stick just before has set the rates to 0, so a yaw rate still at 0 after this
    // full deflection shows that it was not read.
    m.steer(SimTime(end - 1.0), 0, 5);
    EXPECT_FLOAT_EQ(m.yawRate, 0.0f);
    float atEnd = 0, later = 0;
    m.steeringAt(SimTime(end), yaw, atEnd);
    m.steeringAt(SimTime(end - 1.0), yaw, later);
    EXPECT_FLOAT_EQ(atEnd, later);
}

// The missile flies straight north and passes 50 m beside the aim point. The flight ends once that
// point is behind it, and the missile is put at the nearest place on its path, not on the aim
// itself.
TEST(TvMissileFlight, AnAimPointBehindEndsTheFlightAtTheClosestPointOfTheLastStep) {
    FlightWorld w;
    TvMissileMotion m(5, nullptr);
    m.setMotionParams(Vec3(50, 600, 3000));
    m.startModelMotion(SimTime(w.now()), Vec3(0, 0, 3000), EulerAngles(), Vec3(0, 250, 0));
    ASSERT_TRUE(w.runUntil(5.0, [&] { return m.state.finished != 0; }));
    const Vec3 at = m.location(SimTime(w.now() + 1.0)).position;
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, 600.0f, 1e-2f);
    EXPECT_NEAR(at.z, 3000.0f, 1e-3f);
    EXPECT_FALSE(m.inMotion(SimTime(w.now())));

    // Into the ground with nothing aimed at: held no deeper than 1 m below the terrain.
    TvMissileMotion dive(5, nullptr);
    const EulerAngles down(Angle(-0.7853982f), Angle(0.0f), Angle(0.0f));
    // The velocity passed in is level and the dive comes from the nose, 45 degrees down. The 300 m
    // of height take about 424 m of path, less than 2 s at 250 m/s or more.
    dive.startModelMotion(SimTime(w.now()), Vec3(0, 0, kGround + 300.0f), down, Vec3(0, 250, 0));
    ASSERT_TRUE(w.runUntil(5.0, [&] { return dive.state.finished != 0; }));
    const float z = dive.location(SimTime(w.now())).position.z;
    EXPECT_LE(z, kGround);
    EXPECT_GE(z, kGround - 1.0f);
}

// Returns the bytes that writeState produces, so comparing two results compares all the state that
// is recorded. The bytes are copied out because the stream is gone on return.
template <class M>
std::vector<uint8_t> recordOf(const M& m) {
    DataStream s;
    m.writeState(s);
    return std::vector<uint8_t>(s.data(), s.data() + s.writePosition());
}

TEST(GuidedFlight, RecordsRoundTripAndNonFiniteOnesAreRefused) {
    CmGuidedMotion m(nullptr);
    // Runs just the base class start, which fills the motion state at a fixed time; this test has
    // no FlightWorld to supply a clock or terrain.
    m.ChaseMotion::startModelMotion(SimTime(3.0), Vec3(10, 20, 3000), EulerAngles(), Vec3(0, 200, -5));
    m.state.aimPoint = Vec3(100, 5000, 100);
    m.state.mode = 1;
    DataStream s;
    m.writeState(s);
    CmGuidedMotion back(nullptr);
    ASSERT_TRUE(back.readState(s));
    EXPECT_EQ(recordOf(back), recordOf(m));
    // A NaN in the aim point: refused, the state kept.
    CmGuidedMotion nan(nullptr);
    nan.state.aimPoint = Vec3(std::nanf(""), 0, 0);
    DataStream bad;
    // Writing accepts the NaN; it is the reading side that has to refuse it.
    nan.writeState(bad);
    EXPECT_FALSE(back.readState(bad));
    // The target of the refused read already held a good state, so this also catches a read that
    // fails only after changing some fields.
    EXPECT_EQ(recordOf(back), recordOf(m));
}

// The state travels through each aircraft's own recorder and not through a direct call on the
// missile motion. The second aircraft stands still, so its own state differs until it is
// overwritten.
TEST(TvMissileFlight, TheRecorderWritesTheStateAndReadsItBackIntoAnotherMissile) {
    FlightWorld w;
    TargetJet* a = w.addTarget(1, Vec3(0, 0, 3000), Vec3(0, 250, 0));
    TargetJet* b = w.addTarget(1, Vec3(0, 0, 3000));
    for (TargetJet* j : {a, b}) {
        // The motion is installed first and becomes the current one only through switchMotion, on
        // which the casts below depend.
        j->motion->install(new TvMissileMotion(5, j->motion));
        j->motion->switchMotion(SimTime(w.now()));
    }
    w.advance(2.0);
    DataStream s;
    a->motion->stateRecorder().writeState(s);
    b->motion->stateRecorder().readState(s);
    auto* from = dynamic_cast<TvMissileMotion*>(a->motion->currentMotion());
    auto* to = dynamic_cast<TvMissileMotion*>(b->motion->currentMotion());
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    // Guards the comparison below: two missiles that never started could have equal records
    // without anything being carried over.
    EXPECT_GT(from->state.launchSpeed, 0.0f);
    EXPECT_EQ(recordOf(*to), recordOf(*from));
}

TEST(TvMissileFlight, RecordsRoundTripAndBadOnesAreRefused) {
    TvMissileMotion m(5, nullptr);
    m.setMotionParams(Vec3(50, 600, 3000));
    // The values are distinct and not the defaults, so a field left out or swapped in the record
    // would show.
    m.state.position = Vec3(1, 2, 3);
    m.state.impactTime = 12.5;
    m.state.finished = 1;
    DataStream s;
    m.writeState(s);
    TvMissileMotion back(5, nullptr);
    ASSERT_TRUE(back.readState(s));
    DataStream again;
    back.writeState(again);
    // The lengths must agree first, or memcmp could read past the end of the shorter stream.
    ASSERT_EQ(again.writePosition(), s.writePosition());
    EXPECT_EQ(std::memcmp(again.data(), s.data(), s.writePosition()), 0);

    // Cut short: refused, the state kept.
    DataStream shortRecord;
    shortRecord.writeBytes(s.data(), s.writePosition() - 3);
    TvMissileMotion kept(5, nullptr);
    EXPECT_FALSE(kept.readState(shortRecord));
    // The bytes for the position (1, 2, 3) are in the shortened record, yet none of them may reach
    // the missile: the read changes everything or nothing.
    EXPECT_TRUE(kept.state.position.equals(Vec3()));
}
