/*
 * Puts a link view inside a framed pop-up window and keeps it filling the client area. Creation
 * makes the window first, because frame and view both need its handle, then loads the text and
 * shows the window last. After a failed load the hidden window still exists, so another create is
 * refused until it is destroyed.
 */
#include "shell/BriefingTextPane.h"

#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

// The frame is given the painter's address; the pane declares its painter before its frame, so the
// painter is destroyed after it.
std::unique_ptr<CFrame> frameBriefingPane(AppWindow& pane, SkinFrameUser& painter) {
    painter.load(shellServices().dataRoot(), BitmapCache::shared());
    painter.loadTitle(shellServices().dataRoot() + "/DAT/Menu.ini", "TitleBriefing");
    auto frame = std::make_unique<CFrame>();
    frame->init(pane.window(), &painter);
    return frame;
}

BriefingTextPane::BriefingTextPane() = default;

// The window goes while the view, painter and frame still exist; members are torn down only after
// this body.
BriefingTextPane::~BriefingTextPane() { destroyWindow(); }

bool BriefingTextPane::create(ui::Handle parent, const std::string& layoutFile, const std::string& richTextFile,
                              const ui::Rect& rect) {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "BriefingTextPane";
    p.style = ui::WS_POPUP | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = parent;
    if (!createWindow(p)) return false;
    _frame = frameBriefingPane(*this, _painter);
    _layoutFile = layoutFile;
    const ui::Rect c = ui::getClientRect(window());
    _view.create(window(), c, kViewId);
    layout(c.width(), c.height());
    if (!_view.loadWithLinks(richTextFile)) return false;
    ui::show(window(), ui::SW_SHOW);
    return true;
}

void BriefingTextPane::layout(int width, int height) {
    if (_view.window()) _view.resize(width, height);
}

intptr_t BriefingTextPane::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    // Reports the erase as done, so no background is painted behind the view.
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_SIZE): layout(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF)); return 0;
    case int(skin::kButtonNotify):
        // The print button's click is taken; a rich-text briefing prints nothing.
        if (lParam && ui::getId(reinterpret_cast<ui::Handle>(lParam)) == 101) return 0;
        return defaultProc(message, wParam, lParam);
    case int(ui::WM_CLOSE): destroyWindow(); return 0;
    default: return defaultProc(message, wParam, lParam);
    }
}
