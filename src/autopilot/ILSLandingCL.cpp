/*
 * Flies a landing by choosing a steering law on every step from the horizontal distance to the
 * target. Beyond 20 km it sets up the runway geometry once, which the later bands rely on, and
 * steers for the point 9 km out; from there to 9 km it steers for the point 4 km out. Closer in,
 * straightIn flies the glide and the flare until it captures a pitch or the target is within 200
 * m. The landing law then takes over and stays in force through touchdown, roll-out and stop.
 */
#include "autopilot/ILSLandingCL.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "SimUnit/GameEvent.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/Matrix3d.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {
constexpr int kLoadFactor = 0, kOnGround = 27;
constexpr int kChute = GameEvent::LandingParachute, kAutopilotMode = GameEvent::Autopilot;
constexpr float kFar = 20000.0f, kMiddle = 9000.0f, kNear = 4000.0f, kLanding = 200.0f, kGearDown = 6500.0f;
}  // namespace

void ILSLandingCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                                ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    // The approach is flown as a part of this loop: its ring is this loop's.
    approach.initWithPose(time, motion, pose, this, nullptr);
    finalApproach.initWithPose(time, motion, pose, parent, listener);
    stopPlane.initWithPose(time, motion, pose, parent, listener);
    farSetupPending = gearPending = chuteArmed = 1;
    flareCaptured = stopReported = 0;
    flareAdd = capturedPitch = 0.0f;
    targetTerrainHeight = heightAboveTarget = 0.0f;
    point9000 = point4000 = Vec3();
}

void ILSLandingCL::flyToward(const SimTime& time, const Vec3& point) {
    const Vec3& current = approach.targetPose().position;
    // Binds the approach again only when the point or the motion has changed, so a steady target
    // does not restart it on every step.
    if (current.x != point.x || current.y != point.y || current.z != point.z || approach.motion() != _motion) {
        approach.initWithPose(time, _motion, Pose(point, EulerAngles()), this, nullptr);
        approach.fullBankError = approach.maxBank = 0.785f;
        approach.targetSpeed = 200.0f;
        approach.fixedThrottle = 0.0f;
    }
    // The approach is not appended as a phase, so it has to be stepped here.
    approach.step(time);
}

void ILSLandingCL::straightIn(const SimTime& time, float d) {
    AircraftControls* a = aircraft();
    const AutopilotGains& g = autopilotGains();
    const Pose f = ownPose();
    const Vec3 p = _motion->getPosition(time);
    const LoopRates rates = ratesAt(time);
    const Vec3& target = _targetPose.position;
    if (d < kGearDown && gearPending) {
        setGear(time, true);
        gearPending = 0;
    }
    const float reference = a ? a->referenceSpeed(heightAboveTarget, parameter(kLoadFactor, time), 5000.0f) : 70.0f;
    // The speed asked for is 80 knots (41.18 m/s) above the reference, and the throttle never goes
    // beyond half.
    setThrottle(std::fmin(speedThrottle(time, reference + 41.17778f, speedAt(time), f.angles), 0.5f));
    // Turning the offset into the runway's frame leaves the sideways distance from the centre line
    // in x.
    const float lateral = Matrix3d::fromEuler(0.0, 0.0, runwayHeading).rotateVector(target - p).x;
    const float e = wrapDiff(runwayHeading, f.angles.yaw.value());
    // An offset of 1000 m alone asks for the full 45 degrees of bank; the heading error term works
    // against it, so the bank eases as the aircraft turns toward the line.
    const float roll = clampTo(lateral * 0.00078500004f - e * g.changeHeadK * 0.33333334f, -0.785f, 0.785f);
    // Aims half a degree below the line to the target: 5000 m out and 300 m above it, that is -3.4
    // - 0.5 = -3.9 degrees.
    float pitch = safeAtan2(target.z - p.z, d) - 0.5f * kRadiansPerDegree;
    if (heightAboveTarget < 100.0f) {
        if (f.angles.pitch.value() <= 0.0f) {
            // The flare builds up while the path is level or descending: each step adds about 0.1
            // degree, so ten steps raise the demand by one degree. A climbing path clears the sum
            // and asks for level flight.
            flareAdd += 0.0017f;
            pitch += flareAdd;
        } else {
            flareAdd = 0.0f;
            pitch = 0.0f;
        }
    }
    setJoystick(pitchStickAtBank(time, pitch, f, rates), rollStick(time, roll, f, rates));
    const float ownPitch = _motion->getLocation(time).angles.pitch.value();
    const float pathPitch = f.angles.pitch.value();
    // Nose up while the path still sinks by at most 3 degrees counts as a flare. Its path pitch is
    // the start value for landing(), which takes over from the next step.
    if (d < 2000.0f && ownPitch > 0.01f && pathPitch >= -0.052f && pathPitch <= 0.0f) {
        capturedPitch = pathPitch;
        flareCaptured = 1;
    }
}

