#pragma once
// Kind 31 (type 23): the falling pieces of an ejection. Mode 0 the pilot on the seat, 1 a canopy
// piece, 2 the pilot under the open parachute. The kinematic base flies constant-acceleration
// segments; this motion chooses the start state and, every 0.2 s, new accelerations, and ends
// the fall near the ground or, under the parachute, 10 s before its computed landing.
#include <cstdint>

#include "MMotion/ChaseMotion.h"

class CMParachuteMotionParams : public MotionParams {
public:
    // The pose (x, y, z, yaw, pitch, roll) and vector the start works from; set the mode first.
    virtual void setParams(const float pose[6], const float vector[3]) = 0;
    virtual void setMode(int mode) = 0;
};

class CMParachuteMotion : public ChaseMotion, public CMParachuteMotionParams {
public:
    enum Mode { Seat = 0, Canopy = 1, Parachute = 2 };
    static constexpr double kUpdatePeriod = 0.2;
    static constexpr double kSwingGap = 0.4;
    static constexpr double kFallLimit = 25.0;
    static constexpr double kEndMargin = 10.0;
    static constexpr double kSmokeTime = 3.0;
    static constexpr float kLowestHeight = 20.0f;
    static constexpr float kParachuteDescent = -3.0f;

    CMParachuteMotion(int category, MMotion* owner) : ChaseMotion(category, owner) {}
    ~CMParachuteMotion() override;

    MotionParams* paramsInterface() override { return static_cast<CMParachuteMotionParams*>(this); }
    void setParams(const float pose[6], const float vector[3]) override;
    void setMode(int m) override { mode = m; }

    // The start state comes from the parameters: the pose and velocity passed are not used.
    void startModelMotion(const SimTime& time) override { start(time); }
    void startModelMotion(const SimTime& time, const Pose&, const Vec3&) override { start(time); }
    void startModelMotion(const SimTime& time, const Vec3&, const EulerAngles&, const Vec3&) override { start(time); }
    void initNonStateMemebers() override {}
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime&) override {}
    void stopModelMotion(const SimTime& time) override;
    bool inMotion(const SimTime&) override { return finished == 0; }
    SimTime lastTimeToUse() override { return SimTime(endTime.seconds() - kEndMargin); }
    SimTime timeLeftToUse(const SimTime& t) override { return SimTime(endTime.seconds() - kEndMargin - t.seconds()); }
    SimTime timeToPass(const SimTime& t, float distance) override;
    // No envelope of its own.
    MotionLimits launchEnvelope(const Pose&, const Vec3&, CEntity*) override { return MotionLimits(); }

    void update(const SimTime& time);
    // Told of every update of a pilot in flight (seat or parachute, not a canopy piece), with its
    // entity and the time: the ejection keeps the map's recent parachutes with it.
    using FlightObserver = void (*)(CEntity* pilot, double time);
    static void setFlightObserver(FlightObserver observer) { s_flightObserver = observer; }

    static inline FlightObserver s_flightObserver = nullptr;
    int mode = Parachute;
    float paramPose[6] = {0, 0, 0, 0, 0, 0};  // x, y, z, yaw, pitch, roll
    float paramVector[3] = {0, 0, 0};
    float descent = 0.0f;
    EulerAngles swing;
    SimTime startTime = 0.0;
    SimTime endTime = 0.0;
    float height = 0.0f;
    float lastUpdate = 0.0f;
    int finished = 0;
    SimTime freezeTime = 0.0;
    uint32_t updateEventId = 0;

private:
    void start(const SimTime& time);
};
