/*
 * Manages the extra view windows, each tied to its own camera slot. A view command finds a window,
 * the chooser sets the view for its slot, and only then is the viewport opened. Closing undoes the
 * viewport and the camera view but keeps the command, so that hidden windows can come back with
 * the same view.
 */
#include "camera/ExtraViewWindows.h"

#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraManager.h"

ExtraViewWindows::ExtraViewWindows() {
    _windows[0].cameraSlot = 2;
    _windows[0].usable = 1;
    _windows[1].cameraSlot = 3;
    _windows[1].usable = 1;
}
ExtraViewWindows::~ExtraViewWindows() = default;

bool ExtraViewWindows::isOpen(int window) const { return valid(window) && _windows[window].open; }

int ExtraViewWindows::windowCommand(int window) const { return valid(window) ? _windows[window].viewCommand : 0; }

bool ExtraViewWindows::chooseView(int slot, int viewCommand) {
    return _chooser.chooseView(slot, viewCommand);
}

// Prefers a window that already has this command, then a closed one, and last takes the usable
// windows in turn. The cursor is kept between calls, so the same window is not replaced each time.
int ExtraViewWindows::findWindow(int viewCommand) {
    for (int i = 0; i < kWindowCount; ++i)
        if (_windows[i].usable && _windows[i].viewCommand == viewCommand) return i;
    for (int i = 0; i < kWindowCount; ++i)
        if (_windows[i].usable && !_windows[i].open) return i;
    for (int n = 0; n < 3; ++n) {
        _cursor = (_cursor + 1) % 3;
        if (_windows[_cursor].usable) return _cursor;
    }
    return kNone;
}

int ExtraViewWindows::openWindow(int window) {
    if (!valid(window) || _windows[window].open) return 0;
    Window& w = _windows[window];
    RenderViews& bridge = SimGlobals::instance().renderViews();
    w.windowId = bridge.addViewport(w.cameraSlot, &window);
    w.open = 1;
    _shown = 1;
    _chooser.setWindowId(w.cameraSlot, w.windowId);
    const char* name = theCameraManager ? theCameraManager->getViewName(w.cameraSlot).c_str() : "";
    // A negative id means there is no viewport to label, yet the window still counts as open.
    if (w.windowId >= 0) bridge.setViewportLabel(w.windowId, 2, name);
    return 0;
}

// Does not check the index, so callers must pass a valid one. The result tells whether the window
// was open.
bool ExtraViewWindows::close(int window) {
    Window& w = _windows[window];
    if (!w.open) return false;
    if (w.windowId >= 0) SimGlobals::instance().renderViews().removeViewport(w.windowId);
    if (theCameraManager) theCameraManager->closeView(w.cameraSlot);
    _chooser.setWindowId(w.cameraSlot, -1);
    w.windowId = -1;
    w.open = 0;
    return true;
}

int ExtraViewWindows::onViewCommand(int show, int viewCommand) {
    if (show) {
        int a = findWindow(viewCommand);
        if (a == kNone) return 0;
        // If the chooser refuses the view, the window and its stored command stay unchanged.
        if (chooseView(_windows[a].cameraSlot, viewCommand)) {
            openWindow(a);
            _windows[a].viewCommand = viewCommand;
            _windows[a].assigned = 1;
        }
        return 0;
    }
    for (int i = 0; i < kWindowCount; ++i) {
        if (_windows[i].viewCommand != viewCommand) continue;
        if (close(i)) _windows[i].assigned = 0;
    }
    // Slot 0 gets the command even when no window was showing it.
    chooseView(0, viewCommand);
    return 0;
}

void ExtraViewWindows::toggleWindow(int window, bool remember) {
    if (window == kAll) {
        if (_shown) {
            // Hiding keeps assigned and viewCommand, which the next call needs to reopen the same
            // windows.
            _shown = 0;
            for (int i = 0; i < kWindowCount; ++i) {
                Window& w = _windows[i];
                if (!w.usable || !w.assigned) continue;
                close(i);
                w.assigned = 1;
            }
        } else {
            _shown = 1;
            for (int i = 0; i < kWindowCount; ++i) {
                Window& w = _windows[i];
                // The view is chosen again before opening. A refused window stays closed but
                // assigned, so a later toggle tries it again.
                if (w.usable && w.assigned && chooseView(w.cameraSlot, w.viewCommand)) openWindow(i);
            }
        }
        return;
    }
    if (!valid(window)) return;
    if (close(window)) _windows[window].assigned = remember ? 0 : 1;
}
