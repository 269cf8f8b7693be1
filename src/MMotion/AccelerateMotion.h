#pragma once
// Motion type 13: the entity runs straight along its direction of travel while its speed
// changes linearly to a final speed within a duration, then goes on at the final speed.
// Aircraft and helicopters fly at least 25 m above the terrain; the others are placed on it.
#include "MMotion/ScriptedMotion.h"

class DataStream;

class AccelerateMotionParams : public MotionParams {
public:
    // (duration in seconds, 1e7 for unlimited; final speed).
    virtual void setMotionParams(double duration, float finalSpeed) = 0;
};

class AccelerateMotion : public ScriptedMotion, public AccelerateMotionParams {
public:
    static constexpr int kType = 13;

    AccelerateMotion(int category, MMotion* owner) : ScriptedMotion(kType, category, owner) { endTime = 0.0; }
    MotionParams* paramsInterface() override { return static_cast<AccelerateMotionParams*>(this); }
    // A duration that is not positive reaches the final speed at once.
    void setMotionParams(double seconds, float speed) override;
    void startModelMotion(const SimTime& time) override { startTime = time; }
    using ScriptedMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override { return direction * absVelocity(t); }
    float absVelocity(const SimTime& t) override;
    Vec3 linAcceleration(const SimTime& t) override;
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    // The acceleration rule; 1e8 s where it has no answer.
    SimTime timeToPass(const SimTime& t, float distance) override;

    // The record in its stream form; a read that fails keeps the state as it was.
    void writeState(DataStream& s) const;
    bool readState(DataStream& s);

    double duration = 0.0;
    float finalSpeed = 0.0f;
    float startSpeed = 0.0f;
    float acceleration = 0.0f;
    Vec3 direction;

private:
    double distanceAt(double e) const;
};
