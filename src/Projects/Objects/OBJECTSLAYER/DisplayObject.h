#pragma once
// One object handed to the renderer for a frame: what to draw and where. The caller fills the
// inputs; the projection writes screen position, depth and visibility.
#include <cstdint>

struct DisplayObject {
    int32_t kind = 0;  // 1 = 3D frame; for children also 7 and 8 = light, 9 = afterburner
    void* object = nullptr;
    uint32_t colour = 0;
    float x = 0, y = 0, z = 0;  // world position
    // Heading, pitch, roll in radians, or a forward vector when the up vector is given.
    float pitch = 0, heading = 0, roll = 0;
    float upX = 0, upY = 0, upZ = 0;
    int32_t objectId = 0;
    int32_t parentId = 0;
    int16_t childrenFlag = 0;
    int16_t active = 0;
    uint8_t unused8 = 0;     // afterburner children: the throttle (0 to 255)
    float unusedFloat = 0;   // afterburner children: the nozzle radius
    uint8_t gunFiring = 0;
    float screenX = 0, screenY = 0, depth = 0;
    uint8_t visible = 0;
};
