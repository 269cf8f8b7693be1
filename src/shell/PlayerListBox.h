#pragma once
// The player list of the all-out-war summary, its items laid out from their four rectangles.
#include "shell/PlayerScoreItem.h"
#include "ui/SkinListBox.h"

class PlayerListBox : public SkinListBox {
public:
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool isSelected,
                 bool isHot) override;
};
