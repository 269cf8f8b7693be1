/*
 * Captures attitude and speed at the start, then steers back to them on each step. Heading is held
 * by banking, and the speed is held only while a flight command is active.
 */
#include "autopilot/KeepOrientation.h"

#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotMath.h"

using namespace apmath;

void KeepOrientation::onStart(const SimTime& time) {
    heldAttitude = ownPose().angles;
    heldSpeed = speedAt(time);
}

void KeepOrientation::step(const SimTime& time) {
    ControlLoop::step(time);
    const Pose own = ownPose();
    const float e = wrapDiff(own.angles.yaw.value(), heldAttitude.yaw.value());
    if (notifyListener(time, own)) {
        finish(time, 0);
        return;
    }
    // The bank equals the heading error up to 30 degrees: 10 degrees off asks for 10, 50 off for
    // 30.
    const float bank = clampTo(e / kDeg30 * kDeg30, -kDeg30, kDeg30);
    const LoopRates rates = ratesAt(time);
    const float speed = speedAt(time);
    float pitch = pitchStickAtBank(time, heldAttitude.pitch.value(), own, rates);
    float roll = rollStick(time, bank, own, rates);
    const bool commanded = autopilot() && autopilot()->currentCommand() != 0;
    float throttle = commanded ? speedThrottle(time, heldSpeed, speed, own.angles) : 0.0f;
    // Without a command, only the ground watch may move the throttle.
    if (watchGround(time, roll, pitch, throttle, own, rates, speed) || commanded) setThrottle(throttle);
    setJoystick(pitch, roll);
}
