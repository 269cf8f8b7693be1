#pragma once
// Points the nose at the target point with the chase steering; the throttle holds a speed or
// a fixed setting.
#include "autopilot/ControlLoop.h"

class Fly2TargetXyzSt : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void setTargetPoint(const SimTime& time, const Vec3& point) override;
    const char* name() const override { return "Fly2TargetXyzSt"; }
    float targetSpeed = 0.0f;    // m/s; when positive the throttle holds it
    float fixedThrottle = 0.0f;  // used when targetSpeed is not positive; 0.75 when this is not either
    int chaseMode = 1;           // chase steering mode; 4 also skips the terrain watch
};

// The throttle of the point steering loops: the held speed, else the fixed setting, else 0.75.
float pointThrottle(ControlLoop& loop, const SimTime& time, float targetSpeed, float fixedThrottle, float speed,
                    const EulerAngles& attitude);
