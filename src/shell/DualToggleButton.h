#pragma once
// A layer toggle of two halves: the left and right halves toggle on their own, the middle zone
// toggles both. Three hot-zone masks say which zone the mouse is on; each change is animated
// and paced to its sound; each zone has its own tip. Its notify window hears 1333: 0 the mouse
// entered, 2 it left, 3 before and 4 after an animation, (zone << 16) + 8 halves down, + 9 up.
#include <memory>
#include <string>

#include "shell/DualToggleStyle.h"
#include "ui/SkinControl.h"

class DualToggleButton : public SkinControl {
public:
    static constexpr uint32_t kNotify = 1333;
    enum Code : int { kEntered = 0, kLeft = 2, kBeforeAnimation = 3, kAfterAnimation = 4, kDown = 8, kUp = 9 };
    enum Zone : int { kLeftZone = 0, kMiddleZone = 1, kRightZone = 2, kNoZone = 3 };

    // One row of the click table: the new state, the animation and its direction.
    struct Transition {
        int to = 0;
        int animation = 0;
        bool forward = true;
    };
    // The transition of a click in the zone from the display state; false for zone 3.
    static bool transition(int zone, int from, Transition& out);

    DualToggleButton() = default;
    ~DualToggleButton() override;

    // False when the window exists already or the style gives no window.
    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    // Sets the halves without animation; zone 1 never repaints or notifies.
    void setState(int zone, bool on, bool notify);
    // The zone under a client point.
    int hitTest(int x, int y) const;
    // A click at a client point, as the left button gives it.
    void click(int x, int y);

    int displayState() const { return _displayState; }
    int enableState() const { return _enableState; }
    int hotZone() const { return _hotZone; }
    int frameDelay() const { return _frameDelay; }
    DualToggleStyle* style() const { return _style.get(); }
    ToolTipWnd& leftTip() { return _leftTip; }
    ToolTipWnd& rightTip() { return _rightTip; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void paint();
    void onMouseMove(int x, int y);
    void onMouseLeft();
    void showZoneTip(bool show);
    ToolTipWnd* zoneTip();
    intptr_t send(uintptr_t code) { return notify(kNotify, code); }

    std::unique_ptr<DualToggleStyle> _style;
    ToolTipWnd _leftTip, _rightTip;
    int _displayState = 0;
    int _enableState = 0;
    int _hotZone = kNoZone;
    int _frameDelay = 20;
};
