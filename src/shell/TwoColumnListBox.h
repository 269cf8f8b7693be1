#pragma once
// The list of the summary and the mission log: a first column up to the column offset, the
// item's text word-wrapped after it, and items as tall as their text.
#include "shell/TwoColumnItem.h"
#include "ui/SkinListBox.h"

class TwoColumnListBox : public SkinListBox {
public:
    void setColumnOffset(int x) { _columnOffset = x; }
    int columnOffset() const { return _columnOffset; }
    // Every item with a text gets the height of its wrapped text plus 10.
    void fitItemHeights();
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool isSelected,
                 bool isHot) override;

private:
    int _columnOffset = 0;
};