void ILSLandingCL::landing(const SimTime& time) {
    const float speed = speedAt(time);
    const Pose f = ownPose();
    const LoopRates rates = ratesAt(time);
    // The stop is tested before ground contact, so at 10 m/s or less neither the air law nor the
    // roll-out law runs.
    if (speed <= 10.0f) {
        scheduleRing(time, kRingPeriod);
        // Once: a stop is reported once, however long the caller leaves the loop running.
        if (!stopReported) {
            stopReported = 1;
            sendCockpitCommand(*this, kChute);
            reportLanded(*this);
            Autopilot* ap = autopilot();
            // The mode event is held back while a flight command is active.
            if (!ap || ap->currentCommand() == 0) sendCockpitCommand(*this, kAutopilotMode);
        }
        return;
    }
    if (parameter(kOnGround, time) == 0.0f) {
        // Still airborne, the pitch demand creeps up by 0.0017 rad a step and drops back to -0.017
        // once it is positive, so the aircraft keeps settling. From -0.017 it takes about ten
        // steps to reach level.
        capturedPitch = capturedPitch > 0.0f ? -0.017f : capturedPitch + 0.0017f;
        setThrottle(0.0f);
        setJoystick(pitchStickAtBank(time, capturedPitch, f, rates), rollStick(time, 0.0f, f, rates));
        return;
    }
    setPedals(0.0f);
    setThrottle(0.0f);
    // Sent once in the roll-out; the stop branch above sends the same event again.
    if (chuteArmed) {
        sendCockpitCommand(*this, kChute);
        chuteArmed = 0;
    }
    if (speed < 70.0f) {
        setWheelBrakes(time, true);
        setSpeedBrake(time, true);
    }
    setJoystick(pitchStick(time, 0.0f, f, rates), rollStick(time, 0.0f, f, rates));
}

void ILSLandingCL::step(const SimTime& time) {
    if (_motion && aircraft()) {
        const Vec3 p = _motion->getPosition(time);
        const Vec3& target = _targetPose.position;
        const float d = horizontalDistance(p, target);
        heightAboveTarget = p.z - targetTerrainHeight;
        if (d > kFar) {
            // Runs once per approach. It must come before straightIn, which uses the heading and
            // terrain height stored here.
            if (farSetupPending) {
                farSetupPending = 0;
                targetTerrainHeight = terrainHeight(target.x, target.y);
                AirbaseTower* tower = airfield::nearestTower(target);
                towerIndex = airfield::indexOf(tower);
                runwayHeading = tower ? float(tower->runwayHeading()) * kPi / 180.0f : 0.0f;
                // A unit vector along the landing direction; subtracting it puts both points
                // before the target. With a heading of 90 degrees it is (1, 0), so point9000 lies
                // 9000 m lower in x.
                const Vec3 back(std::sin(runwayHeading), std::cos(runwayHeading), 0.0f);
                point9000 = Vec3(target.x - kMiddle * back.x, target.y - kMiddle * back.y, target.z + 1000.0f);
                point4000 = Vec3(target.x - kNear * back.x, target.y - kNear * back.y, target.z + 1000.0f);
                scheduleRing(time, 0.2);
            }
            flyToward(time, point9000);
        } else if (d > kMiddle && d < kFar) {
            flyToward(time, point4000);
        } else if (d > kLanding && d < kMiddle && !farSetupPending && !flareCaptured) {
            straightIn(time, d);
        } else if (d < kLanding || farSetupPending || flareCaptured) {
            // Latches the landing: inside 9 km a set flag rules out straightIn, so rolling on past
            // 200 m from the target does not bring the glide law back.
            if (d < kLanding || flareCaptured) farSetupPending = 1;
            landing(time);
        }
    }
    ControlLoop::step(time);
}
