/*
 * Declares the run-away model, its parameter interface and the state its steps share. The
 * parameters supply the threat, the full start resolves it and schedules the update event, and
 * each update then renews pose, direction and step time together. Queries between two updates work
 * from those fields, so code that changes one of them must keep the others consistent.
 */
#pragma once
// Motion type 10: the entity runs straight away from a threat along the ground, accelerating to
// its top speed and re-aiming once a second at the threat's current position.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/MotionModel.h"

// A separate interface, so that a caller can reach the threat setter through paramsInterface()
// without knowing the model class.
class RunAwayMotionParams : public MotionParams {
public:
    // The entity to run from; null leaves the parameters unchanged.
    virtual void setMotionParams(CEntity* threat) = 0;
};

// The scheduled event refers to the object by address and the destructor cancels it by id, so a
// running model must not be copied or moved.
class RunAwayMotion : public MotionModel, public RunAwayMotionParams {
public:
    static constexpr int kType = 10;
    static constexpr float kTopSpeed = 100.0000916f;
    static constexpr float kAcceleration = 9.806f;
    static constexpr double kReaimInterval = 1.0;

    RunAwayMotion(int category, MMotion* owner) : MotionModel(kType, category, owner) {}
    ~RunAwayMotion() override;

    void setMotionParams(CEntity* threat) override;
    MotionParams* paramsInterface() override { return static_cast<RunAwayMotionParams*>(this); }

    // Resets only the start time; pose, direction, threat and event stay as they are.
    void startModelMotion(const SimTime& time) override { startTime = time; }
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        startModelMotion(time, pose.position, pose.angles, velocity);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void initNonStateMemebers() override {}
    // Just notes the time; resumeMotion later shifts the start and end times by the length of the
    // pause.
    void freezeMotion(const SimTime& time) override { freezeTime = time; }
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& time) override;
    Vec3 linVelocity(const SimTime& time) override;
    float absVelocity(const SimTime& time) override;
    EulerAngles angVelocity(const SimTime&) override { return EulerAngles(); }
    Vec3 linAcceleration(const SimTime& time) override;
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    bool inMotion(const SimTime& t) override { return t.seconds() < endTime.seconds(); }
    SimTime lastTimeToUse() override { return endTime; }
    // Turns negative once t is past the end.
    SimTime timeLeftToUse(const SimTime& t) override { return SimTime(endTime.seconds() - t.seconds()); }
    SimTime timeToPass(const SimTime& t, float distance) override;
    void paramsChanged() override {}

    virtual void setPosition(const SimTime& time, const Vec3& position);
    virtual void setAttitude(const SimTime& time, const EulerAngles& attitude);
    virtual void unusedSetter(int, int) {}
    virtual Vec3 velocityAt(const SimTime& time, int) { return linVelocity(time); }
    virtual float heightAboveTerrain(const SimTime& time);

    // Re-aims away from the threat at t; run by the start and by the update event.
    void update(const SimTime& t);

    SimTime startTime = 0.0;
    float startSpeed = 0.0f;
    Pose startPose;
    EntityId threatId;
    // Seconds after startTime at which the top speed is reached.
    double accelerationTime = 0.0;
    // Height kept above the terrain; the start sets it for categories 2, 3 and 5 only.
    float heightOffset = 0.0f;
    // The moment for which currentPose holds; location() extrapolates from this pair.
    SimTime lastUpdateTime = 0.0;
    Pose currentPose;
    // Horizontal unit vector, so multiplying it by a distance gives the displacement.
    Vec3 runDirection;
    SimTime endTime = kSimTimeNever;
    SimTime freezeTime = 0.0;
    uint32_t updateEventId = 0;
    // Not owned; null means that no update event is scheduled and the direction stays fixed.
    MMotion* threatMotion = nullptr;
};
