/*
 * Builds a child window of the shell that clips a larger HTML view, and loads a local page into
 * it. The layout file gives the container's rectangle and the page's name. The update switch
 * stores its setting and, when turned on, has the page downloaded into the local file before the
 * view loads it again.
 */
#include "shell/ScreenWeb.h"

#include "platform/video/cursor.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

ScreenWeb::ScreenWeb(ShellWnd& shell) : ScreenBase(shell) {
    ShellServices& s = shellServices();
    screenId = 28;
    const std::string root = s.dataRoot();
    layoutPath = root + "/DAT/ScreenWeb.ini";
    ui::Rect back;
    readIniRect(back, layoutPath, "General", "backRect");
    ui::CreateParams p;
    p.title = "WebContainer";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN;
    p.rect = back;
    p.parent = shell.window();
    _container = ui::createWindow(p);
    // For a 600 by 400 container the edges are -5, -5, 630 and 430; placing the control at 5, 5
    // inside brings it back to the container's origin.
    const ui::Rect view{-5, -5, back.width() + 30, back.height() + 30};
    if (_container) _view.create(_container, view, 1);
    // The widened view hides a browser's border and scroll bars outside the container; our page
    // has neither, so it is laid out over the part the container shows, its text not cut off.
    if (_view.control())
        ui::setPos(_view.control(), nullptr, 5, 5, back.width(), back.height(), ui::SWP_NOZORDER | ui::SWP_SHOWWINDOW);
    const std::string page = skin::readValue(layoutPath, "General", "URL", 260);
    if (!page.empty()) _view.navigate(root + page);
}

ScreenWeb::~ScreenWeb() {
    _updateButton.destroy();
    _view.destroy();
    // The container may already have gone with its parent window.
    if (_container && ui::isWindow(_container)) ui::destroyWindow(_container);
}

bool ScreenWeb::onButton(int id, int code) {
    if (id != kUpdateButton) return true;
    ShellServices& s = shellServices();
    if (code == skin::kChecked || code == skin::kUnchecked) s.setAutoWebUpdating(code == skin::kChecked);
    if (code == skin::kChecked) {
        const std::string root = s.dataRoot();
        const std::string page = root + skin::readValue(layoutPath, "General", "URL", 260);
        // Not waiting for an answer lets the download run while the box is up; closeOpenBox takes
        // it down afterwards.
        s.showBox(82, ui::MB_OK, 1, false);
        ui::setWaitCursor(true);
        s.downloadWebPage(page);
        _view.navigate(page);
        ui::setWaitCursor(false);
        s.closeOpenBox();
    }
    return false;
}
