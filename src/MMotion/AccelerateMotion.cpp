/*
 * Computes the place, speed and acceleration of an entity on a straight line directly from the
 * requested time and values fixed at the start, with no stepping. setMotionParams must come before
 * the start with position and velocity, because that start derives the acceleration from the
 * duration and final speed. distanceAt gives the length covered along the line, which location
 * turns into a point and places on the terrain or above it.
 */
#include "MMotion/AccelerateMotion.h"

#include <cmath>

#include "MMotion/MotionGeometry.h"
#include "kernel/DataStream.h"
#include "platform/dbg.h"

namespace {
// Aircraft and helicopters fly at least this high above the terrain.
constexpr float kFlyingMargin = 25.0f;
}  // namespace

void AccelerateMotion::setMotionParams(double seconds, float speed) {
    if (!std::isfinite(speed)) {
        plat::dbg::debugOut("AccelerateMotion: a final speed that is not a number was given; 0 is used.\n");
        speed = 0.0f;
    }
    // The comparison also turns a duration that is not a number into 0.
    duration = seconds > 0.0 ? seconds : 0.0;
    finalSpeed = speed;
}

void AccelerateMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                        const Vec3& velocity) {
    startTime = time;
    startPosition = position;
    startAttitude = attitude;
    startVelocity = velocity;
    startSpeed = velocity.length();
    // Going from speed 100 to 200 in 10 s gives 10; slowing down gives a negative value. A zero
    // duration skips the division.
    acceleration = duration > 0.0 ? static_cast<float>((finalSpeed - startSpeed) / duration) : 0.0f;
    // A moving entity faces along its velocity, so the given attitude is replaced and its roll
    // dropped. The clamp keeps rounding from taking asin out of its range.
    if (startSpeed > 0.0f) {
        direction = velocity * (1.0f / startSpeed);
        startAttitude = EulerAngles(Angle(std::asin(std::fmax(-1.0f, std::fmin(1.0f, velocity.z / startSpeed)))),
                                    Angle(0.0f), Angle(safeAtan2(velocity.x, velocity.y)));
    } else {
        // At rest there is no velocity to follow, so the direction comes from the given pitch and
        // yaw. The absolute cosine keeps the horizontal part along the yaw even for a pitch beyond
        // a quarter turn.
        const float p = attitude.pitch.value(), h = attitude.yaw.value();
        const float level = std::fabs(std::cos(p));
        direction = Vec3(std::sin(h) * level, std::cos(h) * level, std::sin(p));
    }
}

void AccelerateMotion::stopModelMotion(const SimTime& time) {
    ProfileMotion::stopModelMotion(time);
    startSpeed = 0.0f;
    acceleration = 0.0f;
    finalSpeed = 0.0f;
}

double AccelerateMotion::distanceAt(double e) const {
    // With start speed 100, acceleration 10 and duration 10, the ramp covers 1500; at 12 s the two
    // extra seconds at 200 make it 1900.
    if (e < duration) return startSpeed * e + acceleration * e * e / 2.0;
    return startSpeed * duration + acceleration * duration * duration / 2.0 + (e - duration) * finalSpeed;
}

float AccelerateMotion::absVelocity(const SimTime& t) {
    const double e = t.seconds() - startTime.seconds();
    if (e < duration) return static_cast<float>(startSpeed + acceleration * e);
    return finalSpeed;
}

Pose AccelerateMotion::location(const SimTime& t) {
    const double e = t.seconds() - startTime.seconds();
    const Vec3 p = startPosition + direction * static_cast<float>(distanceAt(e));
    float height = 0.0f;
    if (_category == 2 || _category == 3) height = std::fmax(p.z - terrainHeightUnderPoint(p), kFlyingMargin);
    return placeOnTerrain(p, startAttitude, direction, height);
}

Vec3 AccelerateMotion::linAcceleration(const SimTime& t) {
    if (t.seconds() - startTime.seconds() >= duration) return Vec3();
    return direction * acceleration;
}

SimTime AccelerateMotion::timeToPass(const SimTime& t, float d) {
    if (d < 0.0f) return SimTime(kSimTimeNever);
    const double e = t.seconds() - startTime.seconds();
    if (e >= duration) return distanceRule(finalSpeed, d);
    const float v = absVelocity(t);
    const float a = acceleration;
    if (a == 0.0f) return distanceRule(v, d);
    // The square of the speed after covering d: v * v + 2 * a * d. Zero means the entity just
    // reaches d as its speed runs out.
    const float q = v * v + 2.0f * a * d;
    if (q == 0.0f) return SimTime(-v / a);
    // A distance the motion cannot cover before it stops is never covered.
    if (q < 0.0f) return SimTime(kSimTimeNever);
    // While slowing down, r is negative, so root1 is the earlier crossing. For v = 20, a = -2 and
    // d = 75, q is 100 and r is -5, giving root1 = 5 s and root2 = 15 s.
    const float r = std::sqrt(q) / a;
    const float root1 = -v / a + r, root2 = -v / a - r;
    if (a <= 0.0f) return SimTime(root1 >= 0.0f ? root1 : kSimTimeNever);
    if (root1 >= 0.0f) return SimTime(root1);
    if (root2 >= 0.0f) return SimTime(root2);
    return SimTime(kSimTimeNever);
}

void AccelerateMotion::writeState(DataStream& s) const {
    s.writeDouble(duration).writeFloat(finalSpeed).writeDouble(startTime.seconds()).writeVec3(startPosition);
    s.writeOrientation(startAttitude).writeFloat(startSpeed).writeFloat(acceleration).writeVec3(direction);
    s.writeDouble(endTime.seconds()).writeDouble(freezeTime.seconds());
}

bool AccelerateMotion::readState(DataStream& s) {
    // The fields are read in the order writeState writes them, into locals first, so that a failed
    // read leaves the motion untouched.
    const double d = s.readDouble();
    const float fs = s.readFloat();
    const double st = s.readDouble();
    const Vec3 sp = s.readVec3();
    const EulerAngles a = s.readOrientation();
    const float v0 = s.readFloat(), acc = s.readFloat();
    const Vec3 dir = s.readVec3();
    const double et = s.readDouble(), ft = s.readDouble();
    if (s.readFailed() || d < 0.0) {
        plat::dbg::debugOut("AccelerateMotion: a recorded state was short, mistagged or out of range; kept.\n");
        return false;
    }
    duration = d;
    finalSpeed = fs;
    startTime = st;
    startPosition = sp;
    startAttitude = a;
    startSpeed = v0;
    acceleration = acc;
    direction = dir;
    endTime = et;
    freezeTime = ft;
    return true;
}
