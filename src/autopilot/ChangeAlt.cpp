/*
 * Flies wings level to the height of the target point by turning the height error into a wanted
 * pitch. The speed found at the first step is held by the throttle. The ground watch gets the last
 * word on all three controls before they are sent.
 */
#include "autopilot/ChangeAlt.h"

#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"

using namespace apmath;

void ChangeAlt::onStart(const SimTime& time) { heldSpeed = speedAt(time); }

void ChangeAlt::step(const SimTime& time) {
    ControlLoop::step(time);
    const AutopilotGains& g = autopilotGains();
    const Pose own = ownPose();
    // Once the listener's condition holds, finish centres the stick and nothing more is commanded
    // in this step.
    if (notifyListener(time, own)) {
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    const Vec3 v = velocityAt(time);
    float roll = rollStick(time, 0.0f, own, rates);
    const float err = _targetPose.position.z - own.position.z;
    float wanted;
    // With the default gain, 100 m of error and no vertical speed give 9 degrees of pitch, or 3
    // for type 212. The limit is reached at about 167 m.
    if (aircraftType() == 212)
        wanted = clampTo(kDeg5 * g.changeAltK * err * 0.001f - v.z * g.changeAltBeta, -kDeg5, kDeg5);
    else
        wanted = clampTo(err * g.changeAltK * kDeg15 * 0.001f - v.z * g.changeAltBeta, -kDeg15, kDeg15);
    const float speed = speedAt(time);
    float pitch = pitchStickAtBank(time, wanted, own, rates);
    float throttle = speedThrottle(time, heldSpeed, speed, own.angles);
    watchGround(time, roll, pitch, throttle, own, rates, speed);
    setJoystick(pitch, roll);
    setThrottle(throttle);
}
