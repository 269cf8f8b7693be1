#pragma once
// Motion type 17: a helicopter-style flight of a piloted aircraft under stick, collective and
// start-hover inputs, without forces. The record holds closed-form channels (turn track,
// height under the collective, roll, pitch, the pedals' heading offset, the hover state);
// every input re-plans them from the state at its time, every query evaluates the committed
// record at the asked time. The player's aircraft gets a touchdown test once a second.
#include "MMotion/ControlledInputState.h"
#include "MMotion/FlightMotionState.h"
#include "MMotion/HoverFlightMotion.h"
#include "MMotion/IntermediatePointProfile.h"
#include "MMotion/RateRamp.h"
#include "MMotion/SpeedControl.h"
#include "MMotion/SpeedProfile.h"

class DataStream;

struct RealFlightState {
    RealFlightState();

    double time = 0.0;
    double freezeTime = 0.0;
    Pose pose;
    float course;
    float flightPathAngle = 0.0f;
    float speed = 0.0f;
    float acceleration = 0.0f;
    float targetSpeed = 200.0f;
    FlightMotionState track;
    int motionMode = 1;
    SpeedProfile altitude;
    SpeedControl roll;
    IntermediatePointProfile pitch;
    RateRamp yawOffset;
    ControlledInputState hover{0};
    int hoverMode = 0;  // 0 forward flight, 1 hover, 2 hover with a stick manoeuvre
    float timeToTargetSpeed = 1e8f;
    float collectiveLevel = 70.0f;
    float spare = 1000.0f;
    float maxSpeed = 100.00009f;
    float minTurnRadius = 1.0f;
    float maxBank = 1.0471976f;
    float maxAcceleration = 19.612f;
    float speedDeadband = 0.0f;
    int yawDirection = 0;
    int lastStickA = 0;
    int lastStickB = 0;
    float vzCrashTest = 0.0f;

    // The recorded form; integers travel as one byte. The scales and limits are not carried.
    void write(DataStream& s) const;
    // A short, mistagged or non-finite record is refused and this record kept.
    bool read(DataStream& s);
};

class RealFlightMotionParams : public MotionParams {
public:
    virtual void setMotionParams() = 0;
};

class RealFlightMotion : public HoverFlightMotion<RealFlightState>, public RealFlightMotionParams {
public:
    static constexpr int kType = 17;

    RealFlightMotion(int category, MMotion* owner);
    MotionParams* paramsInterface() override { return static_cast<RealFlightMotionParams*>(this); }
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
    // The touchdown test on its figures (time, height above the ground g, velocity, bank, the
    // player's place), with its lines in the debug log.
    int touchdownVerdict(double t, float hat, float g, const Vec3& v, float roll, const Vec3& at);
    int calcAircraftMotionMode(const SimTime& time) override;

    // The four operations this kind adds to the motion interface: a no-op that says so, the
    // variant of the touchdown test, and a turn toward an azimuth that is not built (it says so).
    virtual void doNothing(const SimTime& time);
    virtual void toggleLenientTouchdownTest(int unused);
    virtual void setLenientTouchdownTest(int unused, int value);
    virtual void yawTowardAzimut(const SimTime& time, float azimuth);

    // --- Controls ---------------------------------------------------------------------------
    void handleJoystickChange(const SimTime& time, int a, int b);
    void applyStick(const SimTime& time, int a, int b);
    void updateToTime(const SimTime& time, int a);
    void setCollective(const SimTime& time, float level) override;
    void internalSetCollective(const SimTime& time, float level);
    void enterHover(const SimTime& time);
    void startHover(const SimTime& time);
    void touchdownReaction(const SimTime& time);
    void cyclicUpdate(const SimTime& time);
    void handleStateChanged();

    float bankFor(int b) const;
    float pitchCommandFor(int a) const;
    float targetSpeedFor(float c, float height, int b) const;
    float speedRateFor(const SimTime& time, float x);

private:
    void start(const SimTime& time, const Pose& pose, const Vec3& velocity, bool fromSplitPose);
    void planForward(const SimTime& time, float pitchCommand, float rollTarget, float level, int a, int b);
};

