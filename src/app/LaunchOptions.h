#pragma once
// The launch options of the command line: multiplayer host or join, playback of a recording,
// flying or selecting a mission file, training. Filled once at start-up.
#include <string>
#include <vector>

struct LaunchOptions {
    bool host = false, join = false;
    bool playback = false, flyNow = false, fly = false, training = false;
    bool optionA = false, optionB = false;
    bool xFlag = true;
    std::string joinAddress;
    std::string playerName;
    // The score server's texts: kept for the launcher's record only, never logged or shown.
    std::string kText, pText, sText;
    // Tokens that are no switch: ignored, and told to the player.
    std::vector<std::string> unknown;
};

// Launch codes.
enum LaunchCode { kLaunchPlain = 0, kLaunchMultiplayer = -1, kLaunchPlayback = -2, kLaunchFly = -3,
                  kLaunchFlyNow = -4, kLaunchTraining = -5 };

// Parses the switches of the command line into the options (reset first) and the mission
// text; returns the launch code.
int parseLaunchCommandLine(const std::string& commandLine, LaunchOptions& options, std::string& missionText);
