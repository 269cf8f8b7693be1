#pragma once
// Flies toward the target point: banks by the heading error, pitches by the height error, and
// lengthens its ring far from the point when the stick is still and the way is clear.
#include "autopilot/ControlLoop.h"

class KeepAttitude2Pt : public ControlLoop {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "KeepAttitude2Pt"; }
    float fullBankError = 0.785f;  // rad of heading error that asks for maxBank
    float maxBank = 0.785f;        // rad

protected:
    // The period for the distance to the point, the sticks and the terrain ahead.
    double adaptRingPeriod(const Pose& own, const Vec3& velocity, float distance, float pitch, float roll) const;
};
