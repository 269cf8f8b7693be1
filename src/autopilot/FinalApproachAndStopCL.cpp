/*
 * Flies the last part of a landing from the glide path to the stop. The step moves through stages:
 * glide path, flare, rollout above 20 m/s and one set of stop actions, with zebraPassed keeping it
 * from returning to the first. The flare goes on from the pitch target that the glide path left
 * behind. The start must run first, as it loads the settings, finds the runway heading and resets
 * the one-time flags.
 */
#include "autopilot/FinalApproachAndStopCL.h"

#include <cmath>
#include <fstream>

#include "MMotion/MMotion.h"
#include "SimUnit/GameEvent.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/StopPlaneCL.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/Matrix3d.h"
#include "platform/ini.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {

constexpr int kLoadFactor = 0, kAlpha = 4, kOnGround = 27;
constexpr int kChute = GameEvent::LandingParachute, kAutopilotMode = GameEvent::Autopilot;

// The empty test file of the landing: one stream for the program.
std::ofstream& testFile() {
    static std::ofstream file;
    return file;
}

// The file holds whole numbers and the scale gives them their unit: 56 times -0.1 is a glide path
// of -5.6 degrees.
float setting(const char* key, int def, float scale) {
    return float(int32_t(plat::ini::getInt("VFRLanding", key, def, FinalApproachAndStopCL::kSettingsFile))) * scale;
}

}  // namespace

void FinalApproachAndStopCL::readSettings() {
    ilsPitchDeg = setting("_ILS_PITCH", 56, -0.1f);
    merasenCoeff = setting("_merasenCoeff", 1, 0.1f);
    distIlsToZebra = setting("_distILSToZebra", 50, 1.0f);
    cntrlCoeff1 = setting("_cntrlCoeff1", 1, 0.1f);
    cntrlCoeff2 = setting("_cntrlCoeff2", 22, 0.01f);
    decreaseAng1 = setting("_decreaseAng1", 500, 0.001f);
    decreaseAng2 = setting("_decreaseAng2", 500, 0.001f);
    increaseAng1 = setting("_increaseAng1", 100, 0.001f);
    increaseAng2 = setting("_increaseAng2", 100, 0.001f);
    deltaVel = setting("_deltaVel", 5, 1.0f);
}

void FinalApproachAndStopCL::onStart(const SimTime& time) {
    readSettings();
    const Vec3& target = _targetPose.position;
    // Height in the step is measured from the ground under the target point, not from the ground
    // under the aircraft.
    targetTerrainHeight = terrainHeight(target.x, target.y);
    AirbaseTower* tower = _motion ? airfield::nearestTower(_motion->getPosition(time)) : nullptr;
    towerIndex = airfield::indexOf(tower);
    // The tower gives degrees, turned into radians here; without a tower the runway is taken to
    // lie at heading 0.
    runwayHeading = tower ? float(tower->runwayHeading()) * kPi * 0.0055555557f : 0.0f;
    std::ofstream& file = testFile();
    // Opening a stream that is still open fails, so a file left from an earlier landing is closed
    // first.
    if (file.is_open()) file.close();
    file.open(kTestFile, std::ios::out | std::ios::trunc);
    zebraPassed = 0;
    chuteArmed = stopDone = logOpen = 1;
    scheduleRing(time, 0.1);
}

