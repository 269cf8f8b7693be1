#pragma once
// Kinds 18 and 19 (type 18): the combat manoeuvring of aircraft and helicopters against a target.
#include "MMotion/ChaseBehaviourMotion.h"

class DogFightMotionParams : public MotionParams {
public:
    virtual void setMotionParams(CEntity* target) = 0;
};

class DogFightMotion : public ChaseBehaviourMotion, public DogFightMotionParams {
public:
    DogFightMotion(int category, MMotion* owner)
        : ChaseBehaviourMotion(category, owner, "..\\GlobalSimIncludes\\mmt.DogFightMotion", "ChaseUpdateEvent",
                               "DgftScriptEntryEvent") {}
    MotionParams* paramsInterface() override { return static_cast<DogFightMotionParams*>(this); }
    void setMotionParams(CEntity* target) override;
};
