#pragma once
// The players list of the all-out-war lobby: a list whose lines are PlayerItems.
#include "ui/SkinListBox.h"

class LobbyPlayerListBox : public SkinListBox {
public:
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool isSelected,
                 bool isHot) override;
};
