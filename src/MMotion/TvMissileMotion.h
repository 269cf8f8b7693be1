#pragma once
// Motion type 27: a TV-guided missile flown by the player through its nose camera. A fixed
// speed programme (boost, cruise, slowing down) along a direction the stick turns at rates
// that shrink as the camera zooms out; every 0.5 s a state update moves it on, takes the
// designated aim point and detects the end (passing the aim, the ground, arrival, time).
#include <cstdint>

#include "MMotion/MotionModel.h"

class DataStream;
class MWeapon;

struct TvMissileState {
    SimTime startTime = 0.0;
    float launchSpeed = 0.0f;
    Vec3 position;
    EulerAngles attitude;
    Vec3 aimPoint;
    float boostAcceleration = 20.0f;
    float slowDownRate = 5.0f;
    SimTime boostTime = 5.0;
    SimTime cruiseTime = 80.0;
    SimTime slowDownTime = 6.0;
    float distanceAtUpdate = 0.0f;  // not streamed
    float spinRate = 2.0943951f;
    float spare = 3.0f;
    SimTime cruiseEnd = 85.0;
    SimTime flightTime = 91.0;
    float distanceAtBoostEnd = 0.0f;
    float distanceAtCruiseEnd = 0.0f;
    float distanceAtFlightEnd = 0.0f;
    float cruiseSpeed = 0.0f;
    Vec3 direction;
    SimTime endTime = kSimTimeNever;
    SimTime impactTime = 0.0;  // from startTime
    Vec3 impactVelocity;
    Vec3 spareVector;
    SimTime fallLimit = 0.0;
    float spareValue = 0.0f;
    int32_t finished = 0;
    SimTime freezeTime = 0.0;

    void write(DataStream& s) const;
    // Takes a whole record or keeps the state (false, one log line).
    bool read(DataStream& s);
};

class TvMissileMotionParams : public MotionParams {
public:
    // The default programme with this aim point.
    virtual void setMotionParams(const Vec3& aim) = 0;
    virtual void setMotionParams(const Vec3& aim, float boostAcceleration, float slowDownRate, double boostTime,
                                 double cruiseTime, double slowDownTime, float spinRate, float spare) = 0;
};

class TvMissileMotion : public MotionModel, public TvMissileMotionParams {
public:
    static constexpr int kType = 27;
    static constexpr double kUpdatePeriod = 0.5;
    // The stick is not read this close to the end of the flight.
    static constexpr double kLastInputMargin = 2.0;

    TvMissileMotion(int category, MMotion* owner);
    ~TvMissileMotion() override;
    MotionParams* paramsInterface() override { return static_cast<TvMissileMotionParams*>(this); }
    void setMotionParams(const Vec3& aim) override;
    void setMotionParams(const Vec3& aim, float boostAcceleration, float slowDownRate, double boostTime,
                         double cruiseTime, double slowDownTime, float spinRate, float spare) override;

    void startModelMotion(const SimTime& time) override { state.startTime = time; }
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        startModelMotion(time, pose.position, pose.angles, velocity);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;
    void handleInput(const MotionInput& input) override;

    Pose location(const SimTime& time) override;
    Vec3 linVelocity(const SimTime& time) override;
    float absVelocity(const SimTime& time) override;
    Vec3 linAcceleration(const SimTime& time) override;
    bool inMotion(const SimTime& time) override { return time.seconds() < state.endTime.seconds(); }
    MotionLimits launchEnvelope(const Pose& location, const Vec3& velocity, CEntity* target) override;
    SimTime lastTimeToUse() override { return state.endTime; }
    SimTime timeLeftToUse(const SimTime& time) override { return SimTime(state.endTime.seconds() - time.seconds()); }
    SimTime timeToPass(const SimTime& time, float distance) override;

    void updateState(const SimTime& time);
    // Stick steps -5..5 (larger ones act as 5).
    void steer(const SimTime& time, int yStep, int xStep);
    // The commanded (yaw, pitch) at the time.
    void steeringAt(const SimTime& time, float& yaw, float& pitch) const;

    // The speed and distance programme, elapsed seconds from the launch.
    float speedAt(double elapsed) const;
    float distanceAt(double elapsed) const { return distanceFor(state.launchSpeed, elapsed); }
    float distanceFor(float launchSpeed, double elapsed) const;

    void writeState(DataStream& stream) const { state.write(stream); }
    bool readState(DataStream& stream) { return state.read(stream); }

    TvMissileState state;
    uint32_t updateEventId = 0;
    SimTime steeringTime = 0.0;
    MWeapon* weapon = nullptr;
    float yawRate = 0.0f;
    float pitchRate = 0.0f;
    float steeringYaw = 0.0f;
    float steeringPitch = 0.0f;

private:
    double elapsed(const SimTime& t) const { return t.seconds() - state.startTime.seconds(); }
    void reportState();
};
