#include "shell/BriefTargetWnd.h"

#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"

bool BriefTargetWnd::create(plat::ui::Handle owner, const std::string& section, const std::string& layoutFile,
                            const std::string& name, int x, int y) {
    _name = name;
    // The view tabs are the menu layout's, whichever screen's layout the briefing was opened with.
    (void)layoutFile;
    const std::string root = shellServices().dataRoot();
    return TargetPane::create(owner, BitmapCache::shared(), root, root + "/DAT/Menu.ini", section, name,
                              plat::ui::Rect{x - kWidth, y, x, y + kHeight});
}

void BriefTargetWnd::showTarget(const std::string& name) {
    _name = name;
    TargetPane::showTarget(name);
}
