#pragma once
// A straight-in landing on the runway of the target point, by distance bands: far out toward
// two points on the extended centre line, inside 9 km its own glide laws, then flare, rollout
// and stop. Its caller ends it.
#include "autopilot/ControlLoop.h"
#include "autopilot/FinalApproachCL.h"
#include "autopilot/FlyToPointCL.h"
#include "autopilot/StopPlaneCL.h"

class ILSLandingCL : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    const char* name() const override { return "ILSLandingCL"; }

    FlyToPointCL approach;
    // Bound with the loop, never stepped.
    FinalApproachCL finalApproach;
    StopPlaneCL stopPlane;
    Vec3 point9000, point4000;
    int towerIndex = -1;
    float runwayHeading = 0.0f;  // rad
    float flareAdd = 0.0f;       // rad
    float targetTerrainHeight = 0.0f, heightAboveTarget = 0.0f;
    float capturedPitch = 0.0f;  // rad
    uint8_t farSetupPending = 1, gearPending = 1, chuteArmed = 1, flareCaptured = 0;
    uint8_t stopReported = 0;

private:
    void flyToward(const SimTime& time, const Vec3& point);
    void straightIn(const SimTime& time, float d);
    void landing(const SimTime& time);
};
