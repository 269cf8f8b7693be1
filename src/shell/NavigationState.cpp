/*
 * Keeps the navigation bar's remembered commands and converts them to and from a small binary
 * file. read() passes the file's bytes to parse(), and write() stores what serialize() builds, so
 * those two must keep the same layout. In between, remember() updates the slots in the shared
 * record that navigationState() returns.
 */
#include "shell/NavigationState.h"

#include <cstdio>

#include "platform/fs.h"
#include "platform/log.h"

NavigationState& navigationState() {
    static NavigationState state;
    return state;
}

// The flag is taken even if the commands are then refused. Command c starts at byte 5 + 4 * c, so
// the last one fills bytes 53 to 56.
void NavigationState::parse(const uint8_t* data, size_t size) {
    if (!data || size == 0) return;
    showMainScreen = data[0] != 0;
    if (size < 5) return;
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= uint32_t(data[1 + i]) << (8 * i);
    // A different count keeps the commands without a log line; only a short file with the right
    // count is logged.
    if (count != kPayload) return;
    if (size < kFileSize) {
        plat::log::warning("navigation state: %zu bytes hold no 13 commands; defaults kept", size);
        return;
    }
    for (int c = 0; c < kCommands; ++c) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(data[5 + 4 * c + i]) << (8 * i);
        lastCommand[size_t(c)] = int32_t(v);
    }
}

std::vector<uint8_t> NavigationState::serialize() const {
    std::vector<uint8_t> out;
    out.reserve(kFileSize);
    out.push_back(showMainScreen ? 1 : 0);
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put(kPayload);
    for (int32_t v : lastCommand) put(uint32_t(v));
    return out;
}

void NavigationState::read() {
    if (fileName.empty()) return;
    FILE* f = plat::fs::open(fileName, "rb");
    if (!f) return;
    // Only the record's own bytes are read, whatever the file's length.
    uint8_t bytes[kFileSize];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    parse(bytes, n);
}

bool NavigationState::write() const {
    if (fileName.empty()) return false;
    const std::vector<uint8_t> b = serialize();
    return plat::fs::writeFileAtomic(fileName, std::string(b.begin(), b.end()));
}

// One command can fill several slots: 7 goes to slots 5 and 4, 23 to slots 8 and 0. Numbers
// outside the ranges, such as 5, 19, 28 and 35, change nothing.
void NavigationState::remember(int c) {
    auto& l = lastCommand;
    if (c == 1 || c == 2 || c == 3 || c == 4) {
        l[c <= 2 ? 2 : 3] = c;
        l[1] = c;
        l[0] = c;
    } else if ((c >= 6 && c <= 9) || (c >= 13 && c <= 17)) {
        l[c <= 7 ? 5 : c <= 9 ? 6 : 7] = c;
        l[4] = c;
    } else if (c >= 10 && c <= 12) {
        l[4] = c;
    } else if (c == 18) {
        l[0] = c;
    } else if (c >= 20 && c <= 27) {
        l[c <= 24 ? 8 : 9] = c;
        l[0] = c;
    } else if (c >= 29 && c <= 34) {
        l[c <= 31 ? 12 : 11] = c;
        l[10] = c;
        l[0] = c;
    }
}
