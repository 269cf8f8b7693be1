#pragma once
// The playback screen's 3D view: the child window in which the replayed mission's picture is
// presented. Presenting the rendered frame comes with the playback view's own work; until then
// the window stands at its place, black, and counts the frames it was asked for.
#include "platform/video/ui.h"

class PlaybackViewWnd {
public:
    static constexpr int kControlId = 711;
    ~PlaybackViewWnd() { close(); }
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect);
    void close();
    plat::ui::Handle window() const { return _window; }
    bool exists() const { return _window != nullptr; }
    plat::ui::Rect clientRect() const;
    // Into the main window when fullScreen.
    void renderFrame(bool fullScreen);
    int framesRendered() const { return _frames; }

private:
    plat::ui::Handle _window = nullptr;
    int _frames = 0;
};
