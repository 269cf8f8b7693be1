#pragma once
// Motion type 3: the entity changes its height by a given amount over a given time.
#include "MMotion/ProfileMotion.h"

class HeightChangeMotionParams : public MotionParams {
public:
    virtual void setMotionParams(float heightChange, double duration) = 0;
};

class HeightChangeMotion : public ProfileMotion, public HeightChangeMotionParams {
public:
    static constexpr int kType = 3;

    HeightChangeMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<HeightChangeMotionParams*>(this); }
    void setMotionParams(float change, double seconds) override {
        heightChange = change;
        duration = seconds;
    }
    void stopModelMotion(const SimTime& time) override {
        ProfileMotion::stopModelMotion(time);
        endTime = kSimTimeNever;
        duration = 0.0;
        heightChange = 0.0f;
    }

    float heightChange = 0.0f;
    double duration = 0.0;
};
