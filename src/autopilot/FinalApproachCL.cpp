/*
 * Steers an aircraft down a 5-degree path to its target point at a fixed speed for its weight
 * class. Each step expresses the position in axes tilted along the path, lets the laws turn offset
 * and heading error into bank and pitch targets, and converts those to stick. The tower found at
 * the start supplies the runway heading, so the start has to come before the steps.
 */
#include "autopilot/FinalApproachCL.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "kernel/Matrix3d.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {
constexpr int kMassData = 11;
constexpr float kGlide = 5.0f * kRadiansPerDegree;
}  // namespace

void FinalApproachCL::onStart(const SimTime& time) {
    scheduleRing(time, 0.1);
    if (_motion) towerIndex = airfield::indexOf(airfield::nearestTower(_motion->getPosition(time)));
    if (Autopilot* ap = autopilot()) ap->setGroundWatch(0);
}

// Two sets of laws meet at kGlideEntry. Nearer than that, pitch follows the offset from the glide
// path; farther out it follows the height argument, which the step fills with the entry height
// minus the own height, not with a height over ground.
void FinalApproachCL::laws(const Vec3& q, float e, float p11, const LoopRates& rates, float vz, float height,
                           float& phi, float& theta) const {
    const AutopilotGains& g = autopilotGains();
    const bool heavy = airfield::isHeavy(aircraftType());
    // The table value divides the heading term: one that is not positive counts as 1.
    if (!(std::isfinite(p11) && p11 > 0.0f)) p11 = 1.0f;
    float b = heavy ? 0.08f : 0.15f;
    // Below the path the correction is cut to 0.3. For a light aircraft without pitch rate, 20 m
    // above asks for 2 degrees and 20 m below for 5.9 degrees, the constant 5 included.
    if (q.z < 0.0f) b *= 0.3f;
    const float r0 = rates.pitch * 180.0f / kPi;
    if (q.y > -kGlideEntry) {
        float pitchDeg;
        if (heavy) {
            // A heavy aircraft gets a quarter of the summed command and at most 30 degrees of
            // bank, a light one the full sum and up to 80. The yaw rate term damps the turn.
            phi = clampTo((e / p11 * g.changeHeadK - 0.0013962634f * q.x - rates.yaw * g.changeHeadBeta * 10.0f) * 0.25f,
                          -0.5235988f, 0.5235988f);
            pitchDeg = -q.z * b - r0 * 0.5f;
        } else {
            phi = clampTo(e / p11 * g.changeHeadK - 0.0013962634f * q.x - rates.yaw * g.changeHeadBeta * 6.0f,
                          -1.3962634f, 1.3962634f);
            pitchDeg = -q.z * b - r0 * 0.5f + 5.0f;
        }
        theta = std::isfinite(pitchDeg) ? kmath::wrapDegrees(pitchDeg) * kRadiansPerDegree : 0.0f;
    } else {
        // Far out the sideways offset counts about eleven times less than near the runway, which
        // keeps a large offset from swamping the heading term.
        phi = clampTo(e * g.changeHeadK * 0.33333334f - 0.0001255181f * q.x - rates.yaw * g.changeHeadBeta,
                      -1.3962634f, 1.3962634f);
        const float k = heavy ? kPi / 36.0f : kPi / 9.0f;
        const float dz = height;
        // The height gain of a heavy aircraft is a quarter of a light one's; both are limited to
        // 20 degrees.
        theta = wrapDiff(0.0f, clampTo(dz * k * g.changeAltK * 0.002f - vz * g.changeAltBeta, -kPi / 9.0f, kPi / 9.0f));
    }
}

void FinalApproachCL::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion || !aircraft()) return;
    const Vec3 v = velocityAt(time);
    const Pose f = ownPose();
    const Vec3 p = _motion->getPosition(time);
    const Vec3& r = _targetPose.position;
    AirbaseTower* tower = airfield::towerAt(towerIndex);
    // Without a tower the yaw of the target pose serves as the runway heading.
    const float h = tower ? airfield::runwayHeading(*tower) : _targetPose.angles.yaw.value();
    // In these axes q.y is negative before the touchdown point and q.z is the height above the
    // glide path.
    const Vec3 q = Matrix3d::fromEuler(-kGlide, 0.0, h).rotateVector(p - r);
    if (notifyListener(time, Pose(p, f.angles))) {
        scheduleRing(time, kRingPeriod);
        setPedals(0.0f);
        finish(time, 0);
        return;
    }
    const bool heavy = airfield::isHeavy(aircraftType());
    const float speed = speedAt(time);
    setThrottle(std::fmin(1.0f, speedThrottle(time, heavy ? 87.50278f : 82.35556f, speed, f.angles)));
    const float e = wrapDiff(f.angles.yaw.value(), h);
    const LoopRates rates = ratesAt(time);
    // Far out: toward the glide-path entry height (9270 m x sin 5 degrees above the point).
    const float dz = r.z + 807.93f - p.z;
    float phi = 0.0f, theta = 0.0f;
    laws(q, e, parameter(kMassData, time), rates, v.z, dz, phi, theta);
    const float roll = rollStick(time, phi, f, rates);
    const float pitch = pitchStickAtBank(time, theta, f, rates);
    setJoystick(pitch, roll);
}
