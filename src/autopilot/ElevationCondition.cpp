/*
 * Compares the angle up to the target's current position with the limit; without an entity or its
 * motion the result is false.
 */
#include "autopilot/ElevationCondition.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "kernel/Angle.h"

bool ElevationCondition::test(const SimTime& time, const Pose& own, CEntity* target, const Pose&) {
    if (!target || !target->motion()) return false;
    const Vec3 p = target->motion()->getPosition(time);
    const float horizontal = std::hypot(p.x - own.position.x, p.y - own.position.y);
    return safeAtan2(p.z - own.position.z, horizontal) > limitAngle;
}
