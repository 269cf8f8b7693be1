#pragma once
// Settings readers of the simulation: values by section and key from a short list of INI
// files whose entry 0 is "sim.ibx" beside the program. Main thread only.
#include <string>
#include <vector>

// Game type name compared by the multiplayer code, and the default side name.
inline constexpr const char* kAllOutWarGameType = "Multiplayer - AllOutWar";
inline constexpr const char* kDefaultSideName = "Blue";

class SimSettings {
public:
    static constexpr int kMaxFiles = 15;
    static constexpr unsigned kResultSize = 256;  // holds at most 254 characters

    // Created on first use of any reader; destroy() is the session stop's, and a later read
    // creates it again.
    static SimSettings& instance();
    static void destroy();

    // Joins the name to the program's folder and returns its index; -1 when the list is full.
    int addFile(const std::string& name);
    // Full path of a settings file, or an empty string for an index not in use.
    const std::string& filePath(int index) const;
    int count() const { return static_cast<int>(files_.size()); }

    // Clears the first byte of the shared result buffer and returns it.
    char* resetResult() { result_[0] = '\0'; return result_; }

private:
    SimSettings();
    std::vector<std::string> files_;
    char result_[kResultSize];
};

// The program's drive and folder (with its final separator) followed by the name.
std::string programFolderFile(const std::string& name);

int readSimSettingInt(const char* section, const char* key, int def, int fileIndex = 0);
bool readSimSettingBool(const char* section, const char* key, bool def, int fileIndex = 0);
// Points into the shared result buffer: valid until the next string or float read.
const char* readSimSettingString(const char* section, const char* key, const char* def, int fileIndex = 0);
// Always from file 0; a missing key gives the default, a non-numeric value 0.0.
float readSimSettingFloat(const char* section, const char* key, float def);
int addSimSettingsFile(const std::string& name);

// [Debug] "KbdSensitiviy" (default 2) times 0.1 s: the time a keyboard-driven control
// reading takes to reach a new target. keyboardSensitivity() reads once and keeps the value.
float readKeyboardSensitivity();
float keyboardSensitivity();
