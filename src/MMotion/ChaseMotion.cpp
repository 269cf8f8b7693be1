/*
 * Answers motion queries by extrapolating one constant-acceleration segment from its start time.
 * startModelMotion opens a segment with no rates or accelerations, and derived motions rewrite the
 * segment as they re-plan. Queries before the segment start get its start values.
 */
#include "MMotion/ChaseMotion.h"

#include "MMotion/MMotion.h"
#include "kernel/DataStream.h"

void ChaseMotion::startModelMotion(const SimTime& time, const Vec3& p, const EulerAngles& a, const Vec3& v) {
    segmentTime = time;
    segmentPosition = p;
    segmentAttitude = a;
    segmentVelocity = v;
    segmentAngularRate = EulerAngles();
    segmentAcceleration = Vec3();
    segmentAngularAcceleration = EulerAngles();
    // Runs last, so an override finds the new segment already in place.
    startHook();
}

Vec3 ChaseMotion::linVelocity(const SimTime& t) {
    return segmentVelocity + segmentAcceleration * static_cast<float>(segmentElapsed(t));
}

EulerAngles ChaseMotion::angVelocity(const SimTime& t) {
    return segmentAngularRate + segmentAngularAcceleration * static_cast<float>(segmentElapsed(t));
}

Vec3 ChaseMotion::position(const SimTime& t) {
    const float dt = static_cast<float>(segmentElapsed(t));
    // At 100 m/s and 30 m/s², 0.1 s gives 10 + 0.15 = 10.15 m.
    return segmentPosition + segmentVelocity * dt + segmentAcceleration * (0.5f * dt) * dt;
}

EulerAngles ChaseMotion::attitude(const SimTime& t) {
    const float dt = static_cast<float>(segmentElapsed(t));
    return segmentAttitude + segmentAngularRate * dt + segmentAngularAcceleration * (dt * dt * 0.5f);
}

void ChaseMotion::resetState() {
    segmentTime = 0.0;
    segmentPosition = segmentVelocity = segmentAcceleration = Vec3();
    segmentAttitude = segmentAngularRate = segmentAngularAcceleration = EulerAngles();
    notifyOwnerState();
}

void ChaseMotion::notifyOwnerState() {
    if (_owner) _owner->recordStateQuery();
}

void ChaseMotion::writeState(DataStream& s) const {
    // CmGuidedMotion::readState reads back this same order: the time, then position, velocity and
    // acceleration poses.
    s.writeDouble(segmentTime.seconds());
    s.writePose(Pose(segmentPosition, segmentAttitude));
    s.writePose(Pose(segmentVelocity, segmentAngularRate));
    s.writePose(Pose(segmentAcceleration, segmentAngularAcceleration));
}
