#pragma once
// Rolls the aircraft slowly toward the nearest hangar point, stops it there, sets it down on
// the terrain and shuts the engine off. Without a hangar nearby it parks where it stands.
#include "autopilot/ControlLoop.h"

class ParkInHangarCL : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "ParkInHangarCL"; }

    int towerIndex = -1;
    int hangar = -1;
    Pose hangarPoint;
    float lastDistance = 1000.0f;
    int parked = 0;  // once parked the loop holds still

private:
    void park(const SimTime& time);
};
