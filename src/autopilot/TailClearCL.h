#pragma once
// Clears the own tail (flight command 24): pursues a threat ahead, and evades one behind
// toward a point out of its plane of attack, above a height floor.
#include "autopilot/Dogchase.h"
#include "autopilot/Fly2TargetXyzSt.h"

class TailClearCL : public ControlLoop {
public:
    enum Mode { kUndecided = 0, kPursuit = 34, kEvasion = 47 };

    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "TailClearCL"; }

    Dogchase pursuit;
    Fly2TargetXyzSt evasion;
    float heightFloor = 0.0f;  // m; added to the terrain height below, as it always was
    int32_t mode = kUndecided;

private:
    Vec3 _remotePoint;  // the last evasion point, flown while another machine decides
};
