#pragma once
// The playback screen's events list: each row is as tall as its normal picture and draws its
// time and description into its own rectangles.
#include "ui/SkinListBox.h"

class EventsListBox : public SkinListBox {
public:
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool isSelected,
                 bool isHot) override;
    Size measureItem(int index) const override;
};
