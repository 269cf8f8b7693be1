/*
 * Steers bank and pitch to zero and finishes once both are within tolerance in the same step.
 */
#include "autopilot/LevelWingsPitch0.h"

#include "autopilot/AutopilotMath.h"

using namespace apmath;

void LevelWingsPitch0::step(const SimTime& time) {
    ControlLoop::step(time);
    const Pose own = ownPose();
    if (std::fabs(own.angles.pitch.value()) <= pitchTolerance && std::fabs(own.angles.roll.value()) <= kDeg1) {
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    float roll = rollStick(time, 0.0f, own, rates);
    float pitch = pitchStickAtBank(time, 0.0f, own, rates);
    // Only a slot for the ground watch: the result is not applied, so the throttle keeps its
    // earlier setting.
    float throttle = 0.0f;
    watchGround(time, roll, pitch, throttle, own, rates, speedAt(time));
    setJoystick(pitch, roll);
}
