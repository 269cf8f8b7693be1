#pragma once
// Motion type 17: the scripted flight of an aircraft along turn tracks. Until its own flight is built the aircraft holds its start pose.
#include "MMotion/ProfileMotion.h"

class RealFlightMotionParams : public MotionParams {
public:
    virtual void setMotionParams() = 0;
};

class RealFlightMotion : public ProfileMotion, public RealFlightMotionParams {
public:
    static constexpr int kType = 17;

    RealFlightMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<RealFlightMotionParams*>(this); }
    void setMotionParams() override {}
    void initNonStateMemebers() override {}
    void handleInput(const MotionInput&) override {}
    bool inMotion(const SimTime&) override { return true; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
};
