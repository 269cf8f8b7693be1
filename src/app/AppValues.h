#pragma once
// The process-wide values the application sets at start-up and the screens and the in-flight
// display read: the data paths, the volumes, the message and action-name tables and the pause
// state. They stand with the framework window (vexa_appwindow), below the screens.
#include <cstddef>
#include <string>

struct AppPaths {
    std::string menuSettingsFile;      // "sim.ibx" in the program's folder
    std::string rendererSettingsFile;  // "tgen.ini" in the program's folder
    std::string dataPath;              // [MENU] "VEXADataPath"
    std::string actionDataPath;        // [MENU] "DataPath"
    std::string resourcePath;          // [Resource] "Resource" of tgen.ini
};
AppPaths& appPaths();

struct AppVolumes {
    float master = 0, background = 0, menuSfx = 0;
    float savedMixer = 0;
    bool read = false;
};
AppVolumes& appVolumes();

// The message table (83 entries of "Txt\msgs.trx" under the data path) and the action-name
// table (181 entries of "Txt\keys.trx" under the action data path); empty outside the range.
constexpr int kMessageCount = 83;
constexpr int kActionCount = 181;
const std::string& messageText(int index);
const std::string& actionName(int index);
void loadTextTables();
// Reads up to count lines of at most maxChars characters each; a longer line continues in
// the next entry; missing lines stay empty. False when the file does not open.
bool readTextTable(const std::string& path, int count, size_t maxChars, std::string* entries);

// The process-wide pause state.
bool isGamePaused();
struct PauseState {
    bool paused = false;
    bool pausedSimulation = false;
    bool pausedByMinimising = false;
};
PauseState& pauseState();
