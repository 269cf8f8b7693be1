/*
 * Asks the listener first and, until it reports the end, commands 7 g, zero bank and full
 * throttle.
 */
#include "autopilot/PullGFullThrottle.h"

void PullGFullThrottle::step(const SimTime& time) {
    ControlLoop::step(time);
    const Pose own = ownPose();
    if (notifyListener(time, own)) {
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    const float speed = speedAt(time);
    float roll = rollStick(time, 0.0f, own, rates);
    float pitch = loadFactorStick(7.0f, speed);
    float throttle = 1.0f;
    // Runs before the commands are sent, so a correction to them counts in this step.
    watchGround(time, roll, pitch, throttle, own, rates, speed);
    setJoystick(pitch, roll);
    setThrottle(throttle);
}
