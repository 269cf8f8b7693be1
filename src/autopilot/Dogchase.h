#pragma once
// The gun pursuit of an air target (flight command 21): the nose on the target when close,
// on a point behind it when far; the throttle and the speed brake match its speed.
#include "autopilot/ControlLoop.h"

class Dogchase : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "Dogchase"; }
    // Set when this loop extended the speed brake; a replaced chase leaves it out.
    bool speedBrakeOut = false;

    // The point the chase steers to from the gun point at a target pose.
    static Vec3 aimPoint(const Vec3& gunPoint, const Pose& target);
    // The speed to fly from the line of sight and the two velocities.
    static float wantedSpeed(const Vec3& lineOfSight, const Vec3& ownVelocity, const Vec3& targetVelocity);
    // The stick scale of an enemy of the player at an enemy level.
    static float difficultyScale(int level);
};
