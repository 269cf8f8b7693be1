#pragma once
// Motion type 3: the entity runs straight over the ground at its start velocity while its
// height above the terrain changes by a given amount within a duration: a third speeding up
// vertically, a third at constant climb, a third braking to level, so it arrives without
// overshoot. It keeps the new height above the terrain afterwards.
#include "MMotion/ScriptedMotion.h"

class DataStream;

class HeightChangeMotionParams : public MotionParams {
public:
    // (height change in m, duration in s; a duration that is not positive changes at once).
    virtual void setMotionParams(float heightChange, double duration) = 0;
};

class HeightChangeMotion : public ScriptedMotion, public HeightChangeMotionParams {
public:
    static constexpr int kType = 3;

    HeightChangeMotion(int category, MMotion* owner) : ScriptedMotion(kType, category, owner) { endTime = 0.0; }
    MotionParams* paramsInterface() override { return static_cast<HeightChangeMotionParams*>(this); }
    void setMotionParams(float change, double seconds) override;
    using ScriptedMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    float absVelocity(const SimTime& t) override { return linVelocity(t).length(); }
    Vec3 linAcceleration(const SimTime& t) override;

    // The record in its stream form; a read that fails keeps the state as it was.
    void writeState(DataStream& s) const;
    bool readState(DataStream& s);

    float heightChange = 0.0f;
    double duration = 0.0;
    // startPosition.z is the height above the terrain at the start; startVelocity the velocity.
    float climbAcceleration = 0.0f;
    float climbBraking = 0.0f;
    float startClimbRate = 0.0f;

private:
    void plan();
    // Height above the terrain, vertical speed and vertical acceleration at an elapsed time.
    float heightAt(double tau) const;
    float climbRateAt(double tau) const;
    float climbAccelerationAt(double tau) const;
};
