#pragma once
// Motion type 13: the entity changes its speed along its heading to a final speed over a time.
#include "MMotion/ProfileMotion.h"

class AccelerateMotionParams : public MotionParams {
public:
    // (duration in seconds, 1e7 for unlimited; final speed).
    virtual void setMotionParams(double duration, float finalSpeed) = 0;
};

class AccelerateMotion : public ProfileMotion, public AccelerateMotionParams {
public:
    static constexpr int kType = 13;

    AccelerateMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<AccelerateMotionParams*>(this); }
    void setMotionParams(double seconds, float speed) override {
        duration = seconds;
        finalSpeed = speed;
    }
    using ProfileMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    float absVelocity(const SimTime& t) override;
    Vec3 linAcceleration(const SimTime& t) override;
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    // The acceleration rule; 1e8 s where it has no answer.
    SimTime timeToPass(const SimTime& t, float distance) override;

    double duration = 0.0;
    float finalSpeed = 0.0f;
    float startSpeed = 0.0f;
    float acceleration = 0.0f;
};
