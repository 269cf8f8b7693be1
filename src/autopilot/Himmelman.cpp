#include "autopilot/Himmelman.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"

namespace {

constexpr float kClearance = 333.0f;     // m over the terrain
constexpr float kRetarget = 200.0f;      // m of change that restarts the climb
constexpr float kCloseRange = 3708.0f;   // m
constexpr float kHighAngle = 35.0f;      // degrees above the own horizon

}  // namespace

int Himmelman::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                              ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    const Vec3 p = motion ? motion->getPosition(time) : Vec3();
    Pose wanted = zeroPoseCopy();
    wanted.position.z = apmath::clampTo(terrainHeight(p.x, p.y) + kClearance, 0.0f, 3000.0f);
    _targetPose = wanted;
    climbPhase.initWithPose(time, motion, wanted, this, &altitudeBand);
    appendPhase(&climbPhase);
    highAngleCondition.limitAngle = kHighAngle * apmath::kRadiansPerDegree;
    closeCondition.limit = kCloseRange;
    interceptDone.first = &closeCondition;
    interceptDone.second = &highAngleCondition;
    interceptPhase.initWithTarget(time, motion, target, this, &interceptDone);
    appendPhase(&interceptPhase);
    pursuitPhase.initWithTarget(time, motion, target, this, nullptr);
    appendPhase(&pursuitPhase);
    return -1;
}

void Himmelman::step(const SimTime& time) {
    if (_motion && currentPhase() == &climbPhase) {
        const Pose p = _motion->getLocation(time);
        const float dt = autopilotGains().watchGroundDeltaTime;
        const Vec3 ahead = p.position + velocityAt(time) * dt;
        // Half of the clearance goes with the mean of the terrain below and ahead: the height
        // flown while climbing sits lower than the start's 333 m over the terrain; the terrain
        // watch of the steering laws keeps the aircraft clear meanwhile.
        const float h = apmath::clampTo(
            0.5f * (terrainHeight(ahead.x, ahead.y) + terrainHeight(p.position.x, p.position.y) + kClearance), -100.0f,
            3200.0f);
        if (std::fabs(h - _targetPose.position.z) > kRetarget) {
            const Pose wanted(Vec3(p.position.x, p.position.y, h), p.angles);
            climbPhase.initWithPose(time, _motion, wanted, this, &altitudeBand);
            _targetPose = wanted;
        }
    }
    ControlLoop::step(time);
}
