#pragma once
// Kind 26: the guided weapons (TV missile, laser bomb, JDAM) steered to an aim point: pushed
// off along the body's down axis for 0.3 s, then steered in heading and pitch with a loft far
// from the point and a direct pitch law near it, boost thrust, a speed rule and a ground test.
// An update every 0.5 s re-plans the chase base's segment.
#include <cstdint>

#include "MMotion/ChaseMotion.h"

class DataStream;
class MWeapon;

// The guided motion's own values; most come from keys named after the homing motion.
struct GuidedMotionState {
    SimTime startTime = 0.0;
    int32_t mode = 0;           // 0 far, 1 near, 2 final
    float modeRadius2 = 0.0f;   // "_timeConstVel": squared horizontal distance of the near modes
    float boostAccel = 0.0f;    // "_absAcceleration"
    float turnGain = 0.0f;      // "_absDeceleration"
    float ejectAccel = 30.3f;
    double boostTime = 0.0;     // "_timeAcceleration"
    double steerDelay = 0.3;
    double minFlightTime = 0.0; // "_timeConstOrientation"
    double climbGain = 0.0;     // "_timeDecceleration"
    double pitchGain = 0.0;     // "_spiralAccelBeta"
    Vec3 aimPoint;
    Vec3 ejectDirection;
    float maxPitch = 0.0f;      // "_rollRate", radians
    Vec3 forward;
    Pose pose;
    SimTime lastUpdate = kSimTimeNever;
    int32_t ended = 0;
    float maxFlightTime = 0.0f; // "_spiralAccel"
    float speedGain = 0.0f;     // "_timeRelease"
    float speedLimit = 0.0f;    // "_absReleaseAcceleration"
};

class CmGuidedMotionParams : public MotionParams {
public:
    // 1: the aim point, unless the motion is in its final mode.
    virtual void setAimPoint(float x, float y, float z) = 0;
    // 2: the mode (0 far, 1 near, 2 final).
    virtual int guidanceMode() const = 0;
    // 3: the weapon's parameters for a target (none: the request's aim point).
    virtual void setTarget(CEntity* target, const Vec3& aim) = 0;
};

class CmGuidedMotion : public ChaseMotion, public CmGuidedMotionParams {
public:
    static constexpr double kUpdatePeriod = 0.5;
    static constexpr double kTimeLeftCap = 280.0;

    explicit CmGuidedMotion(MMotion* owner);
    ~CmGuidedMotion() override;

    MotionParams* paramsInterface() override { return static_cast<CmGuidedMotionParams*>(this); }
    void setAimPoint(float x, float y, float z) override {
        if (state.mode != 2) state.aimPoint = Vec3(x, y, z);
    }
    int guidanceMode() const override { return state.mode; }
    void setTarget(CEntity* target, const Vec3& aim) override;
    // 4: every value from a parameter record of the subtype and variant, and the aim.
    void setMotionParams(CEntity* target, int subtype, int variant, const Vec3& aim);

    using ChaseMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    void initNonStateMemebers() override;
    Vec3 position(const SimTime& t) override { return state.ended ? state.pose.position : ChaseMotion::position(t); }
    // Along the flight path, so the steering errors are those of the path itself.
    EulerAngles attitude(const SimTime& t) override;
    bool inMotion(const SimTime& t) override { return t.seconds() < state.lastUpdate.seconds(); }
    MotionLimits launchEnvelope(const Pose& launcher, const Vec3& velocity, CEntity* target) override;
    SimTime lastTimeToUse() override { return SimTime(0.0); }
    SimTime timeToPass(const SimTime&, float) override { return SimTime(0.0); }
    SimTime timeLeftToUse(const SimTime& time) override;

    void update(const SimTime& time);

    // The recorded state: the chase base's segment, then the guided values in member order.
    void writeState(DataStream& stream) const;
    // Takes a whole record or keeps the state (false, one log line): short, mistagged or
    // non-finite records are refused.
    bool readState(DataStream& stream);

    GuidedMotionState state;
    uint32_t updateEventId = 0;
    MWeapon* ownerTag = nullptr;
};
