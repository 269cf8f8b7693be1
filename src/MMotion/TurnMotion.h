#pragma once
// Motion type 5: the entity circles for ever at its start speed, banked like a coordinated
// turn; flying entities keep their start height above the terrain (at least 25 m), the others
// stay on the ground.
#include "MMotion/ScriptedMotion.h"

class TurnMotionParams : public MotionParams {
public:
    // Signed yaw rate in rad/s; positive turns right, 0 runs straight on.
    virtual void setMotionParams(float turnRate) = 0;
};

class TurnMotion : public CircleMotion, public TurnMotionParams {
public:
    static constexpr int kType = 5;

    TurnMotion(int category, MMotion* owner) : CircleMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<TurnMotionParams*>(this); }
    void setMotionParams(float rate) override;
    using CircleMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    EulerAngles angVelocity(const SimTime& t) override;
    Vec3 linAcceleration(const SimTime& t) override;
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
};
