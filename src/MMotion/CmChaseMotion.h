#pragma once
// Kind 23: the homing weapons (heat and radar missiles, HARM, SAMs, Maverick). A release
// phase, a thrust and drag law, pure pursuit or a collision course, and end rules checked by
// an update every 0.1 s that re-plans the chase base's constant-acceleration segment.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/ChaseMotion.h"

class MWeapon;

// The values of the fifth parameter operation, from the weapon's parameter record.
struct CmChaseValues {
    int chaseType = 1;
    int endType = 1;
    int highAngleTurn = 0;
    float absAcceleration = 0.0f;
    float absDeceleration = 0.0f;
    double timeAcceleration = 0.0;
    double timeConstVel = 0.0;
    double timeConstOrientation = 0.0;
    double timeDecceleration = 0.0;
    Vec3 aimPoint;
    float rollRate = 0.0f;
    float spiralAccel = 0.0f;
    float spiralAccelBeta = 0.0f;
    float absReleaseAcceleration = 0.0f;
    double timeRelease = 0.0;
};

class CmChaseMotionParams : public MotionParams {
public:
    // 1: stop steering; the missile flies on along its velocity.
    virtual void dropTarget() = 0;
    // 2: chase this entity (none: the aim point).
    virtual void setTargetEntity(CEntity* target) = 0;
    // 3: the weapon's parameters for a target and a lock quality.
    virtual void setTarget(CEntity* target, float quality) = 0;
    // 4: the weapon's parameters for an aim point.
    virtual void setTargetAt(CEntity* target, float x, float y, float z) = 0;
    // 5: every value, and the target.
    virtual void setMotionParams(CEntity* target, const CmChaseValues& values) = 0;
    // The release phase (the motor lights after it), seconds.
    virtual float timeRelease() const = 0;
    // Still steering at a target: it has one, has not lost it, and the flight has not ended.
    virtual bool guidanceActive() const = 0;
};

class CmChaseMotion : public ChaseMotion, public CmChaseMotionParams {
public:
    static constexpr double kUpdatePeriod = 0.1;
    static constexpr float kArrivalDistance = 1.5f;
    // The flight ends at the latest this long after the motor's total time.
    static constexpr double kEndMargin = 6.0;

    explicit CmChaseMotion(MMotion* owner);
    ~CmChaseMotion() override;

    MotionParams* paramsInterface() override { return static_cast<CmChaseMotionParams*>(this); }
    void dropTarget() override { targetLost = 1; }
    void setTargetEntity(CEntity* target) override;
    void setTarget(CEntity* target, float quality) override;
    void setTargetAt(CEntity* target, float x, float y, float z) override;
    void setMotionParams(CEntity* target, const CmChaseValues& values) override;
    float timeRelease() const override { return float(values.timeRelease); }
    bool guidanceActive() const override { return hasTarget && !targetLost && !ended; }
    // The same lookup the weapon's operations make, for a subtype and variant.
    void setParamsFor(CEntity* target, int subtype, int variant, const Vec3& aim, float quality, bool scaled);

    using ChaseMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void initNonStateMemebers() override;
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;

    Vec3 position(const SimTime& t) override;
    EulerAngles attitude(const SimTime& t) override;
    bool inMotion(const SimTime& t) override { return t.seconds() < endTime.seconds(); }
    // Parameter 21 marks a chasing weapon to those who ask (1.0); nothing else is answered.
    float getParameter(int id, const SimTime&) override { return id == 21 ? 1.0f : 0.0f; }
    SimTime lastTimeToUse() override { return endTime; }
    SimTime timeLeftToUse(const SimTime& t) override;
    SimTime timeToPass(const SimTime& time, float distance) override;
    MotionLimits launchEnvelope(const Pose& launcher, const Vec3& velocity, CEntity* target) override;

    // Chase this point from now on, without a target.
    virtual void setAimPoint(const SimTime& time, const Vec3& point);
    // The distance flown in t seconds from the speed under the thrust less its drag share.
    float distanceIn(float speed, double t) const;
    // Guidance and end rules; run by the start, setAimPoint and every update event.
    void cyclicStateUpdate(const SimTime& time);
    // The target's motion component, looked up again each time (null when it has gone).
    MMotion* targetMotion() const;

    SimTime startTime = 0.0;
    EntityId targetId;
    int hasTarget = 0;
    CmChaseValues values;
    Vec3 releaseDirection;
    Pose pose;
    double burnTime = 0.0;
    double totalTime = 0.0;
    SimTime endTime = kSimTimeNever;
    int ended = 0;
    SimTime endedAt = kSimTimeNever;
    float closingRate = 0.0f;
    double expectedArrival = 0.0;
    int targetLost = 0;
    uint32_t updateEventId = 0;
    SimTime freezeTime = 0.0;
    MWeapon* ownerTag = nullptr;

private:
    // The chase pose at the time: the target's location, or the aim point.
    Pose chasePose(const SimTime& time) const;
    // The point the line of sight runs to: the aim offset in the target's frame, or the aim point.
    Vec3 chasePosition(const Pose& chase) const;
    // The point of the step's path nearest the chase point, on a ground target or kept no
    // deeper than 1 m below the terrain.
    static Vec3 nearestOnPath(const Vec3& from, const Vec3& to, const Vec3& chase);
};
