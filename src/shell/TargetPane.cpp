/*
 * Runs a popup window that shows one target's view above a strip of tabs. Creation builds the
 * frame, the tabs and the view in that order, because the view's height is what the strip leaves
 * free. After that, size messages go through the layout routine, and tab notifications switch the
 * view's type.
 */
#include "shell/TargetPane.h"

#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

TargetPane::TargetPane() : _painter(shellServices().dataRoot(), BitmapCache::shared()) {}

// Destroying the window here, while the members and this class's message override still exist,
// lets the WM_DESTROY branch take down the view and tabs.
TargetPane::~TargetPane() { destroyWindow(); }

bool TargetPane::create(ui::Handle parent, BitmapCache* cache, const std::string& dataFolder,
                        const std::string& layoutFile, const std::string& section, const std::string& targetName,
                        const ui::Rect& rect) {
    (void)section;
    if (window()) return false;
    ui::CreateParams p;
    p.title = "TargetPane";
    p.style = ui::WS_POPUP | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = parent;
    if (!createWindow(p)) return false;
    _painter.loadTitle(shellServices().dataRoot() + "/DAT/Menu.ini", "TitleTarget");
    _frame = std::make_unique<CFrame>();
    _frame->init(window(), &_painter);

    _tabs.create(window(), kTabStrip, cache, dataFolder, layoutFile, "PropertyTabTarget");
    const ui::Rect c = ui::getClientRect(window());
    const int tabHeight = _tabs.window() ? ui::getClientRect(_tabs.window()).height() : 0;
    if (!_view.create(window(), kTargetView, ui::Rect{0, 0, c.width(), c.height() - tabHeight})) return false;
    _view.setTarget(targetName);
    layout(c.width(), c.height());
    ui::show(window(), ui::SW_SHOW);
    return true;
}

bool TargetPane::showTarget(const std::string& name) {
    if (!_view.window()) return false;
    // With no SWP_NOZORDER or SWP_NOACTIVATE, the null insert-after handle raises the pane to the
    // top and activates it.
    ui::setPos(window(), nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    return _view.setTarget(name);
}

void TargetPane::layout(int width, int height) {
    // A size message can come before the children exist, hence both window checks.
    if (!_tabs.window()) return;
    const ui::Rect t = ui::getClientRect(_tabs.window());
    // In a 300 by 400 client, a 200 by 24 strip goes to (50, 376) and the view gets 300 by 376.
    ui::setPos(_tabs.window(), nullptr, (width - t.width()) / 2, height - t.height(), 0, 0,
               ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    if (_view.window())
        ui::setPos(_view.window(), nullptr, 0, 0, width, height - t.height(), ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

intptr_t TargetPane::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_SIZE): {
        const ui::Rect c = ui::getClientRect(window());
        layout(c.width(), c.height());
        return 0;
    }
    case int(skin::kTabNotify): {
        const uintptr_t w = uintptr_t(wParam);
        const int tab = int((w >> 16) & 0xFFFF);
        // The low word must be 0 and the high word is the tab, so 0x00020000 selects view type 2.
        if ((w & 0xFFFF) == 0 && tab >= 0 && tab <= 2) _view.setViewType(tab);
        return 0;
    }
    case int(ui::WM_CLOSE): destroyWindow(); return 0;
    case int(ui::WM_DESTROY):
        _view.destroyWindow();
        _tabs.setCurTab(0, false);
        _tabs.destroy();
        break;
    default: break;
    }
    return defaultProc(message, wParam, lParam);
}
