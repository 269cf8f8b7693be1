#pragma once
// Page 4, the air-to-ground gun: where a round fired now along the gun line falls after its
// flight time (the gun's "_limitDist" over its "_limitVel").
#include "MCockpit/CockpitPage.h"

class GroundGunPage : public CockpitPage {
public:
    int pageKind() const override { return 4; }
    bool update() override;
    // The impact point of a round from the pose and velocity; false without a usable gun
    // record (speed not above 0).
    static bool impactPoint(const Pose& pose, const Vec3& velocity, Vec3& out);
};
