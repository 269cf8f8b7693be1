#pragma once
// What the profile and behaviour motions share: a start pose and start time, a freeze time
// that resume turns into a shift of the time base, an end time (1e8 s = never), the setters of
// the start pose, and the distance rule of timeToPass. Until its behaviour is built a class
// built on it holds its start pose, so that no entity jumps when it switches to it.
#include "MMotion/MotionModel.h"

class ProfileMotion : public MotionModel {
public:
    using MotionModel::MotionModel;

    void startModelMotion(const SimTime& time) override { startTime = time; }
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        startModelMotion(time, pose.position, pose.angles, velocity);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void freezeMotion(const SimTime& time) override { freezeTime = time; }
    // The pause moves the start and end times.
    void resumeMotion(const SimTime& time) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime&) override { return Pose(startPosition, startAttitude); }
    Vec3 linVelocity(const SimTime&) override { return Vec3(); }
    float absVelocity(const SimTime&) override { return 0.0f; }
    EulerAngles angVelocity(const SimTime&) override { return EulerAngles(); }
    Vec3 linAcceleration(const SimTime&) override { return Vec3(); }
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    bool inMotion(const SimTime& t) override { return t.seconds() < endTime.seconds(); }
    SimTime lastTimeToUse() override { return endTime; }
    SimTime timeLeftToUse(const SimTime& t) override { return SimTime(endTime.seconds() - t.seconds()); }
    // Distance rule: d / speed, 1e8 s at speed 0.
    SimTime timeToPass(const SimTime& t, float distance) override;
    virtual void setPosition(const SimTime& time, const Vec3& position);
    virtual void setAttitude(const SimTime& time, const EulerAngles& attitude);

    SimTime startTime = 0.0;
    SimTime freezeTime = 0.0;
    SimTime endTime = kSimTimeNever;
    Vec3 startPosition;
    EulerAngles startAttitude;
    Vec3 startVelocity;
};

// d / v, or 1e8 s when v is 0.
SimTime distanceRule(float speed, float distance);
