#pragma once
// The one record of render switches, detail levels, fog, weather and time-of-day colours that
// every drawing part reads. The renderer interface, the device and the time of day write it.
#include <cstdint>

struct RenderOptions {
    int terrainRangeLevel = 5;
    int terrainDetailLevel = 4;
    int objectDetailLevel = 3;   // 0..3: level-of-detail thresholds of 3D frames
    int effectsDetailLevel = 3;  // 0..3: effects; above 0 also clouds and sun glare
    int coverDetailLevel = 3;    // 0..3: terrain cover; 0 draws none
    int cloudDetailLevel = 3;
    uint8_t bilinearFilter = 1;
    uint8_t trilinearFilter = 0;
    uint8_t farMipmaps = 1;
    uint8_t gouraudShading = 1;
    uint8_t specular = 1;
    uint8_t dithering = 1;
    uint8_t wireframe = 0;
    uint8_t zBuffer = 1;
    uint8_t fullDaylight = 1;
    uint8_t night = 0;
    uint8_t monochrome = 0;  // the green monochrome view
    uint8_t shadows = 1;
    uint8_t terrainBlend = 0;
    uint8_t objectLights = 1;
    uint8_t terrainLights = 1;
    uint32_t groundColour = 0xFFFFFFFF;
    uint8_t fog = 1;
    uint32_t fogColour = 0xFFB4F0FF;
    float fogEndDivisor = 1.4f;
    float fogStart = 100.0f;
    float fogEnd = 50000.0f;
    double rainLevel = 0.0;
    double hailLevel = 0.0;
    double snowLevel = 0.0;
    uint8_t cloudCoverage = 0;  // 0, 1, 2, 3 or 5
    float cloudsHeight = 7000.0f;
    uint32_t cloudColour = 0xFFFFFFFF;
    uint32_t skyColour = 0xFF5050FF;
    float daylightLevel = 1.0f;
    float cloudLightFactor = 1.0f;
    float windDirection = 90.0f;
    float windSpeed = 6.0f;
    int statisticsMode = 0;  // 1: texture cache overlay, 2: display list and map statistics, 3: trails
};

// Constructed with its defaults before any renderer object.
extern RenderOptions theRenderOptions;
