#pragma once
// The in-flight menu: a column of four buttons in the top-left corner over the live picture
// (resume, restart, preferences, leave). It lays out, draws and hit-tests; the main window
// acts on the button chosen.
#include <string>

#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

class InFlightMenu {
public:
    static constexpr int kButtonCount = 4;

    bool isOpen() const { return _open; }
    // Takes the labels (lines 20, 22, 24 and 26 of the message table) and lays the buttons out
    // for their size in upper case; false when open already.
    bool openMenu(plat::gfx2d::DC& dc, int x, int y);
    bool closeMenu();
    void draw(plat::ui::Handle window, plat::gfx2d::DC& dc);
    // The same with the cursor at a point of the client area.
    void drawAt(plat::gfx2d::DC& dc, plat::ui::Point cursor);
    // The button under the point (client coordinates); -1 for none and while the game is paused.
    int hitTest(int x, int y) const;

    // The buttons and the frame for labels of at most w x h at the origin.
    void layout(int x, int y, int w, int h);
    const plat::ui::Rect& button(int i) const { return _buttons[i]; }
    plat::ui::Rect frame() const { return plat::ui::Rect{_x, _y, _right, _bottom}; }
    const std::string& label(int i) const { return _labels[i]; }

private:
    bool _open = false;
    plat::gfx2d::Brush _normalBrush{plat::gfx2d::rgb(144, 176, 207)};
    plat::gfx2d::Brush _hoverBrush{plat::gfx2d::rgb(104, 136, 167)};
    plat::gfx2d::Pen _framePen{plat::gfx2d::rgb(239, 184, 64), 2, true};
    plat::gfx2d::Pen _outlinePen{0, 1, true};
    plat::gfx2d::FontPtr _font;
    int _x = 0, _y = 0, _right = 0, _bottom = 0;
    std::string _labels[kButtonCount];
    plat::ui::Rect _buttons[kButtonCount];
};
