#pragma once
// Flies one leg to a waypoint: turns toward it, changes altitude, then tracks it until the
// point is passed, its throttle flying the speed that arrives at the planned time.
#include "autopilot/AltitudeBandCondition.h"
#include "autopilot/ChangeAlt.h"
#include "autopilot/ChangeHeading2Pt.h"
#include "autopilot/ControlLoop.h"
#include "autopilot/EitherListener.h"
#include "autopilot/KeepAttitude2Pt.h"
#include "autopilot/LevelWingsPitch0.h"
#include "autopilot/LevelWingsPitch0Accel.h"
#include "autopilot/PassedPointCondition.h"

class Fly2WayPt : public ControlLoop {
public:
    Fly2WayPt();
    void step(const SimTime& time) override;
    // Without a listener the leg ends once the waypoint is passed.
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "Fly2WayPt"; }

    // The speed that reaches the point at arrivalTime, within the leg's limits.
    float legSpeed(const SimTime& time, float distance) const;
    // The pass radius for a load-factor limit.
    static float passRadius(float nMax);

    ChangeAlt climbPhase;
    ChangeHeading2Pt turnPhase;
    KeepAttitude2Pt trackPhase;
    // Bound with every leg, never stepped.
    LevelWingsPitch0Accel levelAccel;
    LevelWingsPitch0 level;
    PassedPointCondition passedWaypoint;
    // The climb ends once the point is passed or the height is within 250 m of it.
    EitherListener<PassedPointCondition, AltitudeBandCondition> climbDone;
    double arrivalTime = 0.0;  // s: planned time at the waypoint
    int speedLimited = 0;
    float speedLimit = 360.3056f;  // m/s: 700 knots
};
