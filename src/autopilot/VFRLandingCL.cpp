/*
 * Lays out a whole landing in advance as six phases: four legs between points fixed to the runway,
 * the touchdown and the taxi. initWithPose computes the points and gives each leg a radius
 * condition and the touchdown a speed condition as listener; nextPhase then starts the phases in
 * the order they were appended. The settings are read first because the heights and the last leg's
 * speed depend on them.
 */
#include "autopilot/VFRLandingCL.h"

#include "MMotion/MMotion.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/AutopilotMath.h"
#include "kernel/Matrix3d.h"
#include "platform/ini.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {

float setting(const char* key, int def) {
    return float(int32_t(plat::ini::getInt("VFRLanding", key, def, FinalApproachAndStopCL::kSettingsFile)));
}

float yawOf(float runwayDegrees, float turn) {
    // The sum is brought under 360 first: runway 90 with a turn of 270 gives heading 0.
    return wrapDiff(0.0f, std::fmod(runwayDegrees + turn, 360.0f) * kRadiansPerDegree);
}

}  // namespace

void VFRLandingCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                                ListenerCondition* listener) {
    heightAboveZebra = setting("_heightAboveZebra", 60);
    landingHeightP5 = setting("_LANDING_HEIGHT_P5", 670);
    velToPoint5 = setting("_velToPoint5", 100);
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    nextIndex = -1;
    const bool big = aircraftType() == 212;
    target = pose;
    // The airbase is the one nearest to the given pose, not to the aircraft. Without one, no phase
    // is appended here.
    AirbaseTower* tower = airfield::nearestTower(pose.position);
    if (!tower) return;
    const float h = float(tower->runwayHeading());
    Vec3 l = tower->lineupLocation();
    l.z = terrainHeight(l.x, l.y);
    runwayPose = Pose(l, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(wrapDiff(0.0f, h * kRadiansPerDegree))));
    const Matrix3d axes = Matrix3d::fromEuler(0.0, 0.0, double(h) * double(kRadiansPerDegree));
    // x is to the right of the runway and y along it, so negative values put the circuit on the
    // left and the final approach before the threshold. Heights are added to the terrain height at
    // the line-up location.
    auto point = [&](float x, float y, float height, float turn) {
        const Vec3 offset = axes.rotateVectorInverse(Vec3(x, y, 0.0f));
        return Pose(Vec3(l.x + offset.x, l.y + offset.y, l.z + height),
                    EulerAngles(Angle(0.0f), Angle(0.0f), Angle(yawOf(h, turn))));
    };
    if (big) {
        point2 = point(-9270, 0, 1000, 270);
        point3 = point(-9270, -11124, 800, 180);
        point4 = point(0, -12978, 600, 90);
    } else {
        point2 = point(-5562, 0, 1000, 270);
        point3 = point(-5562, -12978, 1300, 180);
        point4 = point(0, -12978, 1300, 90);
    }
    point5 = point(0, -5562, landingHeightP5, 0);
    nearPoint2.reset(1000.0f);
    nearPoint3.reset(1000.0f);
    nearPoint4.reset(2000.0f);
    nearPoint5.reset(500.0f);
    slowEnough.set(motion, 10.0f);
    toPoint2.initWithPose(time, motion, point2, this, &nearPoint2);
    toPoint3.initWithPose(time, motion, point3, this, &nearPoint3);
    toPoint4.initWithPose(time, motion, point4, this, &nearPoint4);
    toPoint5.initWithPose(time, motion, point5, this, &nearPoint5);
    touchdown.initWithPose(time, motion, Pose(Vec3(l.x, l.y, l.z + heightAboveZebra), EulerAngles()), this, &slowEnough);
    // TaxiCL plans its route only when it starts, from where the aircraft then stands.
    taxi.initWithPose(time, motion, target, this, nullptr);
    FlyToPointCL* legs[4] = {&toPoint2, &toPoint3, &toPoint4, &toPoint5};
    for (int i = 0; i < 4; ++i) {
        FlyToPointCL& leg = *legs[i];
        if (big) {
            leg.targetSpeed = 100.0f;
        } else {
            // Smaller types may bank up to about 80 degrees; type 212 keeps the leg's own limits
            // and flies all four legs at 100 m/s.
            leg.fullBankError = leg.maxBank = 1.396f;
            leg.targetSpeed = i < 3 ? 120.0f : velToPoint5;
        }
        leg.fixedThrottle = 0.0f;
        appendPhase(&leg);
    }
    appendPhase(&touchdown);
    appendPhase(&taxi);
}

void VFRLandingCL::nextPhase(const SimTime& time) {
    ++nextIndex;
    // Index 2 is the leg to point 4, so flaps and gear come down as the base leg begins.
    if (nextIndex == 2) {
        setFlaps(time, true);
        setGear(time, true);
    }
    // Indexes 0 to 5 match the append order; the call after the taxi gives 6 and ends the landing.
    if (nextIndex >= 0 && nextIndex <= _lastPhase) {
        _phaseIndex = int16_t(nextIndex);
        _phases[nextIndex]->nextPhase(time);
        return;
    }
    scheduleRing(time, kRingPeriod);
    setThrottle(0.0f);
    finish(time, 0);
}
