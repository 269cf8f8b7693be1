#pragma once
// A position followed by an attitude: six floats, what a motion model reports as a location.
#include "kernel/EulerAngles.h"
#include "kernel/Vec3.h"

class Pose {
public:
    Vec3 position;
    EulerAngles angles;

    Pose() = default;
    Pose(const Vec3& p, const EulerAngles& a) : position(p), angles(a) {}

    const EulerAngles& attitude() const { return angles; }
    EulerAngles& attitude() { return angles; }
};

// Shared read-only zero poses (default pose of weapon aims, cockpit records, entities).
const Pose& zeroPose();
const Pose& zeroPoseCopy();
