#pragma once
// One display mode the screen layer can render in, with the video memory left after its buffers.
#include <cstdint>

struct DisplayMode {
    int16_t width = 0;
    int16_t height = 0;
    int16_t bpp = 0;
    int32_t freeMemory = 0;
};
