#pragma once
// Motion type 18: the combat manoeuvring of aircraft and helicopters against a target.
#include "MMotion/MotionModel.h"

class DogFightMotionParams : public MotionParams {
public:
    virtual void setMotionParams(CEntity* target) = 0;
};
