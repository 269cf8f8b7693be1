/*
 * Keeps a constant table of keys with built-in texts and a second, writable table of the texts in
 * use. The writable table starts as a copy of the built-in texts, load overwrites its slots from
 * the settings, and lookups find a slot by searching the keys. The position alone links the two
 * tables, so both must keep the same order.
 */
#include "debrief/DebriefingStrings.h"

#include <cstring>

#include "kernel/SimSettings.h"

namespace {

struct Entry {
    const char* key;
    const char* text;
};

// Needs exactly kCount rows: a shorter list would still compile and leave null keys and texts for
// indexOf and table to read.
constexpr Entry kDefaults[DebriefingStrings::kCount] = {
    {"MissionStartStr", "Mission start."},
    {"MissionEndStr", "Mission end."},
    {"BlueSideWinsStr", "Blue side wins."},
    {"MissionPassedStr", "Mission passed."},
    {"RedSideWinsStr", "Red side wins."},
    {"MissionFailedStr", "Mission failed."},
    {"TieNoSideWinsStr", "Tie - No side wins."},
    {"ShotDownStr", "shot down"},
    {"UsingStr", "using"},
    {"DestroyedFriendlyStr", "destroyed friendly"},
    {"ShotDownEnemyStr", "shot down enemy"},
    {"DestroyedEnemyStr", "destroyed enemy"},
    {"EnemyStr", "Enemy"},
    {"WasShotDownByStr", "was shot down by"},
    {"FriendlyStr", "Friendly"},
    {"WasDestroyedByStr", "was destroyed by"},
    {"DestroyedStr", "destroyed"},
    {"CrashedStr", "crashed"},
    {"EjectedStr", "ejected"},
    {"WarStartStr", "War start."},
    {"WarEndStr", "War end."},
    {"AllRedAircraftWereShotDownStr", "All Red aircraft were shot down"},
    {"AllBlueAircraftWereShotDownStr", "All Blue aircraft were shot down"},
    {"TargetWasNotDestroyedStr", "target was not destroyed"},
    {"TargetWasDestroyedSuccessfullyStr", "target was destroyed successfully"},
    {"Failed3TimesStr",
     "You have failed this mission for the third time. Due to it's high value we are sending another VEXA force to "
     "carry out the mission. You will now go on to the  next mission."},
};

// Built on the first call, so get has the defaults even before load. The D list must grow with
// kCount, else added slots start empty.
std::string* table() {
    static std::string texts[DebriefingStrings::kCount] = {
#define D(i) std::string(kDefaults[i].text)
        D(0),  D(1),  D(2),  D(3),  D(4),  D(5),  D(6),  D(7),  D(8),  D(9),  D(10), D(11), D(12),
        D(13), D(14), D(15), D(16), D(17), D(18), D(19), D(20), D(21), D(22), D(23), D(24), D(25),
#undef D
    };
    return texts;
}

int indexOf(const char* key) {
    if (!key) return -1;
    for (int i = 0; i < DebriefingStrings::kCount; ++i)
        if (std::strcmp(kDefaults[i].key, key) == 0) return i;
    return -1;
}

}  // namespace

void DebriefingStrings::load() {
    std::string* texts = table();
    for (int i = 0; i < kCount; ++i) {
        const char* v = readSimSettingString("[DebriefingStrings]", kDefaults[i].key, kDefaults[i].text, 0);
        texts[i] = v ? std::string(v) : std::string(kDefaults[i].text);
        // Counts bytes, not characters: a text of 300 bytes loses its last 46.
        if (texts[i].size() > kMaxLength) texts[i].resize(kMaxLength);
    }
}

// The reference points into the shared table, so a later load changes the text behind it.
const std::string& DebriefingStrings::get(const char* key) {
    static const std::string empty;
    const int i = indexOf(key);
    return i < 0 ? empty : table()[i];
}

const char* DebriefingStrings::defaultText(const char* key) {
    const int i = indexOf(key);
    return i < 0 ? "" : kDefaults[i].text;
}
