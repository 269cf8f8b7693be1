#pragma once
// The skinning interface other code links against: the handles a window keeps (CFrame,
// CScroll), the painters it hands to them (CFrameUser, CScrollUser) and the records they
// exchange. Member order is part of the interface.
#include <cstdint>

#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

#define VEXA_SKIN_EXPORT __attribute__((visibility("default")))

// What a frame painter says of its frame.
struct FrameMetrics {
    int32_t style = 0;  // WS_CAPTION, WS_SYSMENU, WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_THICKFRAME
    int32_t cornerSize = 0;
    int32_t captionHeight = 0;
    int32_t borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
    // Button boxes: top and bottom from the top border's inner edge; a negative left counts
    // back from the right border's inner edge, a non-negative one from the window's left.
    plat::ui::Rect closeButton, maxButton, minButton;
    int32_t minTrackWidth = 0, minTrackHeight = 0;
};

// Caption button codes.
enum FrameButton : int32_t { kFrameClose = 9, kFrameMaximize = 10, kFrameMinimize = 11, kFrameNoButton = 12 };

struct FrameState {
    uint8_t active = 0;
    int32_t hot = kFrameNoButton;      // drawn pushed
    int32_t pressed = kFrameNoButton;  // holds the capture
};

struct ScrollMetrics {
    int32_t thickness = 0;    // height of a horizontal bar, width of a vertical one
    int32_t firstArrow = 0;   // left or up
    int32_t secondArrow = 0;  // right or down
    int32_t unused = 0;
    int32_t gripWidth = 0, gripHeight = 0;
    uint8_t gripSizes = 0;    // the grip is a sizing handle
};

// The layout of one bar as the hook keeps it.
struct ScrollTrack {
    int32_t length = 0;
    int32_t thumbPos = 0;  // after the first arrow
    int32_t thumbSize = 0;
    int32_t partState = 5;  // 0 first arrow, 1 second arrow, 2/3 shaft before/after, 4 thumb, 5 none
};

class VEXA_SKIN_EXPORT CFrameUser {
public:
    CFrameUser() = default;
    CFrameUser(const CFrameUser&) = default;
    CFrameUser& operator=(const CFrameUser&) { return *this; }
    virtual ~CFrameUser() = default;
    virtual bool getMetrics(FrameMetrics& out) = 0;
    // Draws the whole frame into the DC; rect is the window with its top-left at (0, 0).
    virtual void drawFrame(plat::gfx2d::DC& dc, const plat::ui::Rect& rect, const FrameState& state, int button,
                           int flag) = 0;
};

class VEXA_SKIN_EXPORT CScrollUser {
public:
    CScrollUser() = default;
    CScrollUser(const CScrollUser&) = default;
    CScrollUser& operator=(const CScrollUser&) { return *this; }
    virtual ~CScrollUser() = default;
    // Bar 0 horizontal, 1 vertical: the first three fields; 3 the size grip: its size and flag.
    virtual bool getMetrics(int bar, ScrollMetrics& out) = 0;
    // Draws one bar (or the grip) completely into the rectangle, in window coordinates.
    virtual void drawBar(int bar, plat::gfx2d::DC& dc, const plat::ui::Rect& rect, const ScrollTrack& track, int part,
                         int flag) = 0;
};

class FrameHook;
class ScrollHook;

// A window's skinned frame. Copies share one hook; the last copy to go unhooks the window.
class VEXA_SKIN_EXPORT CFrame {
public:
    CFrame();
    ~CFrame();
    CFrame(const CFrame& other);
    CFrame& operator=(const CFrame& other);
    // Hooks the window with the painter (none: the window stays plain) and has its frame
    // recomputed; 1 in every case.
    int init(plat::ui::Handle window, CFrameUser* painter);
    int isCustomized() const;

private:
    plat::ui::Handle _window;
    FrameHook* _hook;
};

// A window's skinned scroll bars; uncustomized, every call is the plain scroll-bar call.
class VEXA_SKIN_EXPORT CScroll {
public:
    CScroll();
    ~CScroll();
    CScroll(const CScroll& other);
    CScroll& operator=(const CScroll& other);
    int init(plat::ui::Handle window, CScrollUser* painter);
    int isCustomized() const;
    int enable(uint32_t bars, uint32_t arrows);
    int showBar(int bar, int show);
    int setInfo(int bar, const plat::ui::ScrollInfo* info, int redraw);
    int getInfo(int bar, plat::ui::ScrollInfo* info);
    ScrollHook* hook() const { return _hook; }

private:
    plat::ui::Handle _window;
    ScrollHook* _hook;
};
