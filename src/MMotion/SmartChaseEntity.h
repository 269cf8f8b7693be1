#pragma once
// Kind 11 (type 18): the entity hunts a target entity through the chase scripts: dog chases
// re-aimed once a second, broken by circles.
#include "MMotion/ChaseBehaviourMotion.h"

class SmartChaseEntityParams : public MotionParams {
public:
    // The three numbers of the callers are not used.
    virtual void setMotionParams(CEntity* target, float value, float speed, float distance) = 0;
};

class SmartChaseEntity : public ChaseBehaviourMotion, public SmartChaseEntityParams {
public:
    SmartChaseEntity(int category, MMotion* owner);
    MotionParams* paramsInterface() override { return static_cast<SmartChaseEntityParams*>(this); }
    void setMotionParams(CEntity* target, float value, float speed, float distance) override;
    bool goodFireConditions(const SimTime&) override { return read()._dgftState == 1; }
    void selectScriptAndEntry(const SimTime& time) override;

protected:
    DogfightScriptEntry& currentEntry() override;
};
