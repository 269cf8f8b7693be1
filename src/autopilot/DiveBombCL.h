#pragma once
// The dive bombing attack (flight command 27): to a roll-in point 4572 m short of and above
// the target when not already placed for the dive, the dive with the release once the bomb
// would fall within 400 m with the wings nearly level, then the climb out past the target.
#include "autopilot/Fly2TargetXyzSt.h"
#include "autopilot/FlyToPointCL.h"
#include "autopilot/WithinRadiusCondition.h"

class DiveBombCL : public ControlLoop {
public:
    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "DiveBombCL"; }

    Fly2TargetXyzSt egressPhase;
    Fly2TargetXyzSt divePhase;
    FlyToPointCL positionPhase;
    WithinRadiusCondition nearRollIn;
    WithinRadiusCondition nearDiveEnd;
    WithinRadiusCondition nearEgress;
};
