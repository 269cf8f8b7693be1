#include "CEntity/KinematicState.h"

#include <cmath>
#include <limits>

#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/Angle.h"
#include "kernel/Matrix3d.h"

KinematicState::KinematicState(int historyLength) : _historyLength(historyLength) {
    channels[HEADING].setRange(-kmath::kPi, kmath::kPi, true);
    channels[ROLL].setRange(-kmath::kPi, kmath::kPi, true);
}

void KinematicState::reset(double t, const Pose& pose, const Vec3& v) {
    channels[X].restart(pose.position.x, t, v.x);
    channels[Y].restart(pose.position.y, t, v.y);
    channels[Z].restart(pose.position.z, t, v.z);
    channels[HEADING].restart(pose.angles.yaw.value(), t, 0.0f);
    channels[PITCH].restart(pose.angles.pitch.value(), t, 0.0f);
    channels[ROLL].restart(pose.angles.roll.value(), t, 0.0f);
    channels[VX].restart(v.x, t, 0.0f);
    channels[VY].restart(v.y, t, 0.0f);
    channels[VZ].restart(v.z, t, 0.0f);
    needsReset = true;
    _derivedValid = false;
}

Vec3 KinematicState::location(double t) const {
    Vec3 p(channels[X].valueAt(t, true), channels[Y].valueAt(t, true), channels[Z].valueAt(t, true));
    if (groundOffset != kNoGroundClamp) {
        float h = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.0f;
        if (p.z + groundOffset < h) p.z = h - groundOffset;
    }
    return p;
}

EulerAngles KinematicState::angles(double t) const {
    return EulerAngles(Angle(channels[PITCH].valueAt(t, true)), Angle(channels[ROLL].valueAt(t, true)),
                       Angle(channels[HEADING].valueAt(t, true)));
}

Vec3 KinematicState::linVelocity(double t) const {
    if (positionDriven) return Vec3(channels[X].rateAt(t), channels[Y].rateAt(t), channels[Z].rateAt(t));
    return Vec3(channels[VX].valueAt(t, true), channels[VY].valueAt(t, true), channels[VZ].valueAt(t, true));
}

void KinematicState::refreshDerived(double t) {
    if (_derivedValid && t == derivedTime) return;
    _derivedValid = true;
    attitude = angles(t);
    position = location(t);
    float vx = channels[VX].valueAt(t, true), vy = channels[VY].valueAt(t, true), vz = channels[VZ].valueAt(t, true);
    derivedTime = t;
    speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    horizontalSpeed = std::sqrt(vx * vx + vy * vy);
    Vec3 b = Matrix3d::fromEuler(attitude.pitch.value(), attitude.roll.value(), attitude.yaw.value()).rotateVector(linVelocity(t));
    angleOfAttack = std::atan2(-b.z, b.y);
    if (speed > 0.0f) {
        float s = b.x / speed;
        sideslip = std::asin(s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s));
    } else {
        sideslip = 0.0f;
    }
}

double KinematicState::timeToTravel(double t, float distance) {
    refreshDerived(t);
    if (speed == 0.0f) return std::numeric_limits<double>::infinity();
    return static_cast<double>(distance) / speed;
}

void KinematicState::setPositionDriven(bool on) {
    positionDriven = on;
    for (int i = HEADING; i <= VZ; ++i) channels[i].frozen = on ? 1 : 0;
}

void KinematicState::setPositionFrozen(bool on) {
    for (int i = X; i <= Z; ++i) channels[i].frozen = on ? 1 : 0;
}
