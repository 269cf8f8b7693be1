/*
 * Keeps the start pose and time base shared by the profile motions; starting, stopping and the
 * setters replace them, while resuming only shifts the times.
 */
#include "MMotion/ProfileMotion.h"

void ProfileMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                     const Vec3& velocity) {
    startTime = time;
    startPosition = position;
    startAttitude = attitude;
    startVelocity = velocity;
}

void ProfileMotion::resumeMotion(const SimTime& time) {
    // Frozen at 40 and resumed at 55, both times move by 15, so the elapsed time goes on where it
    // stood.
    const double paused = time.seconds() - freezeTime.seconds();
    startTime += paused;
    endTime += paused;
}

void ProfileMotion::stopModelMotion(const SimTime& time) {
    // Asked first, because an override of location may compute the pose from the fields
    // overwritten below.
    Pose at = location(time);
    startTime = time;
    startPosition = at.position;
    startAttitude = at.angles;
    startVelocity = Vec3();
}

SimTime ProfileMotion::timeToPass(const SimTime& t, float distance) { return distanceRule(absVelocity(t), distance); }

void ProfileMotion::setPosition(const SimTime& time, const Vec3& position) {
    startPosition = position;
    startTime = time;
    paramsChanged();
}

void ProfileMotion::setAttitude(const SimTime& time, const EulerAngles& attitude) {
    startAttitude = attitude;
    startTime = time;
    paramsChanged();
}

SimTime distanceRule(float speed, float distance) {
    if (speed == 0.0f) return SimTime(kSimTimeNever);
    return SimTime(distance / speed);
}
