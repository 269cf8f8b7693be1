#pragma once
// The briefing's framed pop-up with a live view of one mission target: the target view over
// the pane and, centred below it, a tab strip of its three views. Reused for the next target
// while its window exists.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/TargetViewWnd.h"
#include "ui/CFrame.h"
#include "ui/SkinFrameUser.h"
#include "ui/SkinPropertyTab.h"

class BitmapCache;

class TargetPane : public AppWindow {
public:
    static constexpr int kTabStrip = 101, kTargetView = 100;

    TargetPane();
    ~TargetPane() override;
    // False, the window left hidden, when the target view cannot be created; an unknown target
    // does not make it fail.
    bool create(plat::ui::Handle parent, BitmapCache* cache, const std::string& dataFolder,
                const std::string& layoutFile, const std::string& section, const std::string& targetName,
                const plat::ui::Rect& rect);
    // False when the target view has no window or does not know the target.
    bool showTarget(const std::string& name);
    void layout(int width, int height);

    TargetViewWnd& targetView() { return _view; }
    SkinPropertyTab& tabStrip() { return _tabs; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    SkinFrameUser _painter;
    std::unique_ptr<CFrame> _frame;
    SkinPropertyTab _tabs;
    TargetViewWnd _view;
};
