#pragma once
// Motion type 12: the entity turns on a tight banked circle until it faces the tangent to a
// point, then runs straight to it, changing its height above the terrain evenly when it flies;
// on arrival it stays there. The whole path is planned at the start.
#include "MMotion/ScriptedMotion.h"

class SteerMotionParams : public MotionParams {
public:
    // (yaw rate in rad/s, the point to reach; its z is taken as a height above the terrain
    // under it).
    virtual void setMotionParams(float turnRate, const Vec3& point) = 0;
};

class SteerMotion : public CircleMotion, public SteerMotionParams {
public:
    static constexpr int kType = 12;

    SteerMotion(int category, MMotion* owner) : CircleMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<SteerMotionParams*>(this); }
    void setMotionParams(float turnRate, const Vec3& point) override;
    using CircleMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    // Holds the pose reached; not in motion from then on.
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    float absVelocity(const SimTime& t) override;
    EulerAngles angVelocity(const SimTime& t) override;
    Vec3 linAcceleration(const SimTime& t) override;

    // z relative to the terrain under it.
    Vec3 targetPoint;
    double turnDuration = 0.0;
    double rollOutTime = 0.0;
    Pose endPose;
    // The pose at the point; every query answers it once the motion has ended.
    Pose finalPose;
    float climbRate = 0.0f;

private:
    bool heldOnGround() const { return _category == 1 || _category == 6; }
    // The rate as given; the start turns it to the shorter side.
    float _rate = 0.0f;
    // The parameters were refused: the entity steers to where it stands.
    bool _refused = false;
};
