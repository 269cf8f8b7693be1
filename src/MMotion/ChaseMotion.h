#pragma once
// Type 23: the base of the motions that chase a point or an entity by re-planning a
// constant-acceleration segment. Every query between two planning steps extrapolates the
// current segment.
#include "MMotion/MotionModel.h"

class DataStream;

class ChaseMotion : public MotionModel {
public:
    static constexpr int kType = 23;

    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override {
        startModelMotion(time, pose.position, pose.angles, velocity);
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    using MotionModel::startModelMotion;
    Pose location(const SimTime& t) override { return Pose(position(t), attitude(t)); }
    Vec3 linVelocity(const SimTime& t) override;
    float absVelocity(const SimTime& t) override { return linVelocity(t).length(); }
    EulerAngles angVelocity(const SimTime& t) override;
    Vec3 linAcceleration(const SimTime&) override { return segmentAcceleration; }
    EulerAngles angAcceleration(const SimTime&) override { return segmentAngularAcceleration; }
    bool inMotion(const SimTime&) override { return true; }
    Vec3 position(const SimTime& t) override;
    EulerAngles attitude(const SimTime& t) override;
    float getParameter(int, const SimTime&) override { return 0.0f; }
    // Clears the segment and tells the owner the recorded state changed.
    virtual void resetState();
    virtual void startHook() {}

    void writeState(DataStream& stream) const;
    // Time since the segment start, never negative.
    double segmentElapsed(const SimTime& t) const {
        double d = t.seconds() - segmentTime.seconds();
        return d > 0.0 ? d : 0.0;
    }
    void notifyOwnerState();

    SimTime segmentTime = 0.0;
    Vec3 segmentPosition;
    EulerAngles segmentAttitude;
    Vec3 segmentVelocity;
    EulerAngles segmentAngularRate;
    Vec3 segmentAcceleration;
    EulerAngles segmentAngularAcceleration;

protected:
    ChaseMotion(int category, MMotion* owner) : MotionModel(kType, category, owner) {}
};
