#pragma once
// A weapon flying in a straight line from its launch point towards a target point: a first
// phase of constant speed change (or timed arrival), then constant velocity; it spins about
// its axis and never sinks more than 1 below the terrain. Two state records: queries read the
// current one, every change writes the next one and commits it with a swap.
#include "MMotion/MotionModel.h"

class DataStream;

struct WeaponFlightState {
    SimTime startTime = 0.0;
    Vec3 startPosition;
    float accelRate = 0.0f;
    float maxSpeed = 0.0f;
    float limitValue = 10.0f;
    float launchBoost = 0.0f;
    Vec3 target;
    SimTime arrivalTime = 0.0;
    int mode = 2;
    float spin = 0.0f;
    Vec3 velocity0;
    Vec3 accelVector;
    SimTime phaseEndTime = 0.0;
    EulerAngles attitude;
    Vec3 phaseEndPosition;
    SimTime endTime = 0.0;
    Vec3 phaseEndVelocity;
    SimTime freezeTime = 0.0;

    // Stream form: mode follows velocity0.
    void write(DataStream& s) const;
};

class WeaponFlightMotionParams : public MotionParams {
public:
    virtual void setTargetEntity(CEntity*, const Vec3&) {}
    virtual void setLauncher(CEntity*, const Vec3&) {}
    // The next record from eleven values, committed.
    virtual void setFlight(float accelRate, float maxSpeed, float limitValue, float launchBoost, const Vec3& target,
                           int mode, const SimTime& arrivalTime, float spin) = 0;
    virtual void setWord(int) {}
    virtual int alternativeLocationFlag() const { return 1; }
    virtual void* alternativeLocationArgument() const { return nullptr; }
    virtual int furtherWord() const { return 1; }
};

class WeaponFlightMotion : public MotionModel, public WeaponFlightMotionParams {
public:
    static constexpr float kTerrainClearance = -1.0f;
    static constexpr float kMaxRange = 30000.0f;

    WeaponFlightMotion(int type, MMotion* owner);

    MotionParams* paramsInterface() override { return static_cast<WeaponFlightMotionParams*>(this); }
    void setFlight(float accelRate, float maxSpeed, float limitValue, float launchBoost, const Vec3& target, int mode,
                   const SimTime& arrivalTime, float spin) override;
    void setMotionParams(float accelRate, float maxSpeed, float limitValue, float launchBoost, const Vec3& target,
                         int mode, const SimTime& arrivalTime, float spin) {
        setFlight(accelRate, maxSpeed, limitValue, launchBoost, target, mode, arrivalTime, spin);
    }
    // A whole record into the next state, committed.
    void setState(const WeaponFlightState& state);

    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    float absVelocity(const SimTime& t) override;
    EulerAngles angVelocity(const SimTime&) override { return EulerAngles(); }
    Vec3 linAcceleration(const SimTime& t) override;
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    bool inMotion(const SimTime& t) override;
    MotionLimits launchEnvelope(const Pose&, const Vec3&, CEntity*) override;
    SimTime lastTimeToUse() override { return current().endTime; }
    SimTime timeLeftToUse(const SimTime& t) override { return SimTime(current().endTime.seconds() - t.seconds()); }
    SimTime timeToPass(const SimTime& t, float distance) override;

    const WeaponFlightState& current() const { return _records[_index]; }
    WeaponFlightState& next() { return _records[1 - _index]; }
    int recordIndex() const { return _index; }
    // Publishes the next record: it becomes current and the new next one is its copy.
    void commit();
    void plan(const SimTime& t);

private:
    // The launch-relative time, within 0..(end - start).
    double elapsed(const SimTime& t) const;
    void announce();

    WeaponFlightState _records[2];
    int _index = 0;
};

// Raises the position to the terrain height (0 without renderer) + clearance when below it.
bool keepAboveGround(Vec3& position, float clearance);
