#pragma once
// One light of a model: its name, colour, place, whether it starts on, how it blinks and how
// it turns. An empty record (no name) stands for a light the model does not describe.
#include <cstdint>
#include <string>

#include "kernel/Pose.h"

struct ModelFrame;

struct LightRecord {
    static constexpr int kSingle = 7;
    static constexpr int kDirectionalPair = 8;

    std::string name;
    uint32_t colour = 0xFFFFFFFFu;
    Pose pose;
    // Seconds; 0 = steady.
    double blinkOnTime = 0.0;
    double blinkOffTime = 0.0;
    uint8_t firstOfPair = 0;
    uint8_t secondOfPair = 0;
    uint8_t initiallyOn = 1;
    int size = 9;
    uint8_t extra = 0;
    int type = kSingle;
    ModelFrame* node = nullptr;
    // 1 about the yaw axis, 0 about the pitch axis.
    uint8_t rotationAxis = 0;
    // Degrees per 0.1 s tick, signed; 0 for a light that does not turn.
    int rotationRate = 0;

    bool isEmpty() const { return name.empty(); }
    bool isInitiallyOn() const { return initiallyOn != 0; }
    bool isBlinking() const { return blinkOnTime > 0.0 || blinkOffTime > 0.0; }
    double onTime() const { return blinkOnTime; }
    double offTime() const { return blinkOffTime; }
    bool rotatesAboutYaw() const { return rotationAxis != 0; }
    bool rotates() const { return rotationRate != 0; }

    // Reads the light's tokens from its node name ("X3DS_LT_Nav_C_900_1_5_0_YAW20"): the text
    // after "LT_", split at '_'. A token too short to read keeps the defaults it would set.
    void parseNodeName(const std::string& nodeName);
    void applyToken(int index, const std::string& token);
};
