/*
 * Keeps the program's shared values, hands them out by reference and fills the two text tables
 * from files. The path fields that loadTextTables joins into file names have to be set before it
 * runs.
 */
#include "app/AppValues.h"

#include <cstdio>

#include "platform/fs.h"

namespace {
std::string messages[kMessageCount];
std::string actions[kActionCount];
PauseState gPause;
}  // namespace

AppPaths& appPaths() {
    static AppPaths p;
    return p;
}

AppVolumes& appVolumes() {
    static AppVolumes v;
    return v;
}

const std::string& messageText(int index) {
    static const std::string none;
    return index >= 0 && index < kMessageCount ? messages[index] : none;
}

const std::string& actionName(int index) {
    static const std::string none;
    return index >= 0 && index < kActionCount ? actions[index] : none;
}

bool readTextTable(const std::string& path, int count, size_t maxChars, std::string* entries) {
    for (int i = 0; i < count; ++i) entries[i].clear();
    FILE* f = plat::fs::open(path, "rt");
    if (!f) return false;
    for (int i = 0; i < count; ++i) {
        std::string line;
        int c = 0;
        bool any = false;
        // The length is tested before the read, so the character past the limit stays in the file
        // for the next entry: with maxChars 4, "abcdef" gives "abcd" and then "ef".
        while (line.size() < maxChars && (c = std::fgetc(f)) != EOF) {
            // Set even for a lone line break, so a blank line uses up its index as an empty entry,
            // while the end of the file stops the loop.
            any = true;
            if (c == '\n') break;
            line += char(c);
        }
        if (!any) break;
        // The line break is removed; a carriage return before it too.
        if (!line.empty() && line.back() == '\r' && c == '\n') line.pop_back();
        entries[i] = line;
    }
    std::fclose(f);
    return true;
}

void loadTextTables() {
    const AppPaths& p = appPaths();
    readTextTable(p.dataPath + "\\Txt\\msgs.trx", kMessageCount, 299, messages);
    readTextTable(p.actionDataPath + "\\Txt\\keys.trx", kActionCount, 199, actions);
}

PauseState& pauseState() { return gPause; }
bool isGamePaused() { return gPause.paused; }
