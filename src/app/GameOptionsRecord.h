#pragma once
// The program-wide options record: the action table the input object dispatches through (and
// the key mappings rewrite), the option words of prefs.dat and the option score factor.
#include <cstdint>
#include <string>

struct ActionRecord {
    char name[128] = {};
    int32_t pressCode = 0, pressLow = 0, pressHigh = 0;
    int32_t releaseCode = 0, releaseLow = 0, releaseHigh = 0;
    int32_t keyboard = 0;   // scan code in the low 16 bits, modifier mask in bits 16..23
    int32_t joystick = -1;  // button 0..127, -1 none
    int32_t flag = 0;

    int scanCode() const { return keyboard & 0xFFFF; }
    int modifiers() const { return (keyboard >> 16) & 0xFF; }
};

class GameOptionsRecord {
public:
    static constexpr int kActionCount = 181;
    static constexpr size_t kRecordBytes = 164;
    static constexpr size_t kFileBytes = 117 + kActionCount * kRecordBytes;  // 29801

    GameOptionsRecord();

    // Defaults, then prefs.dat overlaid when it is a whole options file ("PREFS" in any case,
    // exactly kFileBytes long). The switches go to the gameplay options either way, then the
    // score factor is computed. A file that is there but cannot be used (not a regular file,
    // unreadable, empty, damaged) leaves the defaults and answers the player's line saying so;
    // a regular one is copied beside as <path>.bad first. Empty: the file was used, or there
    // is none.
    std::string loadFile(const std::string& path);
    // The same from the file's bytes; label names the file in the log line. True when the
    // bytes were a whole options file.
    bool loadBytes(const std::string& data, const std::string& label);
    void resetToDefaults();
    // 1.0 with all on; otherwise lowered by the aids in use, raised by the hard enemy, never negative.
    float computeScoreFactor(bool allOn);
    float scoreFactor() const { return _scoreFactor; }

    // Serialised as prefs.dat holds it (tests write files with it).
    std::string serialise() const;

    ActionRecord actions[kActionCount];
    // The words kept as the file holds them.
    int32_t words5[5] = {};
    int32_t switch28 = 0;
    int32_t words6[6] = {};
    int32_t partners6[6] = {};
    int32_t words3[3] = {};
    int32_t noWind = 0, noWeather = 0, noBlackouts = 0, noSpins = 0, noStalls = 0, easyLanding = 0, easyAiming = 0,
            noMalfunctions = 0, enemyLevel = 0, invulnerable = 0, noCrashes = 0, unlimitedWeapon = 0,
            unlimitedFuel = 0;

    // The built-in action table: the defaults every reset copies and the key mappings' default
    // joystick buttons (a matching joystick key-map file rewrites those).
    static ActionRecord* defaultTable();

private:
    void applySwitches() const;
    float _scoreFactor = 1.0f;
};

// The one options record of the program.
GameOptionsRecord& theGameOptions();
