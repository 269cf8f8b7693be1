/*
 * Plans a circle, a turn on the spot or a straight run at the start and answers the queries from
 * that plan by the time since startTime. A turn rate of zero selects the straight run both in the
 * start and in the queries, so the rate has to be set before the start. Stopping reduces the plan
 * to one without speed.
 */
#include "MMotion/TurnMotion.h"

#include <cmath>

#include "MMotion/MotionGeometry.h"
#include "platform/dbg.h"

void TurnMotion::setMotionParams(float rate) {
    if (!std::isfinite(rate)) {
        plat::dbg::debugOut("TurnMotion: a turn rate that is not a number was given; the entity runs straight.\n");
        rate = 0.0f;
    }
    circle.turnRate = rate;
    endTime = kSimTimeNever;
}

void TurnMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                  const Vec3& velocity) {
    const Vec3 track = beginTurn(time, position, attitude, velocity);
    if (circle.turnRate == 0.0f) {
        straightVelocity = track;
        // A standing entity keeps its heading.
        if (circle.speed > 0.0f) startAttitude.yaw = Angle(safeAtan2(velocity.x, velocity.y));
    } else if (circle.speed > 0.0f) {
        circle.plan(startPosition, rightOf(track, circle.speed), startAttitude.roll.value(), true);
    } else {
        // Without speed there is no circle to fly, so only the heading turns, from the start yaw
        // and with the start roll.
        circle.planOnTheSpot(startAttitude.yaw.value(), startAttitude.roll.value());
    }
    onStarted();
}

void TurnMotion::stopModelMotion(const SimTime& time) {
    // The turn on the spot that follows goes on from the heading reached.
    circle.phase = circle.angleAt(time.seconds() - startTime.seconds());
    // The phase above has to be read first, while startTime and the speed still belong to the
    // circle being flown.
    ProfileMotion::stopModelMotion(time);
    circle.speed = 0.0f;
    circle.rollInTime = 0.0;
    circle.bankAngle = startAttitude.roll.value();
    straightVelocity = Vec3();
    onStopped();
}

Pose TurnMotion::location(const SimTime& time) {
    const double t = time.seconds() - startTime.seconds();
    if (circle.turnRate == 0.0f) return fitted(Pose(startPosition + straightVelocity * static_cast<float>(t), startAttitude));
    return fitted(Pose(circle.positionAt(t, startPosition), circle.attitudeAt(t)));
}

Vec3 TurnMotion::linVelocity(const SimTime& time) {
    if (circle.turnRate == 0.0f) return straightVelocity;
    return circle.velocityAt(time.seconds() - startTime.seconds());
}

EulerAngles TurnMotion::angVelocity(const SimTime&) {
    // The yaw rate is the same at all times, so the time is not needed.
    return EulerAngles(Angle(0.0f), Angle(0.0f), Angle(circle.turnRate));
}

Vec3 TurnMotion::linAcceleration(const SimTime& time) {
    if (circle.turnRate == 0.0f) return Vec3();
    return circle.accelerationAt(time.seconds() - startTime.seconds());
}
