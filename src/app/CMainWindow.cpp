#include "app/CMainWindow.h"

#include <algorithm>

#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/video/ui.h"

CMainWindow* theMainWindow = nullptr;

namespace ui = plat::ui;

CMainWindow::CMainWindow() = default;

CMainWindow::~CMainWindow() {
    if (theMainWindow == this) theMainWindow = nullptr;
    if (_renderer && theCLTgenAPI == _renderer.get()) theCLTgenAPI = nullptr;
    _renderer.reset();
    if (_handle) ui::destroyWindow(static_cast<ui::Handle>(_handle));
}

void CMainWindow::create() {
    if (_handle) return;
    ui::CreateParams p;
    p.title = "VEXA";
    p.style = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_MINIMIZEBOX | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    const ui::Rect in = ui::frameInsets(p.style);
    const ui::Point screen = ui::screenSize();
    const int w = kClientWidth + in.left + in.right, h = kClientHeight + in.top + in.bottom;
    const int x = std::max(0, (screen.x - w) / 2), y = std::max(0, (screen.y - h) / 2);
    p.rect = ui::Rect{x, y, x + w, y + h};
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (msg == ui::WM_CLOSE) {
            _closing = true;
            ui::postQuit(0);
            return 0;
        }
        if (msg == ui::WM_KEYDOWN && wParam == 0x1B) {
            _closing = true;
            return 0;
        }
        // The program's own messages reach the window tree; the window layer's are answered here.
        if (msg >= ui::WM_USER) return onMessage(int(msg), intptr_t(wParam), lParam);
        return 0;
    };
    _handle = ui::createWindow(p);
}

CLTgenAPI* CMainWindow::createRenderer() {
    if (!_renderer) _renderer = std::make_unique<CLTgenAPI>();
    theCLTgenAPI = _renderer.get();
    return _renderer.get();
}

void broadcastSimEvent(intptr_t eventId, intptr_t lParam) {
    if (theMainWindow && theMainWindow->handle())
        theMainWindow->sendToTree(CMainWindow::kSimEventMessage, eventId, lParam);
}
