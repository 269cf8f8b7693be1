#pragma once
// One row of the playback screen's events list: the event's time as its text, the event's
// description, and where each is written within the row.
#include <string>

#include "ui/SkinItem.h"

class EventItem : public SkinItem {
public:
    // The item keys plus "TimeRect" and "DescRect".
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
              const std::string& section) override;
    // The look, the description and both rectangles.
    void assign(const EventItem& other);
    void clear() override;

    // "mm:ss" of whole seconds; minutes run past 99 ("100:00"). A negative or non-finite time
    // shows "00:00".
    static std::string formatTime(double seconds);

    std::string description;
    plat::ui::Rect timeRect, descRect;
};
