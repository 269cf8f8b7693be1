#pragma once
// Flight command 12: back to the airbase nearest to the flight's last waypoint. It flies to an
// initial point on the extended runway centre line, 10 nautical miles (plus one per position
// in the flight) before the tower, then lands, taxis in and parks. Without a route it flies
// to the given point only.
#include "autopilot/ControlLoop.h"
#include "autopilot/Fly2WayPt.h"
#include "autopilot/LandingCL.h"
#include "autopilot/WithinRadiusCondition.h"

class GoHomeCL : public ControlLoop {
public:
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    const char* name() const override { return "GoHomeCL"; }

    Fly2WayPt toInitialPoint;
    WithinRadiusCondition initialPointReached;
    LandingCL landing;
    Vec3 initialPoint;
};
