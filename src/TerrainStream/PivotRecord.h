#pragma once
// One pivot's position as the terrains send it each frame; the reserved words travel with
// the record and are never read.
#include <cstdint>

struct PivotRecord {
    int32_t pivotID = 0;
    int32_t channelMask = -1;  // bit n selects channel n; -1 all
    float x = 0.0f;            // metres in the terrain's frame
    float z = 0.0f;
    int32_t reserved[4] = {0, 0, 0, 0};
};
static_assert(sizeof(PivotRecord) == 32, "a pivot record is eight 32-bit words");
