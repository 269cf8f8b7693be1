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
    // The homing weapon's operations: 1 stop steering, 2 a new target in flight, 3 the target
    // and quality before the launch, 4 an aim point without a target.
    virtual void dropTarget() = 0;
    virtual void newTarget(CEntity* target) = 0;
    virtual void setHomingTarget(CEntity* target, float quality) = 0;
    virtual void setAimPoint(CEntity* none, float x, float y, float z) = 0;
    // The weapon's release phase (its motor lights after it), seconds.
    virtual float timeRelease() const = 0;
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
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    bool inMotion(const SimTime& t) override { return t.seconds() < endTime.seconds(); }
    Vec3 position(const SimTime& t) override;
    EulerAngles attitude(const SimTime& t) override;
    float getParameter(int id, const SimTime&) override { return id == 21 ? 1.0f : 0.0f; }
    SimTime lastTimeToUse() override { return endTime; }
    SimTime timeLeftToUse(const SimTime& t) override;
    // Looks the target up again (it may have gone).
    void paramsChanged() override;
    virtual void clearTarget() { targetMotion = nullptr; }

    void dropTarget() override { steering = false; }
    void newTarget(CEntity* target) override;
    void setHomingTarget(CEntity* target, float quality) override;
    void setAimPoint(CEntity* none, float x, float y, float z) override;
    float timeRelease() const override;
    // One guidance step of a weapon: straight at the target's place (or the aim point) at the
    // weapon's speed limit; it detonates when it would pass its target within the step or its
    // flight time is over.
    void guidanceStep(const SimTime& now);
    static constexpr double kGuidanceStep = 0.1;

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
    EntityId homingTarget;
    float quality = 1.0f;
    Vec3 aimPoint;
    bool steering = true;
    uint32_t guidanceEventId = 0;
};

class CmChaseMotion : public CmChaseMotionBase {
public:
    explicit CmChaseMotion(MMotion* owner);
};
