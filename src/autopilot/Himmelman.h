#pragma once
// The Himmelman engagement (flight command 18): to a safe height over the terrain, then the
// collision course until the target is close or high above, then the gun pursuit.
#include "autopilot/AltitudeBandCondition.h"
#include "autopilot/ChangeAlt.h"
#include "autopilot/DistanceCondition.h"
#include "autopilot/Dogchase.h"
#include "autopilot/EitherCondition.h"
#include "autopilot/ElevationCondition.h"
#include "autopilot/Fly2ImpactPt.h"

class Himmelman : public ControlLoop {
public:
    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "Himmelman"; }

    AltitudeBandCondition altitudeBand;
    ChangeAlt climbPhase;
    Fly2ImpactPt interceptPhase;
    ElevationCondition highAngleCondition;
    DistanceCondition closeCondition;
    EitherCondition interceptDone;
    Dogchase pursuitPhase;
};
