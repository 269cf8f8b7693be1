#include "MMotion/DestructionMotion.h"

#include "MMotion/MMotion.h"
#include "kernel/DataStream.h"
#include "kernel/SimHelpers.h"

void DestructionMotion::setMotionParams(double lower, double upper) {
    seedSimRandom();
    const double r = static_cast<double>(simRandom()) / 32767.0;
    duration = lower + r * (upper - lower);
}

void DestructionMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                         const Vec3& velocity) {
    ProfileMotion::startModelMotion(time, position, attitude, velocity);
    endTime = SimTime(time.seconds() + duration);
    breakTime = time;
}

void DestructionMotion::freezeMotion(const SimTime& time) {
    ProfileMotion::freezeMotion(time);
    if (_owner) _owner->recordStateQuery();
}

void DestructionMotion::resumeMotion(const SimTime& time) {
    breakTime += time.seconds() - freezeTime.seconds();
    ProfileMotion::resumeMotion(time);
    if (_owner) _owner->recordStateQuery();
}

void DestructionMotion::motionRequest(const SimTime&, int id, int* answer, void*, void*) {
    if (!answer) return;
    if ((id >= 23 && id <= 31) || id == 54 || (id >= 85 && id <= 90)) *answer = 0;
}

void DestructionMotion::writeState(DataStream& s) const {
    s.writeDouble(startTime.seconds());
    s.writeDouble(endTime.seconds());
    s.writeDouble(duration);
    s.writePose(Pose(startPosition, startAttitude));
}
