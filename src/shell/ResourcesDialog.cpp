#include "shell/ResourcesDialog.h"

#include "shell/ShellWnd.h"

namespace ui = plat::ui;

bool ResourcesDialog::create(ShellWnd& owner, const std::string& missionSet) {
    if (window() || !owner.window()) return false;
    _missionSet = missionSet;
    ui::CreateParams p;
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.parent = owner.window();
    return createWindow(p);
}

bool ResourcesDialog::close() { return destroyWindow(); }
