#pragma once
// One light of a model: its name, colour, place, whether it starts on, how it blinks and how
// it turns. An empty record (no name) stands for a light the model does not describe.
#include <cstdint>
#include <string>

#include "kernel/Pose.h"

struct LightRecord {
    std::string name;
    uint32_t colour = 0xFFFFFFFFu;
    Pose pose;
    uint8_t initiallyOn = 0;
    float blinkOnTime = 0.0f;
    float blinkOffTime = 0.0f;
    // Degrees per tick about the yaw axis; 0 for a light that does not turn.
    float rotationRate = 0.0f;
    int size = 9;
    uint8_t extra = 0;
    int type = 7;

    bool isEmpty() const { return name.empty(); }
    bool isInitiallyOn() const { return initiallyOn != 0; }
    bool isBlinking() const { return blinkOnTime > 0.0f || blinkOffTime > 0.0f; }
    float onTime() const { return blinkOnTime; }
    float offTime() const { return blinkOffTime; }
    bool rotatesAboutYaw() const { return rotationRate != 0.0f; }
};
