#pragma once
// Motion types 7, 9 and 22: the entity turns about its vertical axis while its position holds,
// as a gun, launcher or ship swings to a bearing or a target. Mode 2 plans the whole turn to a
// fixed yaw at once (speed up to the maximum rate, turn, hold); mode 1 tracks a target and
// re-plans every update interval, stopping inside a 10-degree dead zone.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/MotionModel.h"
#include "SimUnit/SimEvent.h"

class CEntity;
class DataStream;

class YawMotionParams : public MotionParams {
public:
    // (target or null, mode 1 tracking or 2 planned, target yaw in degrees, maximum rate
    // rad/s, acceleration rad/s^2, update interval s). The target counts in mode 1 only.
    virtual void setMotionParams(CEntity* target, int mode, float targetYawDegrees, float maxTurnRate,
                                 float turnAcceleration, double updateInterval) = 0;
};

// The command interface of kinds 9 and 22.
class YawToTargetParams : public MotionParams {
public:
    virtual void setTarget(CEntity* target) = 0;
};

// The command interface of kind 7.
class YawToAzimuthParams : public MotionParams {
public:
    virtual void setTurn(float maxRateDegrees, float azimuthDegrees) = 0;
};

// The recorded state of a yaw motion.
struct YawMotionState {
    double startTime = 0.0;
    Vec3 position;
    // The yaw is the start yaw of the current segment.
    EulerAngles attitude;
    float maxTurnRate = 0.0f;
    float targetYaw = 0.0f;
    int mode = 2;
    float turnAcceleration = 0.0f;
    double accelerationTime = 0.0;
    double updateInterval = 0.0;
    double lastUpdateTime = 0.0;
    EulerAngles spareAttitude;
    float turnDirection = 0.0f;
    float yawRate = 0.0f;
    float yawAcceleration = 0.0f;
    // The last yaw error lay within the dead zone: the weapon may fire.
    int fireAllowed = 0;
    double endTime = 0.0;
    double freezeTime = 0.0;

    // The seventeen fields in their stream order; a read that fails leaves the state as it was.
    void write(DataStream& s) const;
    bool read(DataStream& s);
};

class YawMotion : public MotionModel, public YawMotionParams {
public:
    static constexpr float kDeadZone = 0.174532f;

    // The kind is the type (7, 9 or 22).
    YawMotion(int kind, int category, MMotion* owner) : MotionModel(kind, category, owner) {}
    ~YawMotion() override;

    MotionParams* paramsInterface() override { return static_cast<YawMotionParams*>(this); }
    void setMotionParams(CEntity* target, int mode, float targetYawDegrees, float maxTurnRate, float turnAcceleration,
                         double updateInterval) override;

    void startModelMotion(const SimTime& time) override { state.startTime = time.seconds(); }
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        startModelMotion(time, pose.position, pose.angles, velocity);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    // Forgets the target and the update event: neither is part of the recorded state.
    void initNonStateMemebers() override;
    void freezeMotion(const SimTime& time) override { state.freezeTime = time.seconds(); }
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& time) override;
    Vec3 linVelocity(const SimTime&) override { return Vec3(); }
    float absVelocity(const SimTime&) override { return 0.0f; }
    EulerAngles angVelocity(const SimTime& time) override;
    Vec3 linAcceleration(const SimTime&) override { return Vec3(); }
    EulerAngles angAcceleration(const SimTime& time) override;
    bool inMotion(const SimTime&) override { return true; }
    bool goodFireConditions(const SimTime&) override { return state.fireAllowed != 0; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    SimTime timeToPass(const SimTime&, float) override { return SimTime(kSimTimeNever); }

    // The tracking update: re-aims at where the target will be one interval later. A target
    // that has gone cancels the updates and the turn stops.
    void cyclicStateUpdate();
    void writeState(DataStream& s) const { state.write(s); }
    bool readState(DataStream& s) { return state.read(s); }

    // The shortest way of a yaw change: answers the direction (+1, -1) and leaves the
    // magnitude, 0..pi, in delta.
    static float normalizeTurn(float& delta);

    YawMotionState state;
    uint32_t updateEventId = 0;
    // The target is kept by identity and looked up when it is needed.
    EntityId targetId;
    int targetIsPlayer = 0;
    int hasTarget = 0;

private:
    // Rates and acceleration that allow no turn (0, negative or not a number) hold the yaw.
    bool canTurn() const { return state.maxTurnRate > 0.0f && state.turnAcceleration > 0.0f; }
    double elapsed(const SimTime& time) const;
    float yawErrorToTarget(const SimTime& time, bool& targetGone);
    void cancelUpdates();
    // The target was given and has not been dropped by a stop.
    bool _targetKnown = false;
};

class YawToTargetMotion : public YawMotion, public YawToTargetParams {
public:
    YawToTargetMotion(int kind, int category, MMotion* owner) : YawMotion(kind, category, owner) {}
    MotionParams* auxParamsInterface() override { return static_cast<YawToTargetParams*>(this); }
    // Reads [Debug] "turnRate" and "turnRateLimit" (in tens of degrees) on every call.
    void setTarget(CEntity* target) override;
};

class YawToAzimuthMotion : public YawMotion, public YawToAzimuthParams {
public:
    YawToAzimuthMotion(int category, MMotion* owner) : YawMotion(7, category, owner) {}
    void setTurn(float maxRateDegrees, float azimuthDegrees) override;
};

// The tracking update event of a yaw motion; the motion cancels it before it goes away.
class yawStateUpdateEvent : public SimEvent {
public:
    explicit yawStateUpdateEvent(YawMotion* motion) : _motion(motion) {}
    int execute() override;
    SimEvent* clone() const override { return new yawStateUpdateEvent(_motion); }
    std::string describe() const override { return "File: GlobalSimIncludes/mmt.YawMotion Class: yawStateUpdateEvent"; }
    bool rescheduleFromNow() const override { return false; }

private:
    YawMotion* _motion;
};
