/*
 * Computes level turns on a circle with a bank that is rolled in gradually. A plan fixes centre,
 * radius, phase and roll-in once, and the position, attitude, velocity and acceleration queries
 * then evaluate it directly at a time, with no stepping. beginTurn has to run before the planning,
 * since it stores the speed and the start height that later calls use.
 */
#include "MMotion/ScriptedMotion.h"

#include <cmath>

#include "MMotion/MotionGeometry.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

namespace {
const float kPi = Angle::pi().value();
const float kHalfPi = kPi / 2.0f;
const float kTwoPi = 2.0f * kPi;
// Above 4 g the bank stays at 60 degrees; below it grows linearly (the two meet at 4 g).
constexpr float kFourG = 39.224f;
constexpr float kTwelveG = 117.672f;
// Radians per second: rolling from level into a 60 degree bank takes about 5.2 seconds.
constexpr float kRollRate = 0.2f;
// Flying entities turn at least this high above the terrain.
constexpr float kFlyingMargin = 25.0f;
}  // namespace

float rendererTerrainHeight(const Vec3& p) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.0f; }

float ScriptedMotion::heightAboveTerrain(const SimTime& time) {
    const Vec3 p = location(time).position;
    return p.z - rendererTerrainHeight(p);
}

// Needs speed and turnRate set, and turnRate not zero, because the radius divides by it. A speed
// of 50 at a rate of 0.2 gives radius 250, lateral acceleration 10 and a bank of about 15 degrees.
void BankedCircle::plan(const Vec3& position, Vec3 right, float roll, bool wrapRoll) {
    radius = speed / std::fabs(turnRate);
    const float lateral = speed * speed / radius;
    const float bank = lateral >= kFourG ? kPi / 3.0f : lateral * kPi / kTwelveG;
    startRoll = roll;
    if (wrapRoll) {
        bankAngle = turnRate < 0.0f ? -bank : bank;
        if (turnRate < 0.0f) right = -right;
        // Takes the shorter way round. fmod keeps the sign, hence a correction on either side:
        // from roll 6.0 to bank 0.5 the difference of -5.5 becomes +0.78.
        float e = std::fmod(bankAngle - roll, kTwoPi);
        if (e > kPi) e -= kTwoPi;
        if (e < -kPi) e += kTwoPi;
        rollChange = e;
        rollInTime = std::fabs(e) / kRollRate;
    } else {
        // Steering times the roll-in on the unsigned bank and then banks to the turn's side.
        rollInTime = std::fabs(bank - roll) / kRollRate;
        bankAngle = turnRate < 0.0f ? -bank : bank;
        if (turnRate < 0.0f) right = -right;
        rollChange = bankAngle - roll;
    }
    const Vec3 offset = right * radius;
    centre = position + offset;
    // The start point as seen from the centre, in the convention of positionAt: sine for x, cosine
    // for y.
    phase = safeAtan2(-offset.x, -offset.y);
}

// For a turn without forward speed. The phase is offset by a quarter turn, which attitudeAt adds
// back to give the yaw; centre and radius are not set, as positionAt then returns the start point.
void BankedCircle::planOnTheSpot(float yaw, float roll) {
    phase = turnRate > 0.0f ? yaw - kHalfPi : yaw + kHalfPi;
    bankAngle = roll;
    startRoll = roll;
    rollChange = 0.0f;
    rollInTime = 0.0;
}

Vec3 BankedCircle::positionAt(double t, const Vec3& start) const {
    if (speed <= 0.0f) return start;
    const float u = angleAt(t);
    return Vec3(centre.x + radius * std::sin(u), centre.y + radius * std::cos(u), start.z);
}

EulerAngles BankedCircle::attitudeAt(double t) const {
    const float u = angleAt(t);
    const float yaw = turnRate > 0.0f ? u + kHalfPi : u - kHalfPi;
    float roll = bankAngle;
    // Linear roll-in; the test for a positive time also prevents a division by zero.
    if (rollInTime > 0.0 && t < rollInTime) roll = static_cast<float>(startRoll + t * rollChange / rollInTime);
    return EulerAngles(Angle(0.0f), Angle(roll), Angle(yaw));
}

Vec3 BankedCircle::velocityAt(double t) const {
    if (speed <= 0.0f) return Vec3();
    const float u = angleAt(t);
    const float s = turnRate > 0.0f ? speed : -speed;
    return Vec3(std::cos(u) * s, -std::sin(u) * s, 0.0f);
}

Vec3 BankedCircle::accelerationAt(double t) const {
    if (speed <= 0.0f || radius <= 0.0f) return Vec3();
    const float u = angleAt(t);
    const float a = speed * speed / radius;
    return Vec3(-a * std::sin(u), -a * std::cos(u), 0.0f);
}

// Speed must be the length of track and not zero. A track along +y gives +x.
Vec3 CircleMotion::rightOf(const Vec3& track, float speed) { return track.cross(Vec3(0.0f, 0.0f, 1.0f)) * (1.0f / speed); }

Vec3 CircleMotion::beginTurn(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                             const Vec3& velocity) {
    startTime = time;
    startPosition = position;
    startAttitude = attitude;
    startAttitude.pitch = Angle(0.0f);
    startVelocity = velocity;
    const Vec3 track(velocity.x, velocity.y, 0.0f);
    circle.speed = track.length();
    if (flies()) {
        const float ground = terrainHeightUnder(startPosition);
        // Only a moving flyer is lifted: over ground at 100, a start height of 110 becomes 125.
        if (circle.speed > 0.0f && startPosition.z - ground < kFlyingMargin) startPosition.z = ground + kFlyingMargin;
        _heightAboveGround = startPosition.z - ground;
    } else {
        _heightAboveGround = 0.0f;
    }
    return track;
}

// Uses the height stored by beginTurn, which is 0 for entities that do not fly.
Pose CircleMotion::fitted(Pose pose) const {
    fitPoseToTerrain(pose, _heightAboveGround);
    return pose;
}
