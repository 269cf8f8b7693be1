#pragma once
// What the renderer knows of the machine: the device's abilities and the figures measured once
// and kept in [SystemProfile] of the settings file.
#include <cstdint>

struct SystemProfile {
    uint8_t hardwareAccelerated = 0;
    uint8_t deviceHasAGP = 0;
    uint8_t addInCard = 0;
    uint8_t mipmaps = 0;
    uint8_t trilinear = 0;
    uint8_t dualTexture = 0;
    uint8_t alphaTextureFormat = 0;
    uint8_t alphaModulation = 0;
    uint8_t fogAlpha = 0;
    uint8_t vertexBuffer = 0;
    int32_t totalVideoMemory = 0;
    int32_t freeVideoMemory = 0;
    int32_t systemMemoryMB = 0;
    int32_t doNotFlip = 0;  // 1: present by blitting; 0: flipping works; -1: the surface cannot flip
    int32_t cpuSpeed = 0;
    int32_t katmaiCPU = 0;
    int32_t rasterSpeed = 0;
    int32_t generalRank = 0;  // (RasterSpeed + 2 x CPUSpeed) / 2
};
