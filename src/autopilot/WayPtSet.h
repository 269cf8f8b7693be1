#pragma once
// Flight command 11: the flight's waypoints one leg after another, from the brain's current
// waypoint, round to the first again after the last; a home waypoint (kind 7) is flown again
// and again. Each new waypoint is reported to the controller radio and to the flight.
#include "CEntity/EntityId.h"
#include "autopilot/ControlLoop.h"
#include "autopilot/Fly2WayPt.h"

class Formation;

class WayPtSet : public ControlLoop {
public:
    static constexpr int kHomeKind = 7;

    void step(const SimTime& time) override;
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    void nextPhase(const SimTime& time) override;
    const char* name() const override { return "WayPtSet"; }

    EntityId owner;
    Formation* formation = nullptr;
    int nextWaypoint = 0;
    Fly2WayPt leg;
};
