#pragma once
// Flies to the target point banking by the heading error and climbing along the line of
// sight; without a listener it ends within 500 m of the point.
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
    WithinRadiusCondition arrival;
};
