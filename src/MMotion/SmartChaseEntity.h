#pragma once
// Kind 11 (type 18): the entity chases a target entity on the ground or in the air.
#include "MMotion/ChaseBehaviourMotion.h"

class SmartChaseEntityParams : public MotionParams {
public:
    // (target, a value of the command, chase speed, a distance of the command).
    virtual void setMotionParams(CEntity* target, float value, float speed, float distance) = 0;
};

class SmartChaseEntity : public ChaseBehaviourMotion, public SmartChaseEntityParams {
public:
    SmartChaseEntity(int category, MMotion* owner)
        : ChaseBehaviourMotion(category, owner, "..\\GlobalSimIncludes\\mmt.SmartChaseEntity", "ChaseEntityUpdateEvent",
                               "ChaseScriptEntryEvent") {}
    MotionParams* paramsInterface() override { return static_cast<SmartChaseEntityParams*>(this); }
    void setMotionParams(CEntity* target, float value, float speed, float distance) override;

    float value = 0.0f, speed = 0.0f, distance = 0.0f;
};
