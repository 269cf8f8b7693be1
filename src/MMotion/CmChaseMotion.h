#pragma once
// Kind 23: a countermeasure that chases its target (or flies its own line), spinning, for a
// limited lifetime.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/ChaseMotion.h"

class MWeapon;

class CmChaseMotionParams : public MotionParams {
public:
    // Marks the motion as commanded.
    virtual void setMotionParams() = 0;
    // Lifetime, spin rate and whether the attitude follows the target.
    virtual void setChase(double lifetime, float spin, bool follow) = 0;
    virtual void setTarget(CEntity*, const Vec3&) {}
    virtual void setLauncher(CEntity*, const Vec3&) {}
    virtual void setEndTime(const SimTime& end) = 0;
};

class CmChaseMotionBase : public ChaseMotion, public CmChaseMotionParams {
public:
    CmChaseMotionBase(MMotion* owner);
    ~CmChaseMotionBase() override;

    MotionParams* paramsInterface() override { return static_cast<CmChaseMotionParams*>(this); }
    void setMotionParams() override { commanded = 1; }
    void setChase(double life, float spin, bool follow) override {
        lifetime = life;
        spinRate = spin;
        followTarget = follow;
    }
    void setEndTime(const SimTime& end) override { endTime = end; }

    void startModelMotion(const SimTime& time) override;
    using ChaseMotion::startModelMotion;
    void initNonStateMemebers() override {}
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;
    bool inMotion(const SimTime& t) override { return t.seconds() < endTime.seconds(); }
    Vec3 position(const SimTime& t) override;
    EulerAngles attitude(const SimTime& t) override;
    float getParameter(int id, const SimTime&) override { return id == 21 ? 1.0f : 0.0f; }
    SimTime lastTimeToUse() override { return endTime; }
    SimTime timeLeftToUse(const SimTime& t) override;
    // Looks the target up again (it may have gone).
    void paramsChanged() override;
    virtual void clearTarget() { targetMotion = nullptr; }

    SimTime chaseStartTime = 0.0;
    EntityId targetId;
    bool followTarget = false;
    float spinRate = 0.0f;
    double lifetime = kSimTimeNever;
    SimTime endTime = kSimTimeNever;
    bool holdPose = false;
    Pose heldPose;
    SimTime freezeTime = 0.0;
    float cleared = 0.0f;
    uint32_t updateEventId = 0;
    MMotion* targetMotion = nullptr;
    MWeapon* ownerTag = nullptr;
    int commanded = 0;
};

class CmChaseMotion : public CmChaseMotionBase {
public:
    explicit CmChaseMotion(MMotion* owner);
};
