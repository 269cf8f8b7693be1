#pragma once
// KeepAttitude2Pt with the throttle holding a speed.
#include "autopilot/KeepAttitude2Pt.h"

class KeepAttitude2PtAtSpeed : public KeepAttitude2Pt {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "KeepAttitude2PtAtSpeed"; }
    float wantedSpeed = 180.0f;  // m/s
};
