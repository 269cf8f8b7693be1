#pragma once
// One line of the lobby's players list: the player's name (the item's text) and the aircraft he
// chose.
#include <string>

#include "ui/SkinItem.h"

class PlayerItem : public SkinItem {
public:
    // The item's keys, then "rectJetText" (any case). True.
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
              const std::string& section) override;
    // The look, the aircraft text and its rectangle.
    void assign(const PlayerItem& other);

    std::string aircraftText;
    plat::ui::Rect rectJetText;
};
