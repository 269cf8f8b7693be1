#pragma once
// Brings the aircraft from wherever it is to a full stop on the runway of the nearest airbase
// and, under the go-home command, on to a hangar: to the final fix's height, a turn toward
// it, the fix, the leg onto the extended centre line, the glide path, the stop, then taxi and
// park. All of the geometry comes from the nearest tower.
#include "autopilot/AltitudeLimitCondition.h"
#include "autopilot/ChangeAlt.h"
#include "autopilot/ChangeHeading2PtAcu.h"
#include "autopilot/ControlLoop.h"
#include "autopilot/FinalApproachCL.h"
#include "autopilot/KeepAttitude2PtAtSpeed.h"
#include "autopilot/ParkInHangarCL.h"
#include "autopilot/SpeedBelowCondition.h"
#include "autopilot/StopPlaneCL.h"
#include "autopilot/TaxiCL.h"
#include "autopilot/WithinRadiusCondition.h"

class LandingCL : public ControlLoop {
public:
    static constexpr float kGlideEntry = 9270.0f;  // m short of the line-up point
    static constexpr float kFinalFix = 11124.0f;
    static constexpr float kGlideHeight = 811.02f;  // m: tan(5 degrees) x 9270

    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    void nextPhase(const SimTime& time) override;
    const char* name() const override { return "LandingCL"; }

    // The approach points of a runway: the glide-path entry D and the final fix C.
    static void approachPoints(const Vec3& lineup, float runwayHeadingRadians, Vec3& entry, Vec3& fix);

    AltitudeLimitCondition fixAltitudeReached;
    WithinRadiusCondition fixReached;
    WithinRadiusCondition thresholdReached;
    SpeedBelowCondition stopped;
    ChangeHeading2PtAcu turnToFix;
    ChangeHeading2PtAcu interceptFinal;
    ChangeHeading2PtAcu alignWithRunway;
    KeepAttitude2PtAtSpeed flyToFix;
    FinalApproachCL finalApproach;
    StopPlaneCL stop;
    TaxiCL taxi;
    ParkInHangarCL park;
    ChangeAlt climbToFix;
    Pose stopPose;
    Pose finalFix;
    Pose glideEntry;
    Pose runwayPose;
    int nextIndex = -1;
};
