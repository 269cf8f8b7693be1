#pragma once
// Kind 26 (type 23): a countermeasure guided to an aim point; stopped near it, it sits on it.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/ChaseMotion.h"

class MWeapon;

class CmGuidedMotionParams : public MotionParams {
public:
    // The aim point, unless the motion's mode is 2.
    virtual void setMotionParams(float x, float y, float z) = 0;
    virtual void setMode(int mode) = 0;
    virtual void setTarget(CEntity*, const Vec3&) {}
    virtual void setEndTime(const SimTime& end) = 0;
    // The weapon's operations: 2 the mode (0 far, 1 near, 2 final), 3 the target and request.
    virtual int guidanceMode() const = 0;
    virtual void setGuidedTarget(CEntity* target, const Vec3& aim) = 0;
};

class CmGuidedMotionBase : public ChaseMotion, public CmGuidedMotionParams {
public:
    explicit CmGuidedMotionBase(MMotion* owner);
    ~CmGuidedMotionBase() override;

    MotionParams* paramsInterface() override { return static_cast<CmGuidedMotionParams*>(this); }
    void setMotionParams(float x, float y, float z) override {
        if (mode != 2) aimPoint = Vec3(x, y, z);
    }
    void setMode(int m) override { mode = m; }
    void setEndTime(const SimTime& end) override { endTime = end; }
    int guidanceMode() const override { return mode; }
    void setGuidedTarget(CEntity* target, const Vec3& aim) override;
    // A weapon flies straight at its aim point at its speed limit and detonates on arrival.
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void arrivalStep(const SimTime& now);

    void startModelMotion(const SimTime& time) override;
    using ChaseMotion::startModelMotion;
    void initNonStateMemebers() override {}
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    // Holds the pose reached; within the snap distance of the aim point, the aim point.
    void stopModelMotion(const SimTime& time) override;
    bool inMotion(const SimTime& t) override { return t.seconds() < endTime.seconds(); }
    Vec3 position(const SimTime& t) override { return holdPose ? heldPose.position : ChaseMotion::position(t); }
    EulerAngles attitude(const SimTime& t) override;
    void paramsChanged() override {}

    SimTime chaseStartTime = 0.0;
    int mode = 0;
    Vec3 aimPoint;
    SimTime endTime = kSimTimeNever;
    bool holdPose = false;
    Pose heldPose;
    SimTime freezeTime = 0.0;
    uint32_t updateEventId = 0;
    MWeapon* ownerTag = nullptr;
    EntityId guidedTarget;
};

class CmGuidedMotion : public CmGuidedMotionBase {
public:
    explicit CmGuidedMotion(MMotion* owner) : CmGuidedMotionBase(owner) { setTarget(nullptr, Vec3()); }
};
