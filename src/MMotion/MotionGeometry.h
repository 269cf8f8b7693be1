#pragma once
// Terrain and geometry helpers shared by the motion component and the motion classes.
// Conventions: z up, heading 0 along +y, attitudes (pitch, roll, heading) in radians.
// The wrapped difference of two angles is the kernel's angleDifference.
#include "kernel/Angle.h"
#include "kernel/EulerAngles.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

// Terrain height under the position; 0.1 when there is no renderer.
float terrainHeightUnder(const Vec3& position);
float terrainHeightUnderPoint(const Vec3& position);
float horizontalDistance(const Vec3& a, const Vec3& b);
// The forward unit vector (0, 1, 0) turned by the attitude; (0, 1, 0) when degenerate.
Vec3 levelHeadingDirection(const EulerAngles& attitude);
// -asin(w.z / |w|), 0 for the zero vector.
float vectorElevation(const Vec3& w);
// The slope (pitch, roll) under the position for a forward direction, with the terrain height
// written to height; false (nothing written) without a renderer or when the query fails.
bool terrainSlope(const Vec3& position, const Vec3& forward, float& height, EulerAngles& slope);
// The attitude of a body standing on the terrain with the heading; level (0, 0, heading) and
// height untouched when the terrain cannot be asked.
EulerAngles terrainAlignedAttitude(const Vec3& position, Angle heading, float& height);
// The smallest non-negative time to cover the distance from the speed under the acceleration;
// 0 for a distance that is not positive, 1e8 s when speed and acceleration are both 0, 10 s
// when there is no root.
SimTime timeToCoverDistance(float speed, float acceleration, float distance);
// The point of the segment b..c closest to a; a within 0.1 of the line or behind b; b for a
// segment shorter than 0.1.
Vec3 projectOntoSegment(const Vec3& a, const Vec3& b, const Vec3& c);
