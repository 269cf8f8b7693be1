#pragma once
// Kind 31 (type 23): the seat and parachute of an ejection. Until the descent is built they
// hold the pose of the ejection.
#include "MMotion/ChaseMotion.h"

class CMParachuteMotionParams : public MotionParams {
public:
    virtual void setMotionParams() = 0;
};

class CMParachuteMotion : public ChaseMotion, public CMParachuteMotionParams {
public:
    CMParachuteMotion(int category, MMotion* owner) : ChaseMotion(category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<CMParachuteMotionParams*>(this); }
    void setMotionParams() override {}
    void initNonStateMemebers() override {}
    void startHook() override { segmentVelocity = Vec3(); }
};
