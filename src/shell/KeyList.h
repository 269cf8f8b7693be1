#pragma once
// The list of the keyboard page: it draws its rows with their key, button and voice boxes, and
// turns a key pressed (End, Home, Up and Down still move the selection) or a joystick button
// into a binding of the selected row.
#include "shell/KeyItem.h"
#include "ui/SkinListBox.h"

class KeyboardWnd;

class KeyList : public SkinListBox {
public:
    static constexpr uint32_t kJoystickButton = 1365;
    // The row's action whose key text is followed by "(x3)".
    static constexpr int kTripleAction = 17;

    explicit KeyList(KeyboardWnd& page) : _page(page) {}
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool isSelected,
                 bool isHot) override;
    Size measureItem(int index) const override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    KeyboardWnd& _page;
};
