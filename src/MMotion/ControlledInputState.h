#pragma once
// The hover state of the helicopter motions: stick steps slide the aircraft sideways and
// backward at acceleration-limited speeds and turn it at a ramped rate; heading and position
// are closed-form functions of the time since the last rebase. Heading 0 points along +y; the
// lateral axis runs along (cos h, -sin h), the longitudinal along (sin h, cos h).
#include "MMotion/AxisChannel.h"
#include "MMotion/TurnRateChannel.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class DataStream;

class ControlledInputState {
public:
    static constexpr float kFastTurnSlope = 1.2566371f;   // pi/2 * 4/5, rad/s^2
    static constexpr float kSlowTurnSlope = 0.1256637f;   // pi/2 * 4/50

    // mode 0 for the real-flight motion, 1 for the controlled motion.
    explicit ControlledInputState(int mode = 0) { initAxisRamps(mode); }
    void initAxisRamps(int mode);

    // Steps of the stick: y fore-aft (backs away at -1 and below), x sideways less its trim.
    void handleJoystickChange(const SimTime& t, int yStep, int xStep, int xTrim);
    void turnRight(const SimTime& t);
    void turnLeft(const SimTime& t);
    void stopTurn(const SimTime& t);
    void takeOverPose(const SimTime& t, const Pose& pose);
    void rebase(const SimTime& t);
    void stopInputs(const SimTime& t);

    float headingAt(const SimTime& t) const;
    Vec3 positionAt(const SimTime& t) const;
    // The position and heading (as yaw) at t; pitch and roll of the given pose stay.
    Pose poseAt(const SimTime& t, const Pose& pose) const;
    Vec3 velocityAt(const SimTime& t) const;
    float speedAt(const SimTime& t) const;
    // (-longitudinal, lateral, 0) accelerations in the body axes.
    Vec3 localAcceleration(const SimTime& t) const;
    float accelerationMagnitudeAt(const SimTime& t) const;
    float turnSlopeAt(const SimTime& t) const;
    float turnRateAt(const SimTime& t) const { return turning ? turn.rateAt(float(t.seconds())) : 0.0f; }
    bool isTurning() const { return turning != 0; }
    bool isHovering() const { return hovering != 0; }

    // The recorded form; a read that fails keeps the state.
    void write(DataStream& s) const;
    bool read(DataStream& s);

    TurnRateChannel turn;
    AxisChannel lateral;
    AxisChannel longitudinal;
    SimTime rebaseTime = 0.0;
    float heading = 0.0f;
    Vec3 position;
    int turning = 0;
    int backing = 0;
    int hovering = 0;
    int mode = 0;
};
