#pragma once
// The split-S, chandelle and level-turn engagements: outside the engage range an approach
// to a set-up point of the variant (above the target, or abeam its track), inside it the gun
// pursuit; the choice is made again every step, and the loop never ends by itself.
#include "autopilot/Dogchase.h"
#include "autopilot/Fly2TargetXyzSt.h"

class EngageManeuverCL : public ControlLoop {
public:
    enum Variant { kSplitS = 31, kShandel = 32, kHorizontal = 33 };
    enum Mode { kUndecided = 0, kPursuit = 34, kApproach = 35 };

    EngageManeuverCL(int variant, float engageRange, float approachSpeed, float abeamOffset);
    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;

    // The set-up height and point for the target at T (velocity tv) seen from O.
    float setupHeight(const Vec3& own, const Vec3& target) const;
    Vec3 setupPoint(const Vec3& own, const Vec3& target, const Vec3& targetVelocity) const;

    Dogchase pursuit;
    Fly2TargetXyzSt approach;
    int variant;
    float engageRange;    // m
    float approachSpeed;  // m/s
    float abeamOffset;    // m
    int mode = kUndecided;

private:
    Vec3 _remotePoint;  // the last approach point, flown while another machine decides
};

// The point to fly to so as to reach the set-up point S (target velocity vt) from P (own
// velocity v) on a turn of radius r.
Vec3 approachAimPoint(const Vec3& p, const Vec3& v, const Vec3& s, const Vec3& vt, float r);
