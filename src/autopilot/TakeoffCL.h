#pragma once
// The take-off run: holds the aircraft on the brakes until its flight is ready, runs it up to
// full throttle, rotates it at fixed speeds and ends 100 m above the terrain with gear and
// flaps up and an airborne report to the flight controller.
#include "autopilot/ControlLoop.h"

class CEntity;

class TakeoffCL : public ControlLoop {
public:
    static constexpr float kLineupRadius = 40.0f;  // m round a slot
    static constexpr float kStandstill = 0.6f;     // m/s
    static constexpr float kAheadRolling = 20.58889f;  // m/s: 40 knots

    void step(const SimTime& time) override;
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "TakeoffCL"; }

    // Cleared to roll: the leader once its live wingmen 1 to 3 stand in line-up slots; a
    // wingman once the aircraft ahead of it rolls faster than 40 knots.
    bool cleared(const SimTime& time);
    // Rotation speed and pitch, climb speed and pitch (m/s, rad) of the aircraft type.
    static void rotation(int type, float& rotateSpeed, float& rotatePitch, float& climbSpeed, float& climbPitch);

    int towerIndex = -1;
    int rolling = 0;
    int airborne = 0;  // climbed out: the loop holds still
    Vec3 lineupSlots[4];
};
