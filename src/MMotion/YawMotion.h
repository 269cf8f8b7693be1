#pragma once
// Motion types 7, 9 and 22: the entity turns on the spot to an azimuth or towards a target.
#include "MMotion/MotionModel.h"

class YawMotionParams : public MotionParams {
public:
    // Yaw to an azimuth: (rate, azimuth).
    virtual void setMotionParams(float rate, float azimuth) = 0;
    // Yaw towards a target entity.
    virtual void setMotionParams(CEntity* target) = 0;
};
