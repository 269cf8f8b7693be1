#pragma once
// The playback screen's 3D view: the child window in which the replayed mission's rendered
// frame is presented, scaled to the window, on every idle pass. Creating it switches the
// renderer to render mode; closing it gives the screen back to GDI drawing.
#include "platform/video/ui.h"

class PlaybackViewWnd {
public:
    static constexpr int kControlId = 711;
    PlaybackViewWnd() = default;
    ~PlaybackViewWnd();
    PlaybackViewWnd(const PlaybackViewWnd&) = delete;
    PlaybackViewWnd& operator=(const PlaybackViewWnd&) = delete;

    // False, the window left as it is, when it exists already.
    bool create(plat::ui::Handle parent, int left, int top, int right, int bottom);
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect) {
        return create(parent, rect.left, rect.top, rect.right, rect.bottom);
    }
    // False when there is no window.
    bool close();
    plat::ui::Handle window() const { return _window; }
    bool exists() const { return _window != nullptr; }
    plat::ui::Rect clientRect() const;
    // One frame rendered and presented into this window, or into the main window when
    // fullScreen; true when a frame was presented.
    bool renderFrame(bool fullScreen);
    // The part of a back buffer shown in a client area: its top-left corner with the client's
    // proportions, never larger than the buffer.
    static plat::ui::Rect sourceRect(int clientWidth, int clientHeight, int surfaceWidth, int surfaceHeight);

private:
    plat::ui::Handle _window = nullptr;
};
