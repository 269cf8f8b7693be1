#pragma once
// One station of a mission loadout as the stores management receives it.
#include <cstdint>
#include <string>

inline constexpr int kMissionStationCount = 14;  // eleven weapon stations, gun, chaff, flare

struct StationRecord {
    int32_t objectType = 0;
    int32_t subType = 0;  // 670: an external fuel tank
    float pressure = 0.0f;
    float radius = 0.0f;
    float weight = 0.0f;
    float drag = 0.0f;
    float maxRange = 0.0f;
    float penetrationFactor = 0.0f;
    int32_t graphicRep = 0;
    int32_t quantity = 0;
    std::string weaponName;
};
