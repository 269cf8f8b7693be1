/*
 * Asks for level wings and a path 11 degrees down while the throttle works toward the wanted
 * speed. Bank and speed must both pass in the same step to finish.
 */
#include "autopilot/LevelWingsAccel.h"

#include "autopilot/AutopilotMath.h"
#include "autopilot/LevelWingsPitch0Accel.h"

using namespace apmath;

void LevelWingsAccel::step(const SimTime& time) {
    ControlLoop::step(time);
    const Pose own = ownPose();
    const float speed = speedAt(time);
    if (std::fabs(own.angles.roll.value()) <= kDeg1_8 && speedReached(speed, wantedSpeed, aircraftType())) {
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    float roll = rollStick(time, 0.0f, own, rates);
    float pitch = pitchStickAtBank(time, -11.0f * kRadiansPerDegree, own, rates);
    float throttle = speedThrottle(time, wantedSpeed, speed, own.angles);
    // Comes last so that it can still change the dive before the controls are set.
    watchGround(time, roll, pitch, throttle, own, rates, speed);
    setJoystick(pitch, roll);
    setThrottle(throttle);
}
