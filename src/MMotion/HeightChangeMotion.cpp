/*
 * Moves an entity at constant horizontal velocity while its height above the terrain follows a
 * three-part climb profile. Starting or stopping stores a new start state and calls plan(), which
 * solves the two vertical accelerations; the location, velocity and acceleration queries then
 * evaluate closed formulas from the time elapsed since startTime, without stepping. Heights are
 * held relative to the terrain, and location() adds the ground back at the point reached.
 */
#include "MMotion/HeightChangeMotion.h"

#include <cmath>

#include "kernel/DataStream.h"
#include "platform/dbg.h"

namespace {
// Below this horizontal speed the nose is held level.
constexpr float kPitchSpeed = 1.0f;
}  // namespace

// Does not solve the profile again, so the parameters have to be set before startModelMotion,
// whose plan() call uses them. A NaN duration fails the comparison and becomes 0.
void HeightChangeMotion::setMotionParams(float change, double seconds) {
    if (!std::isfinite(change)) {
        plat::dbg::debugOut("HeightChangeMotion: a height change that is not a number was given; 0 is used.\n");
        change = 0.0f;
    }
    heightChange = change;
    duration = seconds > 0.0 ? seconds : 0.0;
}

// With thirds of length e and start climb w, the height gained is 2.5*w*e + 2*a1*e*e, which is
// solved for a1; the braking then brings the climb rate to 0 at the end. For 20 m in 6 s from
// level, e = 2 and both are 2.5: the climb peaks at 5 m/s and the thirds gain 5, 10 and 5 m.
void HeightChangeMotion::plan() {
    startClimbRate = startVelocity.z;
    // Without a duration the divisions by e below would be by zero.
    if (duration <= 0.0) {
        climbAcceleration = climbBraking = 0.0f;
        return;
    }
    const double e = duration / 3.0;
    climbAcceleration = static_cast<float>((2.0 * heightChange - 5.0 * startClimbRate * e) / (4.0 * e * e));
    climbBraking = static_cast<float>(startClimbRate / e + climbAcceleration);
}

void HeightChangeMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles&,
                                          const Vec3& velocity) {
    startTime = time;
    startVelocity = velocity;
    startPosition = position;
    startPosition.z = position.z - rendererTerrainHeight(position);
    // The heading comes from the direction of travel; the attitude passed in is ignored.
    startAttitude = EulerAngles(Angle(0.0f), Angle(0.0f), Angle(safeAtan2(velocity.x, velocity.y)));
    plan();
    onStarted();
}

void HeightChangeMotion::stopModelMotion(const SimTime& time) {
    // The pose has to be taken first, since location() reads the start state overwritten below.
    const Pose at = location(time);
    startTime = time;
    startPosition = at.position;
    startPosition.z = at.position.z - rendererTerrainHeight(at.position);
    startVelocity = Vec3();
    startAttitude = at.angles;
    endTime = kSimTimeNever;
    duration = 0.0;
    heightChange = 0.0f;
    plan();
    onStopped();
}

float HeightChangeMotion::heightAt(double tau) const {
    const double z0 = startPosition.z, w = startClimbRate, a1 = climbAcceleration, a2 = climbBraking;
    const double e = duration / 3.0;
    // Tested first, so that a zero duration gives the full change at once and the end height is
    // free of rounding from the formulas.
    if (tau >= duration) return static_cast<float>(z0 + heightChange);
    if (tau < e) return static_cast<float>(z0 + w * tau + a1 * tau * tau / 2.0);
    if (tau < 2.0 * e) return static_cast<float>(z0 + w * tau + a1 * e * (tau - e / 2.0));
    const double m = tau - 2.0 * e;
    return static_cast<float>(z0 + w * tau + 1.5 * a1 * e * e + a1 * e * m - a2 * m * m / 2.0);
}

float HeightChangeMotion::climbRateAt(double tau) const {
    const double e = duration / 3.0;
    if (tau >= duration) return 0.0f;
    if (tau < e) return static_cast<float>(startClimbRate + climbAcceleration * tau);
    if (tau < 2.0 * e) return static_cast<float>(startClimbRate + climbAcceleration * e);
    return static_cast<float>(startClimbRate + climbAcceleration * e - climbBraking * (tau - 2.0 * e));
}

float HeightChangeMotion::climbAccelerationAt(double tau) const {
    const double e = duration / 3.0;
    if (tau >= duration) return 0.0f;
    if (tau < e) return climbAcceleration;
    if (tau >= 2.0 * e) return -climbBraking;
    return 0.0f;
}

Pose HeightChangeMotion::location(const SimTime& t) {
    const double tau = t.seconds() - startTime.seconds();
    Vec3 p(static_cast<float>(startPosition.x + startVelocity.x * tau),
           static_cast<float>(startPosition.y + startVelocity.y * tau), heightAt(tau));
    EulerAngles a = startAttitude;
    // From the end on, the stored start attitude applies: level after a start, the pitch reached
    // after a stop.
    if (tau < duration) {
        const float horizontal = std::hypot(startVelocity.x, startVelocity.y);
        a.pitch = Angle(horizontal >= kPitchSpeed ? std::atan2(climbRateAt(tau), horizontal) : 0.0f);
    }
    // The ground is sampled at the new x and y, so the path follows the terrain.
    p.z += rendererTerrainHeight(p);
    return Pose(p, a);
}

Vec3 HeightChangeMotion::linVelocity(const SimTime& t) {
    const double tau = t.seconds() - startTime.seconds();
    return Vec3(startVelocity.x, startVelocity.y, climbRateAt(tau));
}

Vec3 HeightChangeMotion::linAcceleration(const SimTime& t) {
    return Vec3(0.0f, 0.0f, climbAccelerationAt(t.seconds() - startTime.seconds()));
}

void HeightChangeMotion::writeState(DataStream& s) const {
    s.writeFloat(heightChange).writeDouble(duration).writeDouble(startTime.seconds()).writeVec3(startPosition);
    s.writeOrientation(startAttitude).writeVec3(startVelocity).writeFloat(climbAcceleration).writeFloat(climbBraking);
    s.writeFloat(startClimbRate).writeDouble(endTime.seconds()).writeDouble(freezeTime.seconds());
}

bool HeightChangeMotion::readState(DataStream& s) {
    // Everything is read into locals, in the order writeState writes it, so a failure leaves the
    // members untouched.
    const float h = s.readFloat();
    const double d = s.readDouble(), st = s.readDouble();
    const Vec3 p = s.readVec3();
    const EulerAngles a = s.readOrientation();
    const Vec3 v = s.readVec3();
    const float a1 = s.readFloat(), a2 = s.readFloat(), w = s.readFloat();
    const double et = s.readDouble(), ft = s.readDouble();
    if (s.readFailed() || d < 0.0) {
        plat::dbg::debugOut("HeightChangeMotion: a recorded state was short, mistagged or out of range; kept.\n");
        return false;
    }
    heightChange = h;
    duration = d;
    startTime = st;
    startPosition = p;
    startAttitude = a;
    startVelocity = v;
    climbAcceleration = a1;
    climbBraking = a2;
    startClimbRate = w;
    endTime = et;
    freezeTime = ft;
    return true;
}
