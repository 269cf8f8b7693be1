#pragma once
// The flight parameters of every weapon type, read from "Weapons.ibx" in the [Weapons]
// "weaponsPath" folder: the weapon motions, the AI weapon handler, the launch stations and the
// cockpit read them. One table for the process, loaded at start and on a reset command.
#include <map>
#include <memory>
#include <string>

class WeaponMotionParams {
public:
    // One weapon type's record. Times in seconds, distances in metres, speeds in m/s.
    struct Record {
        int chaseType = 1;
        int endType = 1;
        int highAngleTurn = 0;
        float absAcceleration = 0.0f;
        float absReleaseAcceleration = 0.0f;
        float absAccelerationBeta = 0.0f;
        float absDeceleration = 0.0f;
        float timeAcceleration = 0.0f;
        float timeConstVel = 0.0f;
        float timeConstOrientation = 0.0f;
        float timeRelease = 0.0f;
        float timeDecceleration = 0.0f;
        float rollRate = 0.0f;
        float spiralAccel = 0.0f;
        float spiralAccelBeta = 0.0f;
        float limitVel = 0.0f;
        float limitDist = 0.0f;
        float velocityJump = 0.0f;
        float fireReleaseInterval = 0.0f;
        int maxNumInAir = 1;
        float reactionTime = 0.0f;
        float fireEndVec[3] = {0.0f, 0.0f, 0.0f};
    };
    static constexpr int kValueCount = 20;
    static constexpr int kLastSection = 999;
    static constexpr int kMaxNumInAirLimit = 256;
    // Debug parameter 2 at exactly this value sends every lookup to the record of this key.
    static constexpr int kOverrideKey = 800;

    // Reads [Weapons] "weaponsPath" (default "WeaponsMotion") + "Weapons.ibx"; false when the
    // file is missing (the table is then empty and every lookup answers the default record).
    static bool load();
    // Reads a given file (tests, the fuzz target); the records before are dropped.
    static bool loadFile(const std::string& path);
    // The file name load() reads, from a folder with or without its trailing backslash.
    static std::string fileNameFor(const std::string& folder);
    static const std::string& filePath();
    static int loadCount();

    // The record of subtype + 1000 x variant, else of the subtype; the default record (logged
    // once per subtype) when neither exists.
    static const Record& lookup(int subtype, int variant);
    // True when the file has the record of that key itself.
    static bool has(int key);
    // Debug parameter i; 0 outside 0..19.
    static float value(int index);
    // Whether the file carried a valid integrity stamp.
    static bool isVerified();

    // Tests and tools: a record under a key, a debug parameter, an empty table.
    static void setRecord(int key, const Record& record);
    static void setValue(int index, float v);
    static void clear();

private:
    static WeaponMotionParams& instance();
    void read(const std::string& path);

    std::map<int, std::unique_ptr<Record>> _records;
    float _values[kValueCount] = {};
    bool _verified = false;
    std::string _path;
    int _loads = 0;
};
