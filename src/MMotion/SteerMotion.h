#pragma once
// Motion type 12: the entity steers towards a point on the ground.
#include "MMotion/ProfileMotion.h"

class SteerMotionParams : public MotionParams {
public:
    // (a value of the command, the point to steer to).
    virtual void setMotionParams(float value, const Vec3& point) = 0;
};

class SteerMotion : public ProfileMotion, public SteerMotionParams {
public:
    static constexpr int kType = 12;

    SteerMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<SteerMotionParams*>(this); }
    void setMotionParams(float value, const Vec3& point) override;
    // Holds the pose reached at the stop; not in motion from then on.
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override { return stopped ? heldPose : ProfileMotion::location(t); }

    float value = 0.0f;
    Vec3 point;  // z relative to the terrain under it
    Pose heldPose;
    bool stopped = false;
};
