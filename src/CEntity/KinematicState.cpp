/*
 * Extrapolates an entity's position, attitude and velocity from poses that arrive now and then.
 * addSample screens a pose, then either restarts all nine channels through reset or feeds them one
 * by one. location, angles and linVelocity read the channels at a given time, while refreshDerived
 * keeps the figures that follow from them for one time until new data arrives, and getParameter
 * mostly answers from those. The track points are a separate store, which trackMotion fits without
 * touching the channels.
 */
#include "CEntity/KinematicState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CEntity/EntityWorld.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/Angle.h"
#include "kernel/Matrix3d.h"
#include "platform/dbg.h"

float KinematicState::staleSampleLimit = 2.5f;

namespace {
double clockNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

bool playingBack() {
    return theSimGameEventHandler && theSimGameEventHandler->playingBack();
}

float clampUnit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }
}  // namespace

KinematicState::KinematicState(int historyLength) : _historyLength(historyLength) {
    // Assignment replaces the whole channel, range and frozen flag included, so the ranges and
    // flags below have to be set after it.
    for (FilteredChannel& c : channels) c = FilteredChannel(historyLength);
    staleSampleLimit = playingBack() ? 0.3f : 2.5f;
    // Heading and roll cross a seam at pi. With the range set, a step from 3.1 to -3.1 counts as
    // about 0.08 rad onward instead of 6.2 back.
    channels[HEADING].setRange(-kmath::kPi, kmath::kPi, true);
    channels[ROLL].setRange(-kmath::kPi, kmath::kPi, true);
    setPositionFrozen(false);
    setPositionDriven(true);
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
    // setTimeConstant stops at ROLL, so the velocity channels get their smoothing here.
    for (int i = VX; i <= VZ; ++i) channels[i].setTimeConstant(1.0);
    needsReset = true;
    _derivedValid = false;
}

void KinematicState::addSample(const Pose& pose, double t) { addSample(pose, t, clockNow()); }

void KinematicState::addSample(const Pose& pose, double t, double now) {
    const float parts[6] = {pose.position.x, pose.position.y, pose.position.z,
                            pose.angles.pitch.value(), pose.angles.roll.value(), pose.angles.yaw.value()};
    // All six parts are checked before a channel is touched, so a pose is taken whole or not at
    // all. A NaN let in would stay, because each re-aim starts from the channel's present value.
    bool finite = std::isfinite(t) && std::isfinite(now);
    for (float p : parts) finite = finite && std::isfinite(p);
    if (!finite) {
        plat::dbg::debugOut("KinematicState: a sample with a non-finite time or pose was dropped.\n");
        return;
    }
    for (float p : parts) {
        if (std::fabs(p) > kMaxSampleMagnitude) {
            plat::dbg::debugOut("KinematicState: a sample with an out-of-range pose was dropped.\n");
            return;
        }
    }
    // Keeps the age from going negative and the channels from aiming at a sample that lies ahead
    // of now.
    if (t > now) t = now;
    const double age = now - t;
    // After a long gap the old motion says nothing about the new pose. With a limit of 2.5, a
    // sample stamped 10 and taken at 13 restarts the channels at 10 with zero velocity, since one
    // pose tells no motion.
    if (needsReset || age > staleSampleLimit) {
        setPositionFrozen(false);
        reset(t, pose, Vec3());
        // reset has just raised this flag; left up, it would make the next sample restart the
        // channels again instead of joining the history.
        needsReset = false;
        return;
    }
    channels[X].addSample(pose.position.x, t, now);
    channels[Y].addSample(pose.position.y, t, now);
    channels[Z].addSample(pose.position.z, t, now);
    channels[HEADING].addSample(pose.angles.yaw.value(), t, now);
    channels[PITCH].addSample(pose.angles.pitch.value(), t, now);
    channels[ROLL].addSample(pose.angles.roll.value(), t, now);
    if (!positionDriven) {
        // Must follow the position channels' addSample calls, as it reads the rates they have just
        // re-aimed.
        for (int i = 0; i < 3; ++i) channels[VX + i].addSample(channels[X + i].rateAt(t), t, now);
    }
    _derivedValid = false;
}

