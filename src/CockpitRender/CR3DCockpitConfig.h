#pragma once
// Which parts and textures of the 3D cockpit model play which role, read from the 3D cockpit
// folder's "cockpit.ibx": the HUD corners, the pivot the cameras use, lamps with their frame
// parts, needle gauges, the attitude ball, the display textures, stick, gear handle, light,
// HUD glass and canopy. Every part name read is also kept in one list (at most 256).
#include <array>
#include <string>
#include <vector>

class CR3DCockpitConfig {
public:
    static constexpr int kLamps = 12, kSmallLamps = 6, kLampFrames = 6, kGauges = 11, kMaxNames = 256;
    enum Gauge { kSpeed, kAltitude, kAltitudeSmall, kFuel, kVario, kRpm, kRpm2, kTemp, kTemp2, kThrottle, kThrottle2 };

    struct Lamp {
        int active = 0, frames = 2, blink = 0, duration = 1;
        std::array<std::string, kLampFrames> frameNames;
    };
    struct GaugeRecord {
        int active = 0;
        float radiansPerUnit = 0;  // 2 pi / FullClock; 0 when FullClock is not above 0
        std::string frameName;
    };

    // Reads every key (missing ones take their defaults); true.
    bool read(const std::string& file);

    std::vector<std::string> names;
    std::string hudTopLeft, hudBottomRight, pivot;
    std::array<Lamp, kLamps> lamps{};
    std::array<Lamp, kSmallLamps> smallLamps{};
    std::array<GaugeRecord, kGauges> gauges{};
    std::string horizon, rwrTexture, chaffTexture, flareTexture;
    int chaffOffX = 1, chaffOffY = 1, flareOffX = 1, flareOffY = 10;
    std::string stick, gearHandle, light, hudGlass, canopy;

private:
    std::string part(const char* section, const char* key, const char* value, const std::string& file);
    void readLamp(Lamp& lamp, const char* section, const char* prefix, int index, int defaultFrames, const std::string& file);
    bool _namesFull = false;
};
