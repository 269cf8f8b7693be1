#pragma once
// The base of every skinned control: the window its notifications go to, its tooltip, a window
// region cut from a bitmap, a font, and the key map of the style loaders.
#include <map>
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "ui/PrefControl.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinFeedback.h"
#include "ui/SkinNotify.h"
#include "ui/ToolTipWnd.h"

// Style key names to ids, compared without regard to case.
struct StyleKeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using StyleKeyMap = std::map<std::string, int, StyleKeyLess>;
const StyleKeyMap& styleKeyMap();
// The key's id, -1 when it is not in the map.
int styleKeyId(const std::string& key);

class SkinControl : public AppWindow, public PrefControl {
public:
    // Largest side or coordinate of a control's rectangle; larger ones create nothing.
    static constexpr int kMaxRectSide = 16384;

    SkinControl();
    ~SkinControl() override;

    virtual void destroy();
    virtual void setFont(plat::gfx2d::FontPtr font, bool redraw);
    plat::ui::Handle setNotifyWnd(plat::ui::Handle w);
    plat::ui::Handle notifyWnd() const { return _notifyWnd; }
    void setToolTipText(const char* text) { _toolTip.setText(text); }
    void showToolTip(bool show);
    ToolTipWnd& toolTip() { return _toolTip; }
    // The rows' spans from the first to the last exact black point of the slice; false (the
    // region kept) without a bitmap.
    bool makeRegionFromBitmap(const HBITMAP& bitmap, const plat::ui::Rect& slice);
    const std::shared_ptr<plat::ui::Region>& region() const { return _region; }

    static void setFeedback(SkinFeedback* feedback);
    static SkinFeedback* feedback();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    intptr_t DefWindowProc(int message, intptr_t wParam, intptr_t lParam);
    // Sends a notification to the notify window with this window as lParam.
    intptr_t notify(uint32_t message, uintptr_t wParam);
    // Creates the control's window; false (logged) for a rectangle past kMaxRectSide.
    bool createControlWindow(plat::ui::Handle parent, int id, uint32_t style, const plat::ui::Rect& rect,
                             uint32_t classStyle = 0);
    // Plays through the registered service; 0 without one or for no sound.
    static int play(int soundId);
    // The cursor in this window's client coordinates.
    plat::ui::Point cursorInClient() const;
    // A context on the window's drawing buffer, kept from paint to paint so a paint allocates
    // nothing; null without a window.
    plat::gfx2d::DC* windowDC();

    plat::ui::Handle _notifyWnd = nullptr;
    ToolTipWnd _toolTip;
    std::shared_ptr<plat::ui::Region> _region;
    plat::gfx2d::FontPtr _font;
    bool _redraw = false;

private:
    std::unique_ptr<plat::gfx2d::DC> _dc;
};

// Copies a slice (from its corner) to (x, y) of the context, at most w x h of it.
void drawSlice(plat::gfx2d::DC& dc, const SkinBitmap& b, int x, int y, int w, int h,
               uint32_t rop = plat::gfx2d::SRCCOPY);
