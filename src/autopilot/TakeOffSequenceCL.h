#pragma once
// Flight command 13: taxi out, take-off run and climb-out, to the flight's first waypoint or,
// without one, toward the given point. In the air only the climb-out is flown.
#include "autopilot/ControlLoop.h"
#include "autopilot/FlyToPointCL.h"
#include "autopilot/KeepAttitude2PtAtSpeed.h"
#include "autopilot/TakeoffCL.h"
#include "autopilot/TaxiCL.h"
#include "autopilot/WithinRadiusCondition.h"

class TakeOffSequenceCL : public ControlLoop {
public:
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    const char* name() const override { return "TakeOffSequenceCL"; }

    KeepAttitude2PtAtSpeed climbOut;
    FlyToPointCL rendezvous;
    WithinRadiusCondition rendezvousReached;
    TakeoffCL takeoff;
    TaxiCL taxi;
};
