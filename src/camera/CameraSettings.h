#pragma once
// The reader of camera.ini, the settings file of every camera. Numbers are read signed and
// clamped to the range their use allows; a value outside it logs one line naming the section
// and key and takes the nearer bound. A missing file or key gives the default.
#include <cstdint>
#include <string>

class CameraSettings {
public:
    // Ranges of the values the cameras read.
    static constexpr int kAngleMin = -360, kAngleMax = 360;             // degrees
    static constexpr int kTenthAngleMin = -3600, kTenthAngleMax = 3600; // tenths of a degree
    static constexpr int kSecondsMin = 0, kSecondsMax = 600;            // seconds
    static constexpr int kTenthSecondsMin = 0, kTenthSecondsMax = 6000; // tenths of a second
    static constexpr int kCountMin = 1, kCountMax = 600;
    static constexpr int kFlagMin = 0, kFlagMax = 1;
    static constexpr int kLengthMin = -100000, kLengthMax = 100000;     // world units or hundredths
    static constexpr int kDistanceMin = 1, kDistanceMax = 100000;       // world units
    static constexpr int kVelocityMin = 0, kVelocityMax = 1000;         // per update or per second
    static constexpr int kWeightMin = 0, kWeightMax = 100;

    // ".\camera.ini" in the working folder unless a test points elsewhere.
    static const std::string& file();
    static void setFile(const std::string& path);

    static int readInt(const char* section, const char* key, int def, int lo, int hi);
    static int readAngle(const char* section, const char* key, int def) {
        return readInt(section, key, def, kAngleMin, kAngleMax);
    }
    static int readTenthAngle(const char* section, const char* key, int def) {
        return readInt(section, key, def, kTenthAngleMin, kTenthAngleMax);
    }
    static int readDistance(const char* section, const char* key, int def) {
        return readInt(section, key, def, kDistanceMin, kDistanceMax);
    }
    static int readVelocity(const char* section, const char* key, int def) {
        return readInt(section, key, def, kVelocityMin, kVelocityMax);
    }
    static int readSeconds(const char* section, const char* key, int def) {
        return readInt(section, key, def, kSecondsMin, kSecondsMax);
    }
    static int readTenthSeconds(const char* section, const char* key, int def) {
        return readInt(section, key, def, kTenthSecondsMin, kTenthSecondsMax);
    }
    static bool readFlag(const char* section, const char* key, int def) {
        return readInt(section, key, def, kFlagMin, kFlagMax) != 0;
    }
    // At most size - 1 characters; the default when missing.
    static void readString(const char* section, const char* key, const char* def, char* buf, uint32_t size);
};
