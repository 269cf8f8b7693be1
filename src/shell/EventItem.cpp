/*
 * Holds one event row: load takes the two rectangles itself and passes other keys to the SkinItem
 * part, and formatTime makes the time text.
 */
#include "shell/EventItem.h"

#include <cmath>
#include <cstdio>

#include "ui/SkinValues.h"

bool EventItem::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                     const std::string& section) {
    for (const std::string& key : skin::readKeyList(file, section)) {
        if (skin::keyIs(key, "TimeRect")) readIniRect(timeRect, file, section, key);
        else if (skin::keyIs(key, "DescRect")) readIniRect(descRect, file, section, key);
        else loadKey(cache, prefix, file, section, key);
    }
    return true;
}

void EventItem::assign(const EventItem& other) {
    SkinItem::assign(other);
    description = other.description;
    timeRect = other.timeRect;
    descRect = other.descRect;
}

void EventItem::clear() {
    SkinItem::clear();
    description.clear();
    timeRect = descRect = {};
}

// Fractions are cut off: 3725.9 gives 62:05. The range test comes before the cast because
// converting NaN or a huge value to an integer is undefined.
std::string EventItem::formatTime(double seconds) {
    // Past about 68 years the minutes would no longer fit; such a time is no recording's.
    const long long s = std::isfinite(seconds) && seconds > 0 && seconds < 2.0e9 ? static_cast<long long>(seconds) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
    return buf;
}
