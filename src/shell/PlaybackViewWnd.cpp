/*
 * Owns a child window and fills it with the renderer's current frame. Both WM_PAINT and outside
 * callers go through renderFrame, which either lets the view services present the frame or, on a
 * 3DFX device, stretches part of the back buffer through a window DC. create turns rendering on,
 * and close hands the display back to GDI before the window is destroyed. _window is cleared
 * whichever way the window goes.
 */
#include "shell/PlaybackViewWnd.h"

#include "platform/video/cursor.h"
#include "platform/video/gfx2d.h"
#include "shell/ShellServices.h"
#include "shell/ViewServices.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

PlaybackViewWnd::~PlaybackViewWnd() {
    // The window procedure captures this object, so the window must not outlive it.
    if (_window && ui::isWindow(_window)) ui::destroyWindow(_window);
    _window = nullptr;
}

bool PlaybackViewWnd::create(ui::Handle parent, int left, int top, int right, int bottom) {
    if (_window && ui::isWindow(_window)) return false;
    ui::CreateParams p;
    p.title = "PlaybackView";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = ui::Rect{left, top, right, bottom};
    p.parent = parent;
    p.id = kControlId;
    p.classStyle = ui::CS_DBLCLKS;
    p.proc = [this](ui::Handle w, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_PAINT) {
            // Without a frame the window keeps its black background.
            if (!renderFrame(false))
                if (auto dc = g2::getWindowDC(w)) dc->fillRect(ui::getClientRect(w), g2::Brush{0});
        } else if (msg == ui::WM_ERASEBKGND) {
            // Reporting the erase as done avoids a background fill before the frame, since
            // WM_PAINT covers the client area itself.
            return 1;
        } else if (msg == ui::WM_DESTROY && w == _window) {
            // If the window is destroyed from elsewhere, such as with its parent, the handle is
            // dropped and create can be used again.
            _window = nullptr;
        }
        return 0;
    };
    _window = ui::createWindow(p);
    if (!_window) return false;
    ui::setFocus(_window);
    ui::setCursor(ui::systemCursor(ui::IDC_ARROW));
    viewServices().activateRender(true);
    ui::invalidate(_window);
    return true;
}

bool PlaybackViewWnd::close() {
    if (!_window) return false;
    ViewServices& v = viewServices();
    v.setCameraReady(false);
    v.setGDIMode(true);
    v.flipToGDISurface();
    const ui::Handle w = _window;
    // The member is cleared before the window is destroyed, so the WM_DESTROY branch no longer
    // matches and the view already counts as closed.
    _window = nullptr;
    if (ui::isWindow(w)) ui::destroyWindow(w);
    return true;
}

ui::Rect PlaybackViewWnd::clientRect() const { return _window ? ui::getClientRect(_window) : ui::Rect{}; }

ui::Rect PlaybackViewWnd::sourceRect(int clientWidth, int clientHeight, int surfaceWidth, int surfaceHeight) {
    int w = clientWidth, h = clientHeight;
    // Each step shrinks one side to the buffer and scales the other to keep the client's
    // proportions. For a client of 800 by 1200 and a buffer of 640 by 480, the width step gives
    // 640 by 960, then the height step gives 320 by 480. The 64-bit products keep large sizes from
    // overflowing.
    if (surfaceWidth < w && clientWidth > 0) {
        w = surfaceWidth;
        h = int(int64_t(surfaceWidth) * clientHeight / clientWidth);
    }
    if (surfaceHeight < h && h > 0) {
        w = int(int64_t(w) * surfaceHeight / h);
        h = surfaceHeight;
    }
    return ui::Rect{0, 0, w, h};
}

bool PlaybackViewWnd::renderFrame(bool fullScreen) {
    // In simulation state 0 nothing is rendered, and the false result makes WM_PAINT fill the
    // window black.
    if (!_window || shellServices().getSimulationState() == 0) return false;
    ViewServices& v = viewServices();
    v.renderFrame();
    const ui::Handle target = fullScreen && shellServices().mainWindow() ? shellServices().mainWindow() : _window;
    if (!v.isDevice3DFX()) {
        v.presentToWindow(target);
        return true;
    }
    const ui::Rect client = ui::getClientRect(target);
    if (client.width() <= 0 || client.height() <= 0) return false;
    int sw = 0, sh = 0;
    if (!v.backBufferSize(sw, sh)) return false;
    auto dc = g2::getWindowDC(target);
    if (!dc) return true;
    v.stretchBackBuffer(*dc, ui::Rect{0, 0, client.width(), client.height()},
                        sourceRect(client.width(), client.height(), sw, sh));
    ui::gdiChanged();
    return true;
}
