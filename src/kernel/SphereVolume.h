#pragma once
// One sphere at the object's origin.
#include "kernel/BoundingVolume.h"

class SphereVolume : public BoundingVolume {
public:
    SphereVolume(float radius, const Pose& pose);
};
