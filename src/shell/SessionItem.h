#pragma once
// One line of the session list: the session's name (the item's text), its number of players and
// its status, drawn green while the session takes joiners and red when it does not.
#include <string>

#include "platform/video/gfx2d.h"
#include "ui/SkinItem.h"

class SessionItem : public SkinItem {
public:
    // The item's keys, then "rectPlayersText" and "rectStatusText" (any case). True.
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
              const std::string& section) override;
    // The look, both texts and both rectangles; the open flag stays.
    void assign(const SessionItem& other);

    bool open = false;
    std::string playersText;
    plat::ui::Rect rectPlayersText;
    std::string statusText;
    plat::ui::Rect rectStatusText;
};

// A text of a network peer on one line, vertically centred and left-aligned, kept inside its
// rectangle however long it is.
void drawClippedLine(plat::gfx2d::DC& dc, const std::string& text, const plat::ui::Rect& rect);
