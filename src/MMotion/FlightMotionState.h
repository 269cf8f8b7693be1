#pragma once
// A horizontal turn plan that carries a motion from its present turn radius to a new one within
// a duration, as four timed stages of arcs or straight lines, while the speed changes linearly;
// after the duration the last slot (on the new radius, or straight) goes on for ever. Headings
// measure from +y toward +x; a positive radius turns right.
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class DataStream;

class FlightMotionState {
public:
    static constexpr int kSlots = 5;
    static constexpr float kStraightRadius = 1500.0f;

    FlightMotionState() { reset(); }
    // A straight, stopped plan at the origin.
    void reset();
    // r1 is the present turn radius (0 for none), r2 the new one; lowSpeed and highSpeed end a
    // falling or rising speed.
    void plan(const SimTime& time, const Vec3& position, float heading, float r1, float r2, float startSpeed,
              float lowSpeed, float highSpeed, float speedRate, float duration);

    float speedAt(const SimTime& time) const;
    float distanceAt(const SimTime& time) const { return distanceAtElapsed(time.seconds() - planStartTime); }
    float headingAt(const SimTime& time) const;
    float headingRateAt(const SimTime& time) const;
    float currentRadius(const SimTime& time) const;
    Vec3 positionAt(const SimTime& time) const;
    Vec3 velocityAt(const SimTime& time) const;
    Pose poseAt(const SimTime& time) const;

    // The helicopter motions' view of the same track. The leg flown at a time and the time
    // spent in it (a time before the start is on leg 0, with a negative time in it).
    int legAt(const SimTime& time, double& timeInLeg) const { return stageAt(time.seconds() - planStartTime, timeInLeg); }
    float turnRateAt(const SimTime& time) const { return headingRateAt(time); }
    // 0 on a straight leg and for turn rates up to 0.005 in magnitude.
    float turnRadiusAt(const SimTime& time) const { return currentRadius(time); }
    float headingOnLegs(const SimTime& time) const;
    // Writes the position and the heading (yaw) into the pose; pitch and roll stay.
    void poseAt(const SimTime& time, Pose& pose) const;
    // plan() from the pose's position and heading.
    void planFromPose(const SimTime& time, const Pose& pose, float r1, float r2, float startSpeed, float lowSpeed,
                      float highSpeed, float speedRate, float duration) {
        plan(time, pose.position, pose.angles.yaw.value(), r1, r2, startSpeed, lowSpeed, highSpeed, speedRate, duration);
    }

    // The plan's inputs; a read plans again from them (the final speed as both end speeds) and a
    // read that fails keeps the plan.
    void write(DataStream& s) const;
    bool read(DataStream& s);

    Vec3 stageCentre[kSlots];
    float stageRadius[kSlots];
    float stageDuration[kSlots];
    float stageStartTime[kSlots];
    float stageStartHeading[kSlots];
    float stageStartDistance[kSlots];
    Vec3 stageStartPoint[kSlots];
    int stageStraight[kSlots];
    double planStartTime = 0.0;
    float startHeading = 0.0f;
    float speedRate = 0.0f;
    float startSpeed = 0.0f;
    float finalSpeed = 0.0f;
    float speedChangeTime = 0.0f;
    float duration = 0.0f;
    int constantSpeed = 0;
    Vec3 startPosition;
    Vec3 endPosition;
    int endStraight = 0;
    int straight = 0;
    float headingAcceleration = 0.0f;
    float startHeadingRate = 0.0f;
    float totalHeadingChange = 0.0f;
    int startStraight = 0;

private:
    float speedAtElapsed(double e) const;
    float distanceAtElapsed(double e) const;
    // The planned heading x seconds after the start (x limited to the duration).
    float plannedHeading(double x) const;
    // The slot flown at an elapsed time and the time into it.
    int stageAt(double e, double& into) const;
    float stageHeading(int i, double into) const;
};

// The turn rates of the stick steps -6..6 (rad/s; a negative step gives a positive rate).
float turnRateForStep(int step);
// speed / rate of the step; 0 for step 0 or a speed that is not positive.
float turnRadiusForStep(int step, float speed);
void turnRateAndRadiusForStep(int step, float speed, float& rate, float& radius);
