#pragma once
// What the navigation bar remembers across runs: whether the shell starts on the main screen
// and the last command of each group. Stored as 57 little-endian bytes: the flag, the count 52,
// then the thirteen commands.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NavigationState {
    static constexpr int kCommands = 13;
    static constexpr uint32_t kPayload = 52;
    static constexpr size_t kFileSize = 57;

    std::string fileName;
    bool showMainScreen = true;
    std::array<int32_t, kCommands> lastCommand{0, 1, 1, 4, 12, 6, 8, 13, 24, 25, 32, 32, 29};

    // The bytes of a state file: empty changes nothing; the flag is taken, and the commands
    // only with the count 52 and all 52 bytes present (else one log line).
    void parse(const uint8_t* data, size_t size);
    std::vector<uint8_t> serialize() const;
    // fileName; a missing file keeps the defaults.
    void read();
    // All 57 bytes, through a temporary file and a rename.
    bool write() const;
    // Remembers a command shown by the banner in its groups.
    void remember(int command);
};

// The one record of the process.
NavigationState& navigationState();
