#pragma once
// Motion type 4: the entity turns to a heading.
#include "MMotion/ProfileMotion.h"

class TurnToHeadingMotionParams : public MotionParams {
public:
    // (a word of the command, heading in degrees).
    virtual void setMotionParams(int word, float headingDegrees) = 0;
};

class TurnToHeadingMotion : public ProfileMotion, public TurnToHeadingMotionParams {
public:
    static constexpr int kType = 4;

    TurnToHeadingMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<TurnToHeadingMotionParams*>(this); }
    void setMotionParams(int w, float degrees) override {
        word = w;
        heading = degrees * kmath::kPi / 180.0f;
        endTime = kSimTimeNever;
    }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    void stopModelMotion(const SimTime& time) override {
        ProfileMotion::stopModelMotion(time);
        extra = 0;
    }

    int word = 0;
    float heading = 0.0f;
    int extra = 0;
};
