#pragma once
// The 90-degree defensive break (flight command 23): turn across the threat's track, level
// the wings, pull up to 45 degrees, climb while low, then turn back onto the first course.
#include "autopilot/Fly2TargetXyzSt.h"
#include "autopilot/KeepOrientation.h"
#include "autopilot/LevelWingsPitch0Accel.h"
#include "autopilot/PullGFullThrottle.h"

class Break90DegreesCL : public ControlLoop {
public:
    enum State { kTurn = 15, kLevel = 16, kPull = 17, kClimb = 18, kReturn = 20, kDone = 21 };

    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "Break90DegreesCL"; }

    Fly2TargetXyzSt turnPhase;
    LevelWingsPitch0Accel levelPhase;
    PullGFullThrottle pullPhase;
    KeepOrientation holdPhase;
    Fly2TargetXyzSt returnPhase;
    Vec3 farAhead;
    Vec3 breakPoint;
    int32_t breakState = kTurn;
};
