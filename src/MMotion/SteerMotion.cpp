#include "MMotion/SteerMotion.h"

#include "MMotion/MotionGeometry.h"

void SteerMotion::setMotionParams(float v, const Vec3& p) {
    value = v;
    point = p;
    point.z = p.z - terrainHeightUnder(p);
    endTime = kSimTimeNever;
}

void SteerMotion::stopModelMotion(const SimTime& time) {
    heldPose = location(time);
    stopped = true;
    endTime = time;
}
