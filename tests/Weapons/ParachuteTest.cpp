// The parachute motion over flat ground at 100 m: the open parachute's landing time, its swing,
// the seat's early end near the ground and a start below the ground.
#include <gtest/gtest.h>

#include <cmath>

#include "MMotion/CMParachuteMotion.h"
#include "WeaponsTestSupport.h"

namespace {

constexpr float kGround = 100.0f;
constexpr float kDegree = 0.017453292f;

struct ParachuteWorld : WeaponsSession {
    ParachuteWorld() : ground(kGround) {}
    FlatTerrain ground;
};

void set(CMParachuteMotion& m, int mode, const Vec3& at, const Vec3& vector) {
    m.setMode(mode);
    const float pose[6] = {at.x, at.y, at.z, 0.0f, 0.0f, 0.0f};
    const float v[3] = {vector.x, vector.y, vector.z};
    m.setParams(pose, v);
}

TEST(ParachuteMotion, AnOpenParachuteLandsByItsDescentLawAndIsDone10sBefore) {
    ParachuteWorld w;
    CMParachuteMotion m(3, nullptr);
    // Placed so that the start, 23 m up the tilted body axis, is 300 m above the ground.
    const float lift = 23.0f * std::cos(10.0f * kDegree);
    set(m, CMParachuteMotion::Parachute, Vec3(0, 0, kGround + 300.0f - lift), Vec3(25, 30, -5));
    const double t0 = w.now();
    // The pose and velocity passed in change nothing.
    m.startModelMotion(SimTime(t0), Pose(Vec3(9e3f, 9e3f, 9e3f), EulerAngles()), Vec3(0, 0, -100));
    EXPECT_NEAR(m.position(SimTime(t0)).z, kGround + 300.0f, 0.05f);
    EXPECT_NEAR(m.linVelocity(SimTime(t0)).x, 25.0f, 1e-4f);
    EXPECT_NEAR(m.endTime.seconds() - t0, 17.57, 0.01);
    EXPECT_NEAR(m.lastTimeToUse().seconds() - t0, 7.57, 0.01);
    EXPECT_NEAR(m.attitude(SimTime(t0)).yaw.value(), 10.0f * kDegree, 1e-6f);
    EXPECT_TRUE(m.inMotion(SimTime(t0)));
    w.advance(8.0);
    EXPECT_FALSE(m.inMotion(SimTime(w.now())));
}

TEST(ParachuteMotion, TheSwingFollowsTheAttitudeAndRestartsFromRestAfterAPause) {
    ParachuteWorld w;
    CMParachuteMotion m(3, nullptr);
    set(m, CMParachuteMotion::Parachute, Vec3(0, 0, kGround + 2000.0f), Vec3(0, 0, -5));
    const double t0 = w.now();
    m.startModelMotion(SimTime(t0));
    m.update(SimTime(t0 + 0.2));  // the first update comes long after the last (none): at rest
    EXPECT_FLOAT_EQ(m.segmentAngularAcceleration.yaw.value(), 0.0f);
    m.update(SimTime(t0 + 0.4));
    const EulerAngles a = m.attitude(SimTime(t0 + 0.4));
    EXPECT_NEAR(m.segmentAngularAcceleration.yaw.value(), -20.0f * std::sin(a.yaw.value()) * kDegree, 1e-6f);
    EXPECT_NEAR(m.segmentAngularAcceleration.pitch.value(), -40.0f * std::sin(a.pitch.value()) * kDegree, 1e-6f);
    EXPECT_LT(m.segmentAngularAcceleration.pitch.value(), 0.0f);
    m.update(SimTime(t0 + 0.9));  // 0.5 s since the last
    EXPECT_FLOAT_EQ(m.segmentAngularAcceleration.pitch.value(), 0.0f);
}

TEST(ParachuteMotion, ASeatNearTheGroundEndsAtItsFirstUpdateAndAStartBelowItEndsAtOnce) {
    ParachuteWorld w;
    CMParachuteMotion seat(3, nullptr);
    set(seat, CMParachuteMotion::Seat, Vec3(0, 0, kGround + 15.0f - 23.0f), Vec3(0, 200, 0));
    const double t0 = w.now();
    seat.startModelMotion(SimTime(t0));
    EXPECT_NEAR(seat.height, 15.0f, 1e-3f);
    EXPECT_NEAR(seat.linVelocity(SimTime(t0)).z, 18.0f, 1e-4f);
    EXPECT_NEAR(seat.linVelocity(SimTime(t0)).y, 200.0f * 0.14f, 1e-3f);
    w.advance(0.15);
    EXPECT_EQ(seat.finished, 0);
    w.advance(0.1);
    EXPECT_EQ(seat.finished, 1);
    EXPECT_EQ(seat.updateEventId, 0u);

    CMParachuteMotion buried(3, nullptr);
    set(buried, CMParachuteMotion::Parachute, Vec3(0, 0, kGround - 600.0f), Vec3(25, 30, -5));
    buried.startModelMotion(SimTime(w.now()));
    EXPECT_EQ(buried.finished, 1);
    EXPECT_TRUE(std::isfinite(buried.endTime.seconds()));
    EXPECT_FALSE(buried.inMotion(SimTime(w.now())));
}

}  // namespace
