#pragma once
// Flies to the target point banking by the heading error and climbing along the line of
// sight; without a listener it ends within 500 m of the point. Given an orbit radius it
// circles the point instead, at the point's height, and never ends by itself.
#include "autopilot/ControlLoop.h"
#include "autopilot/WithinRadiusCondition.h"

class FlyToPointCL : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    void setTargetPoint(const SimTime& time, const Vec3& point) override;
    const char* name() const override { return "FlyToPointCL"; }
    float targetSpeed = 0.0f;
    float fixedThrottle = 0.0f;
    float fullBankError = 0.785f;  // rad
    float maxBank = 0.785f;        // rad
    float maxPitch = 1.0471976f;
    float minPitch = -1.0471976f;
    float orbitRadius = 0.0f;  // m; 0 flies to the point
    int orbitSide = 1;         // 1 keeps the point on the right (turns right), -1 on the left
    WithinRadiusCondition arrival;

private:
    float _climb = 0.0f;        // rad: the pitch asked at the last step, circling
    double _climbTime = -1.0;  // s; negative before the first step
};
