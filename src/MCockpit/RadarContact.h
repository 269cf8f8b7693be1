#pragma once
// One target seen by a radar mode; the radar picture of the displays is an array of these.
// The target is held by its identity, so a deleted entity is simply not found again.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "kernel/Vec3.h"

struct RadarContact {
    EntityId entity;
    Vec3 position;
    float heading = 0.0f;
    int32_t locked = 0;
    int32_t selected = 0;
    int32_t hostile = 0;
    float sortKey = 0.0f;  // 100 / distance: higher is nearer (the distance itself in single-target track)
    uint32_t packedId = 0;
    float aspect = 0.0f;
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.0f;
};
