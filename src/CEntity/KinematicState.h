#pragma once
// The extrapolated state of an entity driven from another machine (or a recording): nine
// channels (position, attitude, velocity). The motion component creates and feeds it and
// answers every location and velocity question of a network-slaved entity from it.
#include "CEntity/KinematicChannel.h"
#include "kernel/EulerAngles.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class KinematicState {
public:
    // Channel numbers: position, then attitude (heading, pitch, roll), then velocity.
    enum { X = 0, Y = 1, Z = 2, HEADING = 3, PITCH = 4, ROLL = 5, VX = 6, VY = 7, VZ = 8, kChannelCount = 9 };
    static constexpr float kNoGroundClamp = -1.0f;

    explicit KinematicState(int historyLength = 4);

    // Restarts every channel at the pose and velocity at t.
    void reset(double t, const Pose& pose, const Vec3& velocity);

    // Position at t; with a ground offset, never lower than terrain height - offset.
    Vec3 location(double t) const;
    // Attitude (pitch, roll, yaw) at t, each wrapped as an angle.
    EulerAngles angles(double t) const;
    Vec3 linVelocity(double t) const;
    float absVelocity(double t) const { return linVelocity(t).length(); }
    // Refreshes the per-time values for t and answers distance / speed (infinite at rest).
    double timeToTravel(double t, float distance);
    // Per-time values: nothing when t is the time already computed since the last reset.
    void refreshDerived(double t);

    void setPositionDriven(bool on);
    void setPositionFrozen(bool on);
    void setTimeConstant(double c) { _timeConstant = c; }
    void setGroundOffset(float offset) { groundOffset = offset; }
    void setThrottle(float value) { throttle = value; }

    KinematicChannel& channel(int i) { return channels[i]; }
    const KinematicChannel& channel(int i) const { return channels[i]; }
    int historyLength() const { return _historyLength; }
    double timeConstant() const { return _timeConstant; }

    KinematicChannel channels[kChannelCount];
    bool positionDriven = true;
    bool needsReset = true;
    float groundOffset = kNoGroundClamp;
    float throttle = 0.0f;

    // Per-time values.
    double derivedTime = 0.0;
    float angleOfAttack = 0.0f;
    float sideslip = 0.0f;
    float horizontalSpeed = 0.0f;
    float speed = 0.0f;
    Vec3 position;
    EulerAngles attitude;

private:
    int _historyLength;
    bool _derivedValid = false;
    double _timeConstant = 1.0;
};
