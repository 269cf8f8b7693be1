#include "MMotion/AccelerateMotion.h"

#include <cmath>

#include "MMotion/MotionGeometry.h"

namespace {
// The elapsed time of the run, never negative.
double elapsedSince(const SimTime& start, const SimTime& t) {
    double e = t.seconds() - start.seconds();
    return e > 0.0 ? e : 0.0;
}
}  // namespace

void AccelerateMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                        const Vec3& velocity) {
    ProfileMotion::startModelMotion(time, position, attitude, velocity);
    startSpeed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    const bool limited = duration > 0.0 && duration < kSimTimeUnset;
    acceleration = limited ? static_cast<float>((finalSpeed - startSpeed) / duration) : 0.0f;
}

void AccelerateMotion::stopModelMotion(const SimTime& time) {
    ProfileMotion::stopModelMotion(time);
    startSpeed = 0.0f;
    acceleration = 0.0f;
    finalSpeed = 0.0f;
}

float AccelerateMotion::absVelocity(const SimTime& t) {
    const double e = elapsedSince(startTime, t);
    if (e < duration) return static_cast<float>(startSpeed + acceleration * e);
    return finalSpeed;
}

Pose AccelerateMotion::location(const SimTime& t) {
    const double e = elapsedSince(startTime, t);
    double s;
    if (e < duration) {
        s = startSpeed * e + 0.5 * acceleration * e * e;
    } else {
        s = startSpeed * duration + 0.5 * acceleration * duration * duration + finalSpeed * (e - duration);
    }
    const float h = startAttitude.yaw.value();
    const Vec3 along(std::sin(h), std::cos(h), 0.0f);
    return Pose(startPosition + along * static_cast<float>(s), startAttitude);
}

Vec3 AccelerateMotion::linVelocity(const SimTime& t) {
    const float h = startAttitude.yaw.value();
    return Vec3(std::sin(h), std::cos(h), 0.0f) * absVelocity(t);
}

Vec3 AccelerateMotion::linAcceleration(const SimTime& t) {
    if (elapsedSince(startTime, t) >= duration) return Vec3();
    const float h = startAttitude.yaw.value();
    return Vec3(std::sin(h), std::cos(h), 0.0f) * acceleration;
}

SimTime AccelerateMotion::timeToPass(const SimTime& t, float d) {
    if (d < 0.0f) return SimTime(kSimTimeNever);
    const double e = t.seconds() - startTime.seconds();
    if (e >= duration) return distanceRule(finalSpeed, d);
    const float v = absVelocity(t);
    const float a = acceleration;
    if (a == 0.0f) return distanceRule(v, d);
    const float q = v * v + 2.0f * a * d;
    if (q == 0.0f) return SimTime(-v / a);
    // A distance the motion cannot cover before it stops is never covered.
    if (q < 0.0f) return SimTime(kSimTimeNever);
    const float r = std::sqrt(q) / a;
    const float root1 = -v / a + r, root2 = -v / a - r;
    if (a <= 0.0f) return SimTime(root1 >= 0.0f ? root1 : kSimTimeNever);
    if (root1 >= 0.0f) return SimTime(root1);
    if (root2 >= 0.0f) return SimTime(root2);
    return SimTime(kSimTimeNever);
}
