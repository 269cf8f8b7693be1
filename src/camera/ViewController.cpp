/*
 * Converts poses to eye placements, with angles in degrees above -180 and up to 180.
 */
#include "camera/ViewController.h"

#include <cmath>

#include "kernel/Pose.h"

float cameraDegrees(float radians) {
    float d = std::fmod(radians * 57.29578f, 360.0f);
    // fmod keeps the sign, so both ends need folding: 190 becomes -170, and -180 becomes 180.
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

void placeAt(Placement& p, const Pose& pose) {
    p.x = pose.position.x, p.y = pose.position.y, p.z = pose.position.z;
    p.pitch = cameraDegrees(pose.angles.pitch.value());
    p.heading = cameraDegrees(pose.angles.yaw.value());
    p.roll = cameraDegrees(pose.angles.roll.value());
}
