/*
 * Builds a framed popup holding an HTML page with a print button below it, and keeps the two
 * arranged as the window changes size. create makes the window and frame first, then the button,
 * whose height decides the room for the view, and shows the pane only once the document has
 * loaded. A click on the button arrives as a notification and prints the page.
 */
#include "shell/BriefingHtmlPane.h"

#include "shell/BriefingTextPane.h"
#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

BriefingHtmlPane::BriefingHtmlPane() = default;

BriefingHtmlPane::~BriefingHtmlPane() {
    // The window goes while _view still exists, because the WM_DESTROY handler uses it.
    destroyWindow();
    _print.destroy();
}

bool BriefingHtmlPane::createFramed(ui::Handle parent, const ui::Rect& rect, const char* title) {
    ui::CreateParams p;
    p.title = title;
    p.style = ui::WS_POPUP | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = parent;
    if (!createWindow(p)) return false;
    _frame = frameBriefingPane(*this, _painter);
    return true;
}

bool BriefingHtmlPane::create(ui::Handle parent, const std::string& layoutFile, const std::string& document,
                              const ui::Rect& rect) {
    if (window() || !createFramed(parent, rect, "BriefingHtmlPane")) return false;
    _layoutFile = layoutFile;
    _print.create(window(), kPrintId, BitmapCache::shared(), shellServices().dataRoot(), layoutFile, "PrintButton");
    const ui::Rect c = ui::getClientRect(window());
    // Without a print button the height is 0 and the view gets the whole client area.
    const int buttonHeight = _print.window() ? ui::getWindowRect(_print.window()).height() : 0;
    if (!_view.create({0, 0, c.width(), c.height() - buttonHeight}, window(), kViewId,
                      ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN))
        return false;
    _view.setBriefingPage(true);
    if (!_view.navigate(document)) return false;
    _view.setFollowLinks(false);
    layout(c.width(), c.height());
    ui::show(window(), ui::SW_SHOW);
    return true;
}

// For a 545 x 455 client area and an 80 x 24 button, the button goes to (465, 431) and the view
// becomes 545 x 431. The window checks let a WM_SIZE arrive before create has made the children.
void BriefingHtmlPane::layout(int width, int height) {
    if (!_print.window()) return;
    const ui::Rect b = ui::getWindowRect(_print.window());
    ui::setPos(_print.window(), nullptr, width - b.width(), height - b.height(), 0, 0, ui::SWP_NOZORDER | ui::SWP_NOSIZE);
    if (_view.window()) {
        ui::setPos(_view.window(), nullptr, 0, 0, width, height - b.height(), ui::SWP_NOZORDER);
        ui::updateNow(_view.window(), true);
    }
}

intptr_t BriefingHtmlPane::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_ERASEBKGND): return 1;
    // The low 16 bits are the width and the next 16 the height: 0x01C70221 is 545 x 455.
    case int(ui::WM_SIZE): layout(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF)); return 0;
    case int(ui::WM_DESTROY): _view.destroy(); return defaultProc(message, wParam, lParam);
    case int(skin::kButtonNotify):
        // Both the sender's id and the code must match; other notifications get the default
        // handling.
        if (lParam && ui::getId(reinterpret_cast<ui::Handle>(lParam)) == kPrintId && wParam == skin::kClicked) {
            _view.print();
            return 0;
        }
        return defaultProc(message, wParam, lParam);
    case int(ui::WM_CLOSE): destroyWindow(); return 0;
    default: return defaultProc(message, wParam, lParam);
    }
}
