#pragma once
// Detail levels as the game's graphics preferences hand them to the renderer; each field sets
// the render option of the same name.
#include <cstdint>

struct RenderDetailSettings {
    int terrainRangeLevel = 5;
    int terrainDetailLevel = 3;
    uint8_t terrainBlend = 0;
    int objectDetailLevel = 3;
    int coverDetailLevel = 1;
    int effectsDetailLevel = 3;
    int cloudDetailLevel = 3;
    uint8_t shadows = 1;
    uint8_t specular = 1;
    uint8_t objectLights = 1;
    uint8_t farMipmaps = 1;
    uint8_t terrainLights = 1;
    uint8_t bilinearFilter = 1;
    uint8_t trilinearFilter = 0;
};
