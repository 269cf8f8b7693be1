#pragma once
// What a weapon's explosion hands to the status component of an entity it reaches.
#include "kernel/Vec3.h"

struct DamageRecord {
    float hitValue = 0.0f;  // compared with the damage scaling's hit threshold
    Vec3 centre;
    double time = 0.0;
    float power = 0.0f;
    float blastRadius = 0.0f;
    float result = 0.0f;
};
