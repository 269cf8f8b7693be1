#pragma once
// A skinned frame around a window. The skins come with the toolkit; until then the frame is a
// plain one: a one-pixel border and the painter's title on a dark strip.
#include "platform/video/ui.h"

class SkinFrameUser;

class CFrame {
public:
    static constexpr int kTitleHeight = 18;
    // Attaches the frame to the window with its painter; false for a null window.
    bool init(plat::ui::Handle window, SkinFrameUser* painter);
    // Draws the border and the title into the window.
    void paint();
    // The client area left inside the frame.
    plat::ui::Rect inner() const;
    plat::ui::Handle window() const { return _window; }

private:
    plat::ui::Handle _window = nullptr;
    SkinFrameUser* _painter = nullptr;
};
