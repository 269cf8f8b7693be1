#pragma once
// The scroll bars a hooked window draws in its non-client area with its painter's pictures,
// driven by the mouse (arrows and shaft with auto-repeat, the thumb by dragging); the window
// hears WM_HSCROLL and WM_VSCROLL as from standard bars and keeps its ranges through CScroll.
#include <cstdint>
#include <memory>

#include "ui/SkinExports.h"
#include "ui/WindowHook.h"

class VEXA_SKIN_EXPORT ScrollHook : public WindowHook {
public:
    // Parts along a bar.
    enum Part { FirstArrow = 0, SecondArrow = 1, ShaftBefore = 2, ShaftAfter = 3, Thumb = 4, NoPart = 5 };
    // A bar's range, page and position, as the window keeps them.
    struct Info {
        int min = 0, max = 100, page = 0, pos = 0, trackPos = 0;
    };
    // How far a drag may leave the bar's box and still track.
    static constexpr int kDragSlack = 30;
    static constexpr uint32_t kFirstRepeatMs = 500;

    // The thumb of a bar of that length with arrows a1 and a2. A page covering the whole range
    // (or a range of no width) gives the thumb the whole shaft at its start; a shaft shorter
    // than the arrows has no room.
    static ScrollTrack layout(const Info& info, int length, int a1, int a2);
    // The part at a distance along the bar, tested first arrow, second arrow, thumb, shaft.
    static Part partAlong(const ScrollTrack& track, int along, int a1, int a2);
    // The thumb dragged to the cursor at `along` (clamped to the shaft) and the position it
    // reports: inside the slack the position under the thumb, off it the drag's start position.
    // No room to move reports min.
    static int dragPosition(const Info& info, ScrollTrack& track, int a1, int a2, int along, int dragOffset,
                            bool inside, int startPosition);

    ScrollHook() = default;
    ~ScrollHook() override;
    intptr_t windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // The bar under a screen point (0, 1; -1 none).
    bool barAt(plat::ui::Point screen, int& bar);
    bool gripAt(plat::ui::Point screen);
    bool partAt(plat::ui::Point screen, int& part, int& bar);
    // Lays out and paints bar 0, 1 or both (3).
    void redraw(int bar, int part, int flag);
    void paintGrip();
    // One auto-repeat step.
    void onTimer();

    void setPainter(CScrollUser* painter) { _painter = painter; }
    CScrollUser* painter() const { return _painter; }
    int visible() const { return _visible; }
    void setVisible(int v) { _visible = v; }
    Info& info(int bar) { return bar == 0 ? _horzInfo : _vertInfo; }
    const ScrollTrack& track(int bar) const { return bar == 0 ? _horzTrack : _vertTrack; }
    int capturedBar() const { return _captured; }

private:
    bool shows(int bar) const { return _visible == bar || _visible == 3; }
    // The bar's box in client coordinates (outside the client area).
    bool barBox(int bar, plat::ui::Rect& box, ScrollMetrics& m);
    ScrollTrack& trackOf(int bar) { return bar == 0 ? _horzTrack : _vertTrack; }
    void paintBar(int bar, int part, int flag);
    void notify(int bar, int code, int position);

    int _visible = -1;
    Info _vertInfo, _horzInfo;
    ScrollTrack _vertTrack, _horzTrack;
    int _captured = -1;
    int _code = 0;
    int _dragOffset = 0;
    int _startPosition = 0;
    CScrollUser* _painter = nullptr;
    // Kept from paint to paint over the whole-window picture: a paint allocates nothing.
    std::unique_ptr<plat::gfx2d::DC> _dc;
};

// The one auto-repeat of the program: the hook it serves and its thread timer.
class VEXA_SKIN_EXPORT RepeatTimer {
public:
    static void start(ScrollHook* hook, uint32_t delayMs);
    static void stop();
    static bool isRunning();
    static ScrollHook* served();
};
