#pragma once
// The level bombing run (flight command 26): over the target at least 609.6 m above it at
// 500 knots, the release once the bomb would fall close enough, then wings level.
#include "autopilot/Fly2TargetXyzSt.h"
#include "autopilot/LevelWingsPitch0Accel.h"

class LevelBombCL : public ControlLoop {
public:
    enum Mode { kRunning = 0, kReleaseAsked = 10, kReleased = 11 };

    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "LevelBombCL"; }

    Fly2TargetXyzSt bombRun;
    LevelWingsPitch0Accel afterRelease;
    int32_t mode = kRunning;
};
