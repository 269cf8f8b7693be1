#pragma once
// Motion types 7, 9 and 22: the entity turns on the spot to an azimuth or towards a target.
// Until the turning behaviour is built the entity holds its start pose.
#include "CEntity/EntityId.h"
#include "MMotion/ProfileMotion.h"

class YawMotionParams : public MotionParams {
public:
    // Yaw to an azimuth: (rate, azimuth).
    virtual void setMotionParams(float rate, float azimuth) = 0;
    // Yaw towards a target entity.
    virtual void setMotionParams(CEntity* target) = 0;
};

// The second interface of the yaw-to-target kinds.
class YawMotionAuxParams : public MotionParams {
public:
    virtual void setTurnRate(float rate) = 0;
};

class YawMotion : public ProfileMotion, public YawMotionParams, public YawMotionAuxParams {
public:
    // The kind is the type (7, 9 or 22).
    YawMotion(int kind, int category, MMotion* owner) : ProfileMotion(kind, category, owner) {}
    ~YawMotion() override;

    MotionParams* paramsInterface() override { return static_cast<YawMotionParams*>(this); }
    MotionParams* auxParamsInterface() override {
        return _type == 7 ? nullptr : static_cast<YawMotionAuxParams*>(this);
    }
    void setMotionParams(float r, float a) override {
        rate = r;
        azimuth = a;
    }
    void setMotionParams(CEntity* target) override;
    void setTurnRate(float r) override { rate = r; }
    void initNonStateMemebers() override {}
    void resumeMotion(const SimTime& time) override;
    bool inMotion(const SimTime&) override { return true; }
    bool goodFireConditions(const SimTime&) override { return fireAllowed != 0; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    SimTime timeToPass(const SimTime&, float) override { return SimTime(kSimTimeNever); }

    float rate = 0.0f;
    float azimuth = 0.0f;
    EntityId targetId;
    SimTime turnStartTime = 0.0, turnEndTime = 0.0;
    // Holding still the entity is aimed as it stands.
    int fireAllowed = 1;
    uint32_t updateEventId = 0;
};
