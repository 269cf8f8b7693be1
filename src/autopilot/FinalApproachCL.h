#pragma once
// Holds the aircraft on a 5-degree glide path toward the touchdown point (its target) until
// its listener reports the threshold reached.
#include "autopilot/ControlLoop.h"

class FinalApproachCL : public ControlLoop {
public:
    static constexpr float kGlideEntry = 9270.0f;  // m before the touchdown point

    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "FinalApproachCL"; }

    // The roll and pitch targets (rad) for the offset q from the touchdown point in the glide
    // path frame, the heading error e (rad), the own vertical speed and height.
    void laws(const Vec3& q, float e, float p11, const LoopRates& rates, float vz, float height, float& roll,
              float& pitch) const;

    int towerIndex = -1;
};
