/*
 * Each step picks a pitch target from the speed, finishes if attitude and speed both match, and
 * otherwise steers toward them. wantedPitch carries over between steps, and type 212 keeps the
 * value it was given.
 */
#include "autopilot/LevelWingsPitch0Accel.h"

#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "flightmodel/AircraftControls.h"

using namespace apmath;

bool speedReached(float speed, float wanted, int aircraftType) {
    return speed > wanted || std::fabs(speed - wanted) <= (aircraftType == 212 ? 6.0f : 3.0f);
}

void LevelWingsPitch0Accel::step(const SimTime& time) {
    ControlLoop::step(time);
    const Pose own = ownPose();
    const float speed = speedAt(time);
    const int type = aircraftType();
    if (type != 212) {
        AircraftControls* a = aircraft();
        const float slowest = a ? a->referenceSpeed(own.position.z, 1.2f, a->referenceAltitude(1.2f)) : 0.0f;
        // Between the two limits neither branch runs and the last target stays, which prevents
        // flickering: with slowest at 100, the slow-flight pitch set at 99 m/s holds until 115
        // m/s. Without an aircraft slowest is 0.
        if (speed <= slowest)
            wantedPitch = autopilotGains().fpmPitchReqAtLowVels;
        else if (speed >= slowest + 15.0f)
            wantedPitch = 0.0f;
    }
    if (std::fabs(own.angles.pitch.value() - wantedPitch) <= kDeg3_6 && std::fabs(own.angles.roll.value()) <= kDeg1_8 &&
        speedReached(speed, wantedSpeed, type)) {
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    float roll = rollStick(time, 0.0f, own, rates);
    float pitch = pitchStickAtBank(time, wantedPitch, own, rates);
    float throttle = speedThrottle(time, wantedSpeed, speed, own.angles);
    if (watchGround(time, roll, pitch, throttle, own, rates, speed)) wantedPitch = 0.0f;
    setJoystick(pitch, roll);
    setThrottle(throttle);
}
