/*
 * Computes where a gun round fired now would be after a fixed flight time and publishes its screen
 * position. update() feeds the aircraft's current pose and velocity to impactPoint(), then
 * projects the result.
 */
#include "MCockpit/GroundGunPage.h"

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MMotion/MMotion.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/AxisRotation.h"

namespace {
constexpr float kGunRaise = 0.017453292f;  // the gun line is 1 degree above the nose
}

bool GroundGunPage::impactPoint(const Pose& pose, const Vec3& velocity, Vec3& out) {
    const WeaponMotionParams::Record& gun = WeaponMotionParams::lookup(565, 0);
    const float A = gun.limitVel, B = gun.limitDist;
    // The speed divides below, so a record without one is refused.
    if (!(A > 0.0f)) return false;
    const float T = B / A;
    const Vec3 forward = bodyToWorld(pose.angles, Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 up = bodyToWorld(pose.angles, Vec3(0.0f, 0.0f, 1.0f));
    // Forward crossed with up gives the aircraft's lateral axis, so the gun line tilts with the
    // aircraft when it banks.
    Vec3 axis = forward.cross(up);
    const float length = axis.length();
    if (length > 0.0f) axis = axis * (1.0f / length);
    Vec3 gunLine;
    rotateAboutAxis(gunLine, forward, axis, kGunRaise);
    const Vec3 v = velocity + gunLine * A;
    out = pose.position + v * T;
    // Gravity drop over the flight: a T of 2 lowers the point by 19.612.
    out.z -= 4.903f * T * T;
    return true;
}

bool GroundGunPage::update() {
    commonUpdate();
    CEntity* a = aircraft();
    if (a && a->motion()) {
        const SimTime t(now());
        Vec3 impact;
        int32_t x = 0, y = 0;
        // When any step fails nothing is written, so the last published point stands.
        if (impactPoint(a->motion()->getLocation(t), a->motion()->getVelocity(t), impact) && project(impact, x, y) &&
            cockpitSharedData)
            cockpitSharedData->setGroundGunImpact(x, y);
    }
    _status = Updated;
    return true;
}
