#pragma once
// Kinds 25 and 28: an unguided store on a closed-form ballistic path from its release.
#include <cstdint>

#include "MMotion/MotionModel.h"

class DataStream;
class MWeapon;

struct BallisticFlightState {
    SimTime launchTime = 0.0;
    Vec3 launchPosition;
    Vec3 launchVelocity;
    Vec3 acceleration;
    EulerAngles attitude;
    Vec3 position;
    SimTime flightEndTime = kSimTimeNever;
    SimTime freezeTime = 0.0;
    int32_t stopped = 0;

    void write(DataStream& s) const;
};

class BallisticMotionParams : public MotionParams {
public:
    // The acceleration of the path (gravity when zero).
    virtual void setMotionParams(const Vec3& acceleration) = 0;
    // The weapon's operation 1: the aim point (its ground height ends the fall).
    virtual void setAimPoint(const Vec3& aim) = 0;
};

class BallisticMotionBase : public MotionModel {
public:
    static constexpr float kGravity = 9.806f;

    BallisticMotionBase(int kind, MMotion* owner);
    ~BallisticMotionBase() override;

    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    float absVelocity(const SimTime& t) override;
    EulerAngles angVelocity(const SimTime&) override { return EulerAngles(); }
    Vec3 linAcceleration(const SimTime&) override { return current().acceleration; }
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    bool inMotion(const SimTime& t) override;
    SimTime lastTimeToUse() override { return current().flightEndTime; }
    SimTime timeLeftToUse(const SimTime& t) override {
        return SimTime(current().flightEndTime.seconds() - t.seconds());
    }

    const BallisticFlightState& current() const { return _records[_index]; }
    BallisticFlightState& next() { return _records[1 - _index]; }
    void commit();

    MWeapon* ownerTag = nullptr;
    uint32_t updateEventId = 0;

protected:
    double elapsed(const SimTime& t) const {
        double e = t.seconds() - current().launchTime.seconds();
        return e > 0.0 ? e : 0.0;
    }

    BallisticFlightState _records[2];
    int _index = 0;
};

class BallisticMotion : public BallisticMotionBase, public BallisticMotionParams {
public:
    BallisticMotion(int kind, MMotion* owner);

    MotionParams* paramsInterface() override { return static_cast<BallisticMotionParams*>(this); }
    void setMotionParams(const Vec3& acceleration) override { _acceleration = acceleration; }
    void setAimPoint(const Vec3& aim) override {
        _aim = aim;
        _hasAim = true;
    }
    // A weapon's fall ends at its impact: it detonates there.
    void impactStep(const SimTime& now);
    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        startModelMotion(time, pose.position, pose.angles, velocity);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    // The body rests where it is.
    void stopModelMotion(const SimTime& time) override;

private:
    Vec3 _acceleration;
    Vec3 _aim;
    bool _hasAim = false;
};
