#pragma once
// Kinds 25 and 28: bombs and shells on a falling path whose horizontal acceleration is chosen
// at each start so that they come down to the aim point's height right over it. A check every
// 0.5 s detonates them near the aim point or at the ground.
#include <cstdint>

#include "MMotion/MotionModel.h"

class DataStream;
class MWeapon;
struct FireRequest;

struct BallisticFlightState {
    SimTime startTime = 0.0;
    Vec3 position;
    Vec3 velocity;
    float absAcceleration = 0.0f;
    float absAccelerationBeta = 0.0f;
    float limitDist = 0.0f;
    // Height above the terrain below which the weapon's trail is stopped.
    float velocityJump = 0.0f;
    Vec3 aimPoint;
    float rollRate = 0.0f;
    Vec3 acceleration;
    EulerAngles attitude;
    Vec3 endPosition;
    SimTime impactTime = 0.0;
    SimTime freezeTime = 0.0;
    SimTime endTime = 0.0;
    int32_t ended = 0;
    int32_t trailStopped = 0;

    void write(DataStream& s) const;
};

class BallisticMotionParams : public MotionParams {
public:
    // Operation 1: the weapon's parameters and the request's aim point.
    virtual void setFireRequest(const FireRequest& request) = 0;
};

class BallisticMotion : public MotionModel, public BallisticMotionParams {
public:
    static constexpr float kGravity = 9.806f;
    static constexpr double kUpdatePeriod = 0.5;
    static constexpr float kAimDistance = 2.0f;
    static constexpr float kGroundDistance = 1.0f;

    BallisticMotion(int kind, MMotion* owner);
    ~BallisticMotion() override;

    MotionParams* paramsInterface() override { return static_cast<BallisticMotionParams*>(this); }
    void setFireRequest(const FireRequest& request) override;
    // The same without a weapon request (tools and tests): the parameters of the subtype.
    void setFireRequest(const Vec3& aim, int subtype, int variant);

    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        start(time, &pose.position, &pose.angles, velocity, false);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override {
        start(time, &position, &attitude, velocity, true);
    }
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;

    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    // From the end of the flight the body is reported still (its fall met the aim height).
    float absVelocity(const SimTime& t) override { return pastFlightEnd(t) ? 0.0f : linVelocity(t).length(); }
    EulerAngles angVelocity(const SimTime&) override { return EulerAngles(); }
    Vec3 linAcceleration(const SimTime&) override { return current().ended ? Vec3() : current().acceleration; }
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    // Until the detonation, unless a stop left the body standing.
    bool inMotion(const SimTime& t) override;
    MotionLimits launchEnvelope(const Pose& location, const Vec3& velocity, CEntity* target) override;
    SimTime lastTimeToUse() override { return current().ended ? current().endTime : current().impactTime; }
    SimTime timeLeftToUse(const SimTime& t) override { return SimTime(lastTimeToUse().seconds() - t.seconds()); }
    SimTime timeToPass(const SimTime& time, float distance) override;

    // The check of the 0.5 s event: trail, near-target report, detonation or the next check.
    void update(const SimTime& time);

    const BallisticFlightState& current() const { return _records[_index]; }
    BallisticFlightState& next() { return _records[1 - _index]; }
    // The written block becomes current; the other is refreshed as its copy.
    void commit();

    MWeapon* ownerTag = nullptr;
    uint32_t updateEventId = 0;

private:
    void start(const SimTime& time, const Vec3* position, const EulerAngles* attitude, const Vec3& velocity,
               bool clearTrail);
    // The horizontal correction that brings the body over the aim point at the aim height.
    void solveTrajectory(BallisticFlightState& s) const;
    void reportState();

    // The flight's end is the solved time at the aim height; a fall with no solution (below the
    // aim height) has none and flies until the ground ends it.
    bool pastFlightEnd(const SimTime& t) const {
        const BallisticFlightState& c = current();
        return c.impactTime.seconds() > c.startTime.seconds() && t.seconds() >= c.impactTime.seconds();
    }

    BallisticFlightState _records[2];
    int _index = 0;
};
