#pragma once
// Motion type 4: the entity circles the shorter way until it faces a heading, then runs
// straight on while the bank rolls out to wings level.
#include "MMotion/ScriptedMotion.h"

class TurnToHeadingMotionParams : public MotionParams {
public:
    // (yaw rate in rad/s, heading in degrees).
    virtual void setMotionParams(float turnRate, float headingDegrees) = 0;
};

class TurnToHeadingMotion : public CircleMotion, public TurnToHeadingMotionParams {
public:
    static constexpr int kType = 4;

    TurnToHeadingMotion(int category, MMotion* owner) : CircleMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<TurnToHeadingMotionParams*>(this); }
    void setMotionParams(float rate, float headingDegrees) override;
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

    float targetHeading = 0.0f;
    double turnDuration = 0.0;
    double rollOutTime = 0.0;
    Pose endPose;

private:
    // The rate as given; the start turns it to the shorter side.
    float _rate = 0.0f;
};
