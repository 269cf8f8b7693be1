#pragma once
// Motion type 27: a missile steered by its launcher through a camera in its nose. Until the
// steering is built it holds its launch pose.
#include <cstdint>

#include "MMotion/ProfileMotion.h"

class DataStream;
class MWeapon;

class TvMissileMotionParams : public MotionParams {
public:
    virtual void setMotionParams(const Vec3& aim) = 0;
    virtual void setSteering(float value) = 0;
};

class TvMissileMotion : public ProfileMotion, public TvMissileMotionParams {
public:
    static constexpr int kType = 27;

    TvMissileMotion(int category, MMotion* owner);
    ~TvMissileMotion() override;
    MotionParams* paramsInterface() override { return static_cast<TvMissileMotionParams*>(this); }
    void setMotionParams(const Vec3& a) override { aim = a; }
    void setSteering(float value) override { steering = value; }
    void startModelMotion(const SimTime& time) override { startTime = time; }
    using ProfileMotion::startModelMotion;
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;
    void handleInput(const MotionInput&) override {}
    void writeState(DataStream& stream) const;

    Vec3 aim;
    float steering = 0.0f;
    float cleared = 0.0f;
    int word = 0;
    int words[4] = {0, 0, 0, 0};
    MWeapon* ownerTag = nullptr;
    uint32_t updateEventId = 0;
};
