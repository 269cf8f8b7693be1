#pragma once
// Kind 24: gun rounds, rockets, chaff and flares. The weapon flight towards the aim point, with
// a periodic bullet update (GunBulletUpdateEvent) that tests the round against its targets and
// the ground; with the alternative location selected the round answers the place of the
// target it hit.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/WeaponFlightMotion.h"

class MWeapon;
struct FireRequest;

// The weapons' side of the gun-round motion: targets, the explosion timer and the answers.
class FixedWeaponMotionParams : public MotionParams {
public:
    static constexpr int kMaxTargets = 10;
    // Operation 1: the cockpit's targets (up to 10) and aim point.
    virtual void setTargets(CEntity* const* targets, int count, float x, float y, float z) = 0;
    // Operation 2: one target (or none) and the request's aim point.
    virtual void setTarget(CEntity* target, const FireRequest& request) = 0;
    // Operation 4: the handle of the weapon's pending explosion timer.
    virtual void setExplodeEvent(uint32_t handle) = 0;
    // Operations 5, 6, 7: a target was hit, which one, the round reached the ground.
    virtual int hit() const = 0;
    virtual int hitIndex() const = 0;
    virtual int belowGround() const = 0;
};

class FixedWeaponMotion : public WeaponFlightMotion, public FixedWeaponMotionParams {
public:
    static constexpr int kType = 24;

    FixedWeaponMotion(int kind, MMotion* owner);
    ~FixedWeaponMotion() override;

    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;

    MotionParams* paramsInterface() override { return static_cast<FixedWeaponMotionParams*>(this); }
    void setTargets(CEntity* const* targets, int count, float x, float y, float z) override;
    void setTarget(CEntity* target, const FireRequest& request) override;
    void setExplodeEvent(uint32_t handle) override { explodeEvent = handle; }
    int hit() const override { return hitFlag; }
    int hitIndex() const override { return hitTarget; }
    int belowGround() const override { return belowGroundFlag; }
    // The hit test of the bullet update: a round within the hit radius of its nearest target,
    // or at the ground, detonates now (its timer cancelled).
    void checkHits(const SimTime& time);
    // Target i's location at the time; the zero pose when it has gone.
    Pose targetLocation(const SimTime& time, int i);

    void setWord(int w) override { word = w; }
    int alternativeLocationFlag() const override { return useAlternativeLocation; }
    void* alternativeLocationArgument() const override { return alternativeArgument; }
    int furtherWord() const override { return further; }

    // The bullet update at now: the hit test.
    void updateStep(const SimTime& now) { checkHits(now); }

    int kind;
    EntityId slots[10];
    int words[2] = {0, 0};
    MWeapon* ownerTag = nullptr;
    float updateInterval = 0.1f;
    bool updateEnabled = false;
    uint32_t updateEventId = 0;
    int useAlternativeLocation = 0;
    void* alternativeArgument = nullptr;
    int word = 0;
    int further = 0;

    EntityId targetIds[kMaxTargets];
    int targetCount = 0;
    uint32_t explodeEvent = 0;
    float hitRadius = 0.0f;
    float timeConstOrientation = 0.0f;
    int hitTarget = 0;
    int hitFlag = 0;
    int active = 0;
    int belowGroundFlag = 0;

private:
    // The weapon's parameters and hit radius, then the flight to the aim point.
    void applyParameters(const Vec3& aim);
    float accuracyFactor() const;
    void scheduleUpdate(const SimTime& start);
};
