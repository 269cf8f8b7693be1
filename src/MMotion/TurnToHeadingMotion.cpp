/*
 * Plans the whole turn at the start: the signed rate for the shorter side, the time it takes and
 * the pose in which it ends. The queries choose by the time since startTime between the circle, up
 * to turnDuration, and what follows it: a straight run with the bank rolling out, or the end pose
 * when there is no speed. A turn rate of zero skips the circle altogether.
 */
#include "MMotion/TurnToHeadingMotion.h"

#include <cmath>

#include "MMotion/MotionGeometry.h"
#include "platform/dbg.h"

namespace {
const float kPi = Angle::pi().value();
const float kTwoPi = 2.0f * kPi;
constexpr float kRollRate = 0.2f;
}  // namespace

void TurnToHeadingMotion::setMotionParams(float rate, float headingDegrees) {
    if (!std::isfinite(rate) || !std::isfinite(headingDegrees)) {
        plat::dbg::debugOut("TurnToHeadingMotion: a rate or heading that is not a number was given; no turn.\n");
        rate = 0.0f;
        headingDegrees = 0.0f;
    }
    _rate = rate;
    targetHeading = headingDegrees * kPi / 180.0f;
    endTime = kSimTimeNever;
}

void TurnToHeadingMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                           const Vec3& velocity) {
    const Vec3 track = beginTurn(time, position, attitude, velocity);
    // A moving entity faces along its track; a standing one keeps the yaw it was given.
    if (circle.speed > 0.0f) startAttitude.yaw = Angle(safeAtan2(track.x, track.y));
    const float yaw = startAttitude.yaw.value();
    const float roll = startAttitude.roll.value();

    // The shorter way; a given rate is taken as a right turn and flipped for a left one. The
    // difference is folded first, so a heading given beyond a full turn cannot ask for a
    // negative time.
    float rate = _rate;
    // The remainder keeps its sign and lies within a full turn either way. A difference of 340
    // degrees becomes 20 with the rate flipped, -340 becomes 20 with the rate as given, and -30
    // becomes 30 with the rate flipped.
    float d = std::fmod(targetHeading - yaw, kTwoPi);
    if (d >= 0.0f && d > kPi) {
        d = kTwoPi - d;
        rate = -rate;
    } else if (d < 0.0f) {
        if (std::fabs(d) > kPi) {
            d = kTwoPi - std::fabs(d);
        } else {
            d = std::fabs(d);
            rate = -rate;
        }
    }
    if (d == 0.0f) rate = 0.0f;
    circle.turnRate = rate;
    turnDuration = 0.0;
    rollOutTime = 0.0;
    straightVelocity = Vec3();

    if (rate != 0.0f) {
        // A quarter turn of 1.57 rad at 0.1 rad/s takes 15.7 s.
        turnDuration = d / std::fabs(rate);
        if (circle.speed > 0.0f) {
            circle.plan(startPosition, rightOf(track, circle.speed), roll, true);
            endPose = fitted(Pose(circle.positionAt(turnDuration, startPosition), circle.attitudeAt(turnDuration)));
            // Taken at the very end of the circle, so that the straight run carries on in the
            // direction reached there.
            straightVelocity = circle.velocityAt(turnDuration);
            // A bank of 0.5 rad rolls out in 2.5 s.
            rollOutTime = std::fabs(circle.bankAngle) / kRollRate;
        } else {
            circle.planOnTheSpot(yaw, roll);
            EulerAngles end = startAttitude;
            end.yaw = Angle(targetHeading);
            endPose = Pose(startPosition, end);
        }
    } else {
        straightVelocity = track;
    }
    onStarted();
}

void TurnToHeadingMotion::stopModelMotion(const SimTime& time) {
    ProfileMotion::stopModelMotion(time);
    // A stopped turn holds the pose it reached.
    circle.speed = 0.0f;
    // With no rate, location takes its straight branch, and with no straight velocity that branch
    // stays at startPosition.
    circle.turnRate = 0.0f;
    straightVelocity = Vec3();
    onStopped();
}

Pose TurnToHeadingMotion::location(const SimTime& time) {
    const double t = time.seconds() - startTime.seconds();
    if (circle.turnRate == 0.0f) return fitted(Pose(startPosition + straightVelocity * static_cast<float>(t), startAttitude));
    if (t <= turnDuration) return fitted(Pose(circle.positionAt(t, startPosition), circle.attitudeAt(t)));
    if (circle.speed <= 0.0f) return fitted(endPose);
    const double s = t - turnDuration;
    Pose p = endPose;
    const float endRoll = endPose.angles.roll.value();
    // The comparison also catches a rollOutTime of zero before it can divide. A bank of 0.5 with
    // 2.5 s to roll out is down to 0.3 after 1 s.
    p.angles.roll = Angle(s >= rollOutTime ? 0.0f : static_cast<float>(endRoll - endRoll * s / rollOutTime));
    p.position = endPose.position + straightVelocity * static_cast<float>(s);
    return fitted(p);
}

Vec3 TurnToHeadingMotion::linVelocity(const SimTime& time) {
    const double t = time.seconds() - startTime.seconds();
    if (circle.turnRate == 0.0f || t > turnDuration) return straightVelocity;
    return circle.velocityAt(t);
}

EulerAngles TurnToHeadingMotion::angVelocity(const SimTime& time) {
    const double t = time.seconds() - startTime.seconds();
    const float rate = (t <= turnDuration && circle.turnRate != 0.0f) ? circle.turnRate : 0.0f;
    return EulerAngles(Angle(0.0f), Angle(0.0f), Angle(rate));
}

Vec3 TurnToHeadingMotion::linAcceleration(const SimTime& time) {
    const double t = time.seconds() - startTime.seconds();
    if (t > turnDuration || circle.turnRate == 0.0f) return Vec3();
    return circle.accelerationAt(t);
}
