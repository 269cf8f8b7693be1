#pragma once
// Motion type 20: the entity falls and breaks up after it has been shot down.
#include "MMotion/MotionModel.h"

class DestructionMotionParams : public MotionParams {
public:
    // Bounds of the time the destruction takes, seconds; one value between them is drawn.
    virtual void setMotionParams(double lower, double upper) = 0;
};
