#pragma once
// The weapons list of the loadout screen: a skinned list that draws its own items (background,
// icon, weight and quantity), shows the move cursor over an icon, and records where it was
// clicked while the click turns into a selection, so that the screen can start a drag.
#include "ui/SkinListBox.h"

class ScreenLoadOut;
class WeaponListItem;

class WeaponListBox : public SkinListBox {
public:
    void setOwner(ScreenLoadOut* owner) { _owner = owner; }
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool selected,
                 bool highlighted) override;
    // The shown item whose icon holds the client point, and its icon rectangle; -1 without a
    // selection or a hit.
    int hitTestIcon(plat::ui::Point p, plat::ui::Rect* icon = nullptr) const;
    // The hit test at the cursor: the icon's top-left (client) and the cursor's offset from it.
    bool iconAtCursor(plat::ui::Point& iconTopLeft, plat::ui::Point& offset) const;
    // (-1, -1) except while a click becomes a selection.
    plat::ui::Point clickPoint() const { return _click; }
    // A left press at a client point, as the window gets it.
    void press(int x, int y);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    template <class Visit>
    void walkRows(Visit visit) const;

    ScreenLoadOut* _owner = nullptr;
    plat::ui::Point _click{-1, -1};
    std::unique_ptr<plat::gfx2d::DC> _itemDC;
};
