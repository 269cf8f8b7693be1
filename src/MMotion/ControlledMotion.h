#pragma once
// Motion type 16: the first motion of every controlled aircraft built from mission data, which
// flies it until its control status hands it to the flight model. The same closed-form design
// as the real-flight motion (turn track, height under the collective, roll, pitch, pedal
// offset, hover), with a stick that commands acceleration directly, a collective that only
// drives the height, and terrain following: an extra climb, checked once a second, that keeps
// a fast, low aircraft above rising ground. It writes no debug log.
#include "MMotion/ControlledInputState.h"
#include "MMotion/FlightMotionState.h"
#include "MMotion/HoverFlightMotion.h"
#include "MMotion/IntermediatePointProfile.h"
#include "MMotion/RateRamp.h"
#include "MMotion/SpeedControl.h"
#include "MMotion/SpeedProfile.h"

class DataStream;

struct ControlledFlightState {
    ControlledFlightState();

    double time = 0.0;
    double freezeTime = 0.0;
    Pose pose;
    float course;
    float flightPathAngle = 0.0f;
    float speed = 0.0f;
    float acceleration = 0.0f;
    float targetSpeed = 200.0f;
    FlightMotionState track;
    SpeedProfile altitude;
    SpeedControl roll;
    IntermediatePointProfile pitch;
    RateRamp yawOffset;
    ControlledInputState hover{1};
    int hoverMode = 0;  // 0 forward flight, 1 hover, 2 hover with a stick manoeuvre
    int motionMode = 1;
    float timeToTargetSpeed = 1e8f;  // counted down by each update
    float maxSpeed = 100.00009f;
    float minTurnRadius = 17.5f;
    float maxBank = 1.0471976f;
    float accelGain = 35.955334f;  // acceleration per stick step
    float decelGain = 35.955334f;  // deceleration per stick step, and the pitch law's scale
    float speedDeadband = 0.0f;
    int yawDirection = 0;
    int lastStickA = 0;
    int lastStickB = 0;
    // Terrain following: the extra height climbOffset as of climbOffsetTime, growing at
    // climbRate, which is held within minClimbRate..maxClimbRate.
    float climbOffset = 0.0f;
    float maxClimbRate = 16.5f;
    float minClimbRate = -5.0f;
    float climbRate = 0.0f;
    float vzCrashTest = 0.0f;
    float climbOffsetTime = 0.0f;
    int terrainFollowing = 0;

    // The extra height of terrain following at t (0 while it is off).
    float climbOffsetAt(const SimTime& t) const {
        return terrainFollowing ? climbOffset + float(t.seconds() - climbOffsetTime) * climbRate : 0.0f;
    }

    // The recorded form; integers travel as one byte. The climb-rate limits and the sink of
    // the touchdown test are not carried.
    void write(DataStream& s) const;
    // A short, mistagged or non-finite record is refused and this record kept.
    bool read(DataStream& s);
};

class ControlledMotionParams : public MotionParams {
public:
    virtual void setMotionParams() = 0;
};

class ControlledMotion : public HoverFlightMotion<ControlledFlightState>, public ControlledMotionParams {
public:
    static constexpr int kType = 16;

    ControlledMotion(int category, MMotion* owner);
    MotionParams* paramsInterface() override { return static_cast<ControlledMotionParams*>(this); }
    void setMotionParams() override;

    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    void handleInput(const MotionInput& input) override;

    Pose location(const SimTime& time) override;
    Vec3 linVelocity(const SimTime& time) override;
    bool inMotion(const SimTime& time) override;
    int calcAircraftMotionMode(const SimTime& time) override;

    // --- Controls ---------------------------------------------------------------------------
    void applyStick(const SimTime& time, int a, int b);
    void updateToTime(const SimTime& time, int a);
    void setCollective(const SimTime& time, float level) override;
    void internalSetCollective(const SimTime& time, float level);
    void enterHover(const SimTime& time);
    void startHover(const SimTime& time);
    void startYawPlus(const SimTime& time) { startYaw(time, 1); }
    void startYawMinus(const SimTime& time) { startYaw(time, -1); }
    void stopYaw(const SimTime& time);
    void touchdownReaction(const SimTime& time);
    void cyclicUpdate(const SimTime& time);
    void followTerrain(const SimTime& time);
    void handleStateChanged();

    float bankFor(int b) const;
    // Acceleration and target speed of the fore-aft position (-5..5 only; others change nothing).
    void speedLaw(const SimTime& time, int a, int b);

private:
    void start(const SimTime& time, const Pose& pose, const Vec3& velocity, bool fromSplitPose);
    void startYaw(const SimTime& time, int direction);
};
