#pragma once
// Motion type 5: the entity turns by a commanded amount.
#include "MMotion/ProfileMotion.h"

class TurnMotionParams : public MotionParams {
public:
    virtual void setMotionParams(int word) = 0;
};

class TurnMotion : public ProfileMotion, public TurnMotionParams {
public:
    static constexpr int kType = 5;

    TurnMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<TurnMotionParams*>(this); }
    void setMotionParams(int w) override {
        word = w;
        endTime = kSimTimeNever;
    }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    void stopModelMotion(const SimTime& time) override {
        ProfileMotion::stopModelMotion(time);
        extra = 0;
    }

    int word = 0;
    int extra = 0;
};
