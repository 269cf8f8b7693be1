#pragma once
// The floating view windows beside the main 3D view; created and deleted by the game-event
// handler. Windows 0 and 1 are usable, each showing one of the camera manager's slots 2 and 3
// in a renderer viewport; the view chooser decides which camera a view command means.
#include "camera/ViewChooser.h"

class ExtraViewWindows {
public:
    static constexpr int kWindowCount = 3;
    static constexpr int kAll = 99;
    static constexpr int kNone = 3;

    ExtraViewWindows();
    ~ExtraViewWindows();
    ExtraViewWindows(const ExtraViewWindows&) = delete;
    ExtraViewWindows& operator=(const ExtraViewWindows&) = delete;

    // show not 0: the view command goes into a floating window (the one already showing it,
    // else a closed one, else the next in turn). show 0: every window showing it closes and the
    // view goes to the main view. Returns 0.
    int onViewCommand(int show, int viewCommand);
    // Closes one window (remember 1 forgets it); 99 hides all shown windows, or shows them again.
    void toggleWindow(int window, bool remember);
    int openWindow(int window);
    // A window index, or 3 when none can take the command.
    int findWindow(int viewCommand);

    bool isOpen(int window) const;
    int windowCommand(int window) const;
    bool shown() const { return _shown != 0; }
    int windowId(int window) const { return valid(window) ? _windows[window].windowId : -1; }
    ViewChooser& chooser() { return _chooser; }

private:
    struct Window {
        int viewCommand = 0;
        int cameraSlot = -1;
        int windowId = -1;
        unsigned char open = 0;
        unsigned char assigned = 0;
        unsigned char usable = 0;
    };
    bool valid(int window) const { return window >= 0 && window < kWindowCount; }
    // True when the window was open.
    bool close(int window);
    bool chooseView(int slot, int viewCommand);

    unsigned char _shown = 1;
    ViewChooser _chooser;
    int _cursor = 0;
    Window _windows[kWindowCount];
};
