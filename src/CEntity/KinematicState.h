#pragma once
// The extrapolated state of an entity driven from another machine (or a recording): nine
// filtered channels (position, attitude, velocity) fed with the received samples. The motion
// component creates and feeds it and answers every location, velocity and flight-parameter
// question of a network-slaved entity from it.
#include "CEntity/FilteredChannel.h"
#include "kernel/EulerAngles.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class KinematicState {
public:
    // Channel numbers: position, then attitude (heading, pitch, roll), then velocity.
    enum { X = 0, Y = 1, Z = 2, HEADING = 3, PITCH = 4, ROLL = 5, VX = 6, VY = 7, VZ = 8, kChannelCount = 9 };
    static constexpr float kNoGroundClamp = -1.0f;
    // Far beyond any world or angle: larger parts can only come from a damaged message, and
    // extrapolating them would overflow.
    static constexpr float kMaxSampleMagnitude = 1.0e8f;

    // Samples older than this (seconds) restart the extrapolation: 0.3 while a recording plays
    // back, 2.5 otherwise; set by every construction.
    static float staleSampleLimit;

    // A new state is position-driven: its attitude and velocity channels hold their values.
    explicit KinematicState(int historyLength = 4);

    // Restarts every channel at the pose and velocity at t; the next sample restarts them again.
    void reset(double t, const Pose& pose, const Vec3& velocity);
    // A received pose stamped with the sender's time, at the simulation clock's time or at the
    // given now. A sample with a non-finite part, or a coordinate or angle beyond
    // kMaxSampleMagnitude, is dropped; one stamped later than now counts as taken now.
    void addSample(const Pose& pose, double t);
    void addSample(const Pose& pose, double t, double now);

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
    // Flight parameters of a state that is not position-driven; false when it has no answer
    // (the component then asks its own motion). The load factor (0) is 0 but while a recording
    // plays back, where the replayed track tells it.
    bool getParameter(int id, double t, float& out);
    // The load factor at t from the velocity channels' change and the attitude, within
    // +/- kMaxLoadFactor.
    float loadFactor(double t) const;
    static constexpr float kMaxLoadFactor = 15.0f;

    // A replay's recorded positions of the entity (in any order of time): the velocity and the
    // acceleration at t of the parabola that fits those within kTrackSpan seconds of t. A
    // position comes to about a metre, too coarse for one difference to tell an acceleration.
    // False with fewer than two such points; with two the acceleration is 0.
    static constexpr int kTrackPoints = 6;
    static constexpr double kTrackSpan = 3.0;
    void addTrackPoint(double t, const Vec3& position);
    bool trackMotion(double t, Vec3& velocity, Vec3& acceleration) const;
    // Stick deflections from the attitude rates: [0] fore-aft, [1] lateral, [2] pedals, each
    // clamped to [-1, 1]; rates taken at the simulation clock's time or at now.
    void stickFromRates(float out[3]) const;
    void stickFromRates(float out[3], double now) const;

    // Position-driven: velocity from the position channels, attitude and velocity channels frozen.
    void setPositionDriven(bool on);
    void setPositionFrozen(bool on);
    // Smoothing of the position and attitude channels.
    void setTimeConstant(double c);
    void setGroundOffset(float offset) { groundOffset = offset; }
    void setThrottle(float value) { throttle = value; }

    FilteredChannel& channel(int i) { return channels[i]; }
    const FilteredChannel& channel(int i) const { return channels[i]; }
    int historyLength() const { return _historyLength; }
    double timeConstant() const { return channels[X].timeConstant(); }

    FilteredChannel channels[kChannelCount];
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
    struct TrackPoint {
        double t = 0.0;
        Vec3 position;
    };
    TrackPoint _track[kTrackPoints];
    int _trackCount = 0, _trackNext = 0;
    int _historyLength;
    bool _derivedValid = false;
};
