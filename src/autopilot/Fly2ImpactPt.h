#pragma once
// Flies the collision course on a moving target, banking toward the intercept heading and
// keeping 333 m over the terrain ahead; it ends through its listener only.
#include "autopilot/ControlLoop.h"

class Fly2ImpactPt : public ControlLoop {
public:
    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "Fly2ImpactPt"; }

    // The bank asked for a heading error and a heading rate, within 80 degrees.
    static float wantedBank(float headingError, float headingRate);
};