Vec3 KinematicState::location(double t) const {
    Vec3 p(channels[X].valueAt(t, true), channels[Y].valueAt(t, true), channels[Z].valueAt(t, true));
    if (groundOffset != kNoGroundClamp) {
        float h = worldTerrainHeight(p.x, p.y);
        // With terrain at 100 and an offset of 2, a z of 97 is raised to 98.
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
    // The time is compared exactly; reset and each sample fed to the channels clear the flag, so
    // new data at the same t is still worked out afresh.
    if (_derivedValid && t == derivedTime) return;
    _derivedValid = true;
    attitude = angles(t);
    position = location(t);
    float vx = channels[VX].valueAt(t, true), vy = channels[VY].valueAt(t, true), vz = channels[VZ].valueAt(t, true);
    derivedTime = t;
    speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    horizontalSpeed = std::sqrt(vx * vx + vy * vy);
    Vec3 b = Matrix3d::fromEuler(attitude.pitch.value(), attitude.roll.value(), attitude.yaw.value()).rotateVector(linVelocity(t));
    // Body y points forward and z up, so sinking relative to the nose gives a positive angle: b.y
    // = 100 and b.z = -10 give about 0.1 rad.
    angleOfAttack = std::atan2(-b.z, b.y);
    // At rest there is no airflow to slip against.
    sideslip = speed > 0.0f ? std::asin(clampUnit(b.x / speed)) : 0.0f;
    // clampUnit lets NaN through, because both its comparisons fail on it.
    if (!std::isfinite(sideslip)) sideslip = 0.0f;
}

float KinematicState::loadFactor(double t) const {
    constexpr float kGravity = 9.80665f;
    // What the wings carry: the acceleration with gravity's support, along the body's up axis.
    const Vec3 a(channels[VX].rateAt(t), channels[VY].rateAt(t), channels[VZ].rateAt(t) + kGravity);
    const EulerAngles at = angles(t);
    const Vec3 b = Matrix3d::fromEuler(at.pitch.value(), at.roll.value(), at.yaw.value()).rotateVector(a);
    const float n = b.z / kGravity;
    return std::isfinite(n) ? std::clamp(n, -kMaxLoadFactor, kMaxLoadFactor) : 0.0f;
}

void KinematicState::addTrackPoint(double t, const Vec3& position) {
    // A ring: once it is full, the point added longest ago is overwritten, whatever its time.
    _track[_trackNext] = TrackPoint{t, position};
    _trackNext = (_trackNext + 1) % kTrackPoints;
    if (_trackCount < kTrackPoints) ++_trackCount;
}

bool KinematicState::trackMotion(double t, Vec3& velocity, Vec3& acceleration) const {
    // Least squares in u = time - t: p = c0 + c1 u + c2 u^2, one set of normal equations for the
    // three axes.
    double s[5] = {}, r[3][3] = {};
    int n = 0;
    for (int i = 0; i < _trackCount; ++i) {
        const double u = _track[i].t - t;
        if (std::fabs(u) > kTrackSpan) continue;
        ++n;
        double power = 1.0;
        // s[k] sums u to the power k, so s[0] ends up as the number of points used.
        for (double& sk : s) sk += power, power *= u;
        const double p[3] = {_track[i].position.x, _track[i].position.y, _track[i].position.z};
        for (int a = 0; a < 3; ++a) r[a][0] += p[a], r[a][1] += p[a] * u, r[a][2] += p[a] * u * u;
    }
    velocity = acceleration = Vec3();
    if (n < 2) return false;
    double c1[3], c2[3] = {0.0, 0.0, 0.0};
    const double d2 = s[0] * s[2] - s[1] * s[1];
    const double d3 = s[0] * (s[2] * s[4] - s[3] * s[3]) - s[1] * (s[1] * s[4] - s[2] * s[3]) + s[2] * (s[1] * s[3] - s[2] * s[2]);
    // The determinant vanishes when the points share fewer than three distinct times, and is tiny
    // when they crowd together: three points 0.02 s apart give about 2.6e-10 and fall back to the
    // straight line.
    const bool quadratic = n >= 3 && std::fabs(d3) > 1e-9;
    if (!quadratic && std::fabs(d2) <= 1e-12) return false;
    // Points 0, 0 and 2 at u = -1, 0 and 1 give d3 = 4, c1 = 1 and c2 = 1, hence velocity 1 and
    // acceleration 2.
    for (int a = 0; a < 3; ++a) {
        const double* y = r[a];
        if (quadratic) {
            // Cramer's rule over [[s0 s1 s2] [s1 s2 s3] [s2 s3 s4]].
            c1[a] = (s[0] * (y[1] * s[4] - s[3] * y[2]) - y[0] * (s[1] * s[4] - s[3] * s[2]) + s[2] * (s[1] * y[2] - y[1] * s[2])) / d3;
            c2[a] = (s[0] * (s[2] * y[2] - y[1] * s[3]) - s[1] * (s[1] * y[2] - y[1] * s[2]) + y[0] * (s[1] * s[3] - s[2] * s[2])) / d3;
        } else {
            c1[a] = (s[0] * y[1] - s[1] * y[0]) / d2;
        }
    }
    // At u = 0 the parabola's slope is c1 and its second derivative twice c2.
    velocity = Vec3(float(c1[0]), float(c1[1]), float(c1[2]));
    acceleration = Vec3(float(2.0 * c2[0]), float(2.0 * c2[1]), float(2.0 * c2[2]));
    return std::isfinite(velocity.length()) && std::isfinite(acceleration.length());
}

double KinematicState::timeToTravel(double t, float distance) {
    refreshDerived(t);
    if (speed == 0.0f) return std::numeric_limits<double>::infinity();
    return static_cast<double>(distance) / speed;
}

bool KinematicState::getParameter(int id, double t, float& out) {
    if (positionDriven) return false;
    refreshDerived(t);
    switch (id) {
        case 0: out = playingBack() ? loadFactor(t) : 0.0f; return true;
        case 14: out = 0.0f; return true;
        case 1: out = attitude.pitch.degrees(); return true;
        case 2: out = attitude.yaw.degrees(); return true;
        case 3: out = attitude.roll.degrees(); return true;
        case 4:
        // In radians, like the sideslip below, whereas the three attitude angles above are in
        // degrees.
        case 19: out = angleOfAttack; return true;
        case 5: out = speed; return true;
        case 6: out = horizontalSpeed; return true;
        case 7: out = channels[Z].rateAt(t); return true;
        case 8: out = sideslip; return true;
        case 16: {
            const float knots = speed * 1.9438444f;
            const float feet = position.z * 3.28084f;
            // Worked in knots and feet, then turned back to metres per second: 100 m/s gives about
            // 98.6 at z = 0 and about 86 at z = 3048. Results under 50 knots read as 0.
            const float ias = ((3.1825e-9f * knots - 1.305e-5f) * feet + 1.0017f) * knots - 3.122f;
            if (ias < 50.0f)
                out = 0.0f;
            else if (ias > 999.0f)
                out = 999.0f * 0.5144445f;
            else
                out = ias * 0.5144445f;
            return true;
        }
        case 17: out = throttle; return true;
        default: return false;
    }
}

void KinematicState::stickFromRates(float out[3]) const { stickFromRates(out, clockNow()); }

void KinematicState::stickFromRates(float out[3], double now) const {
    // The divisors are the rates, in radians per second, that count as full deflection. Pitch is
    // negated: a pitch rate of 0.2 gives -0.5.
    out[1] = clampUnit(channels[ROLL].rateAt(now) / 2.0f);
    out[0] = clampUnit(-(channels[PITCH].rateAt(now) / 0.4f));
    out[2] = clampUnit(channels[HEADING].rateAt(now) / 0.7f);
}

void KinematicState::setPositionDriven(bool on) {
    positionDriven = on;
    // Relies on the channel numbers running from attitude straight into velocity; the position
    // channels keep their own frozen flags.
    for (int i = HEADING; i <= VZ; ++i) channels[i].frozen = on ? 1 : 0;
}

void KinematicState::setPositionFrozen(bool on) {
    for (int i = X; i <= Z; ++i) channels[i].frozen = on ? 1 : 0;
}

void KinematicState::setTimeConstant(double c) {
    for (int i = X; i <= ROLL; ++i) channels[i].setTimeConstant(c);
}
