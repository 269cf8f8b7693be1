#pragma once
// The aircraft table file (".atk") as stored: every field in file units, nothing converted.
// One field list drives both the reader and the writer, so the two cannot drift apart.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AtkFile {
    static constexpr int kTableCount = 42;
    static constexpr size_t kBaseSize = 1956;  // file length without the engine points
    static constexpr int kMaxEngines = 64;     // far beyond any aircraft; bounds a hostile count

    float wingSpan = 0, meanChord = 0, wingArea = 0, extraValueA = 0, propDiameter = 0;
    float loadFactorMax = 0, loadFactorMin = 0, stateConstant = 0;
    float massData[12] = {};
    float fuelWeight = 0;
    int32_t engineKind = 0;
    std::vector<std::array<float, 3>> enginePoints;  // its size is the engine count
    float fuelFlowFactor = 0, extraValueB = 0, thrustAngle = 0;
    uint8_t extraFlagA = 0;
    float canardLimit = 0;
    float propValueA = 0, enginePower = 0, engineRpm = 0, propValueB = 0, propTorqueOffset = 0;
    float propValueD = 0, propInertia = 0, propPower = 0, propLength = 0, propRpm = 0;
    float propDensity = 0, propValueF = 0, propValueG = 0;
    float elevatorUpLimit = 0, elevatorDownLimit = 0, aileronUpLimit = 0, aileronDownLimit = 0;
    float rudderLimit = 0, channel6Limit = 0;
    float flapsMax = 0, mainGearDown = 0, doorOpenA = 0, noseGearDown = 0, doorOpenB = 0;
    float channel15Open = 0, speedBrakeMax = 0, flapLift = 0, flapDrag = 0, actuatorTimeConstant = 0;
    float sasGains[10] = {};
    float surfaceMixValue = 0;
    uint8_t extraFlagB = 0, windAxisForces = 0, singleRudder = 0;
    uint8_t mixFlaperon = 0, mixB = 0, mixSplitRudder = 0;
    float gearPoints[3][3] = {};
    float gearDrag = 0;
    float gearFriction[6] = {};
    float gearSpringRate[3] = {}, gearDamping[3] = {};
    float noseWheelSteering = 0;
    uint8_t fixedGear = 0;
    float altitudeBreakpoints[9] = {}, machBreakpoints[9] = {};
    float extraValueC = 0;
    float tables[kTableCount][9] = {};  // by table index, not in file order

    static size_t fileSize(size_t engineCount) { return kBaseSize + 12 * engineCount; }
};

// The bytes of a table file.
std::string encodeAtk(const AtkFile& file);

// Reads a table file held in memory. Rejects, with a one-line reason, a length other than
// 1956 + 12 N, an engine count outside 0..kMaxEngines and any float that is not finite.
bool decodeAtk(const unsigned char* data, size_t size, AtkFile& out, std::string& error);

// The order in which the 38 trailing tables are stored.
extern const int kAtkTrailingTableOrder[38];
