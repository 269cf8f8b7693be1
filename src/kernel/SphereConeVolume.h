#pragma once
// A chain of growing spheres along +y that covers a cone: the first sphere of radius a at
// the origin, each next one q times larger, until the chain reaches the length b beyond the
// first centre. Parameters without a growing chain (a half-angle of 0, a factor c of 1 or
// less) give the first sphere alone.
#include "kernel/BoundingVolume.h"

class SphereConeVolume : public BoundingVolume {
public:
    static constexpr int kMaxSpheres = 64;

    SphereConeVolume(float halfAngleDegrees, float firstRadius, float length, float factor, const Pose& pose);
};
