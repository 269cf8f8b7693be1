#pragma once
// Motion type 20: how an entity moves once it has been shot down. Aircraft spin into a dive,
// helicopters tumble down a ballistic arc, boats sink nose-up, ground units and people stay,
// everything else stops. The fall is a closed-form law of time; a check every half second lays
// the wreck on the ground, makes the crash explosion and marks the entity fully destroyed.
#include <cstdint>

#include "MMotion/MotionModel.h"

class DataStream;

class DestructionMotionParams : public MotionParams {
public:
    // Bounds of the fall's duration, seconds; one value between them is drawn.
    virtual void setMotionParams(double lower, double upper) = 0;
};

struct DestructionState {
    SimTime startTime = 0.0;
    Vec3 startVelocity;
    Vec3 startPosition;
    EulerAngles startAttitude;
    SimTime fallDuration = 0.0;
    Pose endPose;
    float spinSign = 0.0f;
    float rollRate = 0.0f;  // the yaw rate of a helicopter
    float pitchRate = 0.0f;
    SimTime endTime = kSimTimeNever;
    SimTime finalPitchTime = kSimTimeNever;
    Angle finalPitch;
    SimTime freezeTime = 0.0;

    void write(DataStream& s) const;
    // A short, mistagged or non-finite record is refused and this state kept.
    bool read(DataStream& s);
};

class DestructionMotion : public MotionModel, public DestructionMotionParams {
public:
    static constexpr int kType = 20;
    static constexpr double kCheckPeriod = 0.5;
    // The wreck is laid on the ground once it is this close to it.
    static constexpr float kGroundMargin = 2.0f;

    DestructionMotion(int category, MMotion* owner) : MotionModel(kType, category, owner) {}
    ~DestructionMotion() override;
    MotionParams* paramsInterface() override { return static_cast<DestructionMotionParams*>(this); }
    // Reseeds the generator, then draws lower + r (upper - lower), r in [0, 1].
    void setMotionParams(double lower, double upper) override;

    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        startModelMotion(time, pose.position, pose.angles, velocity);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;

    Pose location(const SimTime& time) override;
    Vec3 linVelocity(const SimTime& time) override;
    float absVelocity(const SimTime& time) override { return linVelocity(time).length(); }
    EulerAngles angVelocity(const SimTime&) override { return EulerAngles(); }
    Vec3 linAcceleration(const SimTime& time) override;
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    bool inMotion(const SimTime& time) override { return time.seconds() < state.endTime.seconds(); }
    // A destroyed entity answers 0 to the cockpit's and the stores' requests about it.
    void motionRequest(const SimTime& time, int requestId, int* answer, void* argA, void* argB) override;
    SimTime lastTimeToUse() override { return state.endTime; }
    SimTime timeLeftToUse(const SimTime& t) override { return SimTime(state.endTime.seconds() - t.seconds()); }
    SimTime timeToPass(const SimTime& time, float distance) override;

    // One run of the ground check at now; the check event's own id is cleared by the finish.
    void check(const SimTime& now, uint32_t& checkId);
    void writeState(DataStream& s) const { state.write(s); }
    bool readState(DataStream& s) { return state.read(s); }

    DestructionState state;
    uint32_t checkEventId = 0;

private:
    double elapsed(const SimTime& time) const;
    void finish(uint32_t& checkId);
    void report();
};

// The dive margin of a falling aircraft, radians: 5 degrees, or [FlightModel] "pitchEpsilon"
// degrees once a fall has read a value that is not 0.
float destructionDiveMargin();
