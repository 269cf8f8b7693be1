#pragma once
// Motion type 16: the first motion of every controlled aircraft, which flies it before its control status hands it to the flight model. Until its own flight is built the aircraft holds its start pose.
#include "MMotion/ProfileMotion.h"

class ControlledMotionParams : public MotionParams {
public:
    virtual void setMotionParams() = 0;
};

class ControlledMotion : public ProfileMotion, public ControlledMotionParams {
public:
    static constexpr int kType = 16;

    ControlledMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<ControlledMotionParams*>(this); }
    void setMotionParams() override {}
    void initNonStateMemebers() override {}
    void handleInput(const MotionInput&) override {}
    bool inMotion(const SimTime&) override { return true; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
};
