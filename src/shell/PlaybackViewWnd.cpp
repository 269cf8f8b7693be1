#include "shell/PlaybackViewWnd.h"

#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

bool PlaybackViewWnd::create(ui::Handle parent, const ui::Rect& rect) {
    close();
    ui::CreateParams p;
    p.title = "PlaybackView";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS;
    p.rect = rect;
    p.parent = parent;
    p.id = kControlId;
    p.proc = [](ui::Handle w, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_PAINT)
            if (auto dc = g2::getWindowDC(w)) {
                const ui::Rect r = ui::getClientRect(w);
                dc->fillRect(r, g2::Brush{0});
            }
        return 0;
    };
    _window = ui::createWindow(p);
    if (_window) ui::invalidate(_window);
    return _window != nullptr;
}

void PlaybackViewWnd::close() {
    if (_window && ui::isWindow(_window)) ui::destroyWindow(_window);
    _window = nullptr;
}

ui::Rect PlaybackViewWnd::clientRect() const { return _window ? ui::getClientRect(_window) : ui::Rect{}; }

void PlaybackViewWnd::renderFrame(bool) { ++_frames; }
