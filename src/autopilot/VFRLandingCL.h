#pragma once
// The visual circuit to the runway of the nearest airbase, point to point (crosswind, downwind,
// base, final), then touchdown and rollout, then taxi to the given pose. Distances and
// heights are tuned by ".\VFRLanding.ini".
#include "autopilot/ControlLoop.h"
#include "autopilot/FinalApproachAndStopCL.h"
#include "autopilot/FlyToPointCL.h"
#include "autopilot/SpeedBelowCondition.h"
#include "autopilot/TaxiCL.h"
#include "autopilot/WithinRadiusCondition.h"

class VFRLandingCL : public ControlLoop {
public:
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    void nextPhase(const SimTime& time) override;
    const char* name() const override { return "VFRLandingCL"; }

    FlyToPointCL toPoint2, toPoint3, toPoint4, toPoint5;
    FinalApproachAndStopCL touchdown;
    WithinRadiusCondition nearPoint2, nearPoint3, nearPoint4, nearPoint5;
    SpeedBelowCondition slowEnough;
    TaxiCL taxi;
    Pose target, point2, point3, point4, point5, runwayPose;
    int nextIndex = -1;
    float heightAboveZebra = 60.0f;   // m
    float landingHeightP5 = 670.0f;   // m
    float velToPoint5 = 100.0f;       // m/s
};
