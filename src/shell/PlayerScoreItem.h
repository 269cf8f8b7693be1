#pragma once
// A player's line of the all-out-war summary: name, kills, losses and their ratio, each in a
// rectangle of the item's look.
#include <string>

#include "ui/SkinItem.h"

class PlayerScoreItem : public SkinItem {
public:
    PlayerScoreItem();
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
              const std::string& section) override;
    void assign(const PlayerScoreItem& other);
    // Kills per loss "%.2lg", or the "maxLosses" text without losses.
    std::string ratioText() const;
    static const std::string& maxLossesText();

    std::string player;
    int kills = 0, losses = 0;
    plat::ui::Rect rectPlayerName, rectKills, rectLosses, rectRatio;
};