void FinalApproachAndStopCL::step(const SimTime& time) {
    const float s = speedAt(time);
    ControlLoop::step(time);
    AircraftControls* a = aircraft();
    if (!_motion || !a) return;
    const Vec3 v = velocityAt(time);
    const Pose f = ownPose();
    const Vec3 p = _motion->getPosition(time);
    const LoopRates rates = ratesAt(time);
    const float height = p.z - targetTerrainHeight;
    const Vec3& target = _targetPose.position;
    const Vec3 q = Matrix3d::fromEuler(f.angles.pitch.value(), f.angles.roll.value(), f.angles.yaw.value()).rotateVector(target - p);
    // The offset from the target in the glide path's own axes: y runs along the path, negative
    // before the target, and z is the height above it.
    const Vec3 g = Matrix3d::fromEuler(ilsPitchDeg * kRadiansPerDegree, 0.0, runwayHeading).rotateVector(f.position - target);
    // Checked ahead of all stages, so the listener can end the loop in any of them; the brakes are
    // released first because the rollout may have set them.
    if (notifyListener(time, f)) {
        setWheelBrakes(time, false);
        setSpeedBrake(time, false);
        scheduleRing(time, kRingPeriod);
        finish(time, 0);
        return;
    }
    const float targetSpeed = a->referenceSpeed(height, parameter(kLoadFactor, time), 5000.0f) + deltaVel;
    if (g.y < -distIlsToZebra && !zebraPassed) {
        // The bank grows with the sideways offset and reaches its limit of 0.44 rad at 1000 m.
        const float roll = clampTo(q.x * 0.00044f, -0.44f, 0.44f);
        // Being low is corrected more strongly than being high. With the default settings and no
        // pitch rate, 10 m above the path asks for -6.6 degrees and 10 m below it for -3.4.
        const float k = g.z >= 0.0f ? cntrlCoeff1 : cntrlCoeff2;
        pitchTargetDeg = -g.z * k - rates.pitch / kRadiansPerDegree * merasenCoeff + ilsPitchDeg;
        const float throttle = landingThrottle(time, targetSpeed, s, f.angles);
        const float rollCommand = rollStick(time, roll, f, rates);
        const float pitchCommand = pitchStickAtBank(time, pitchTargetDeg * kRadiansPerDegree, f, rates);
        setThrottle(throttle);
        setJoystick(pitchCommand, rollCommand);
        return;
    }
    zebraPassed = 1;
    const bool onGround = parameter(kOnGround, time) != 0.0f;
    if (s > 20.0f && onGround) {
        setPedals(0.0f);
        setThrottle(0.0f);
        // Chute, wheel brakes and speed brake are commanded once, on the first step on the ground;
        // later steps only steer.
        if (chuteArmed) {
            sendCockpitCommand(*this, kChute);
            chuteArmed = 0;
            setWheelBrakes(time, true);
            setSpeedBrake(time, true);
            if (logOpen) {
                testFile().close();
                logOpen = 0;
            }
        }
        setJoystick(0.0f, 0.0f);
        const float e = wrapDiff(f.angles.yaw.value(), wrapDiff(0.0f, runwayHeading)) / kRadiansPerDegree;
        // The rudder takes 0.04 per degree of heading error and is at its limit from 7.5 degrees.
        setPedals(clampTo(e * 0.04f, -0.3f, 0.3f));
    } else if (s > 20.0f) {
        const float pitchNow = f.angles.pitch.value();
        // The pitch target rests only while the angle of attack is below 20 degrees, the sink rate
        // is between 0 and 5 m/s and the nose is below the horizon. Otherwise each step shifts it,
        // by default 0.5 degrees down with the nose up or 0.1 up with it down, so the rate of
        // change depends on the step rate.
        const bool settled = parameter(kAlpha, time) < 20.0f * kRadiansPerDegree && v.z > -5.0f && v.z < 0.0f && pitchNow < 0.0f;
        if (!settled) pitchTargetDeg += pitchNow > 0.0f ? -decreaseAng1 : increaseAng1;
        const float throttle = landingThrottle(time, targetSpeed, s, f.angles);
        const float rollCommand = rollStick(time, 0.0f, f, rates);
        const float pitchCommand = pitchStickAtBank(time, pitchTargetDeg * kRadiansPerDegree, f, rates);
        setJoystick(pitchCommand, rollCommand);
        setThrottle(throttle);
    } else if (stopDone) {
        stopDone = 0;
        scheduleRing(time, kRingPeriod);
        setPedals(0.0f);
        sendCockpitCommand(*this, kChute);
        reportLanded(*this);
        Autopilot* ap = autopilot();
        // The autopilot mode command is sent only when no autopilot exists or it has no current
        // command, so a command in progress is left alone.
        if (!ap || ap->currentCommand() == 0) sendCockpitCommand(*this, kAutopilotMode);
    }
}
