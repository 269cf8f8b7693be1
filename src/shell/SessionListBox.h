#pragma once
// The session list of the connection screen: a list whose lines are SessionItems.
#include "ui/SkinListBox.h"

class SessionListBox : public SkinListBox {
public:
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool isSelected,
                 bool isHot) override;
};
