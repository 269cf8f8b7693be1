#pragma once
// The hook that gives a window a painted frame: it sizes, hit-tests, paints and activates the
// non-client area and runs the caption buttons, with metrics and pictures from its painter.
#include <memory>

#include "ui/WindowHook.h"

class VEXA_SKIN_EXPORT FrameHook : public WindowHook {
public:
    FrameHook() = default;
    intptr_t windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // Whether the screen point lies on the caption strip, and the button there (0: none).
    bool buttonAt(plat::ui::Point screen, int& code);
    // Whether it lies on a border: 1 left, 2 top, 3 right, 4 bottom, 5 top-left, 6 bottom-left,
    // 7 top-right, 8 bottom-right.
    bool borderAt(plat::ui::Point screen, int& side);
    // Draws the frame ring (button 12) or only the caption strip (any other) through the painter.
    void repaint(int button, int flag);

    void setPainter(CFrameUser* painter) { _painter = painter; }
    CFrameUser* painter() const { return _painter; }
    const FrameState& state() const { return _state; }

private:
    intptr_t hitTest(plat::ui::Point screen);

    FrameState _state;
    CFrameUser* _painter = nullptr;
    // Kept from paint to paint over the whole-window picture: a paint allocates nothing.
    std::unique_ptr<plat::gfx2d::DC> _dc;
};
