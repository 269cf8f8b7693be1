#pragma once
// The navigation bar's banner: a child of the shell window showing the picture, buttons and
// tabs of the navigation command of the current screen.
#include <array>
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinPropertyTab.h"

class BannerPanelWnd : public AppWindow {
public:
    static constexpr int kCommands = 39, kNone = 39, kButtons = 24, kTabs = 9, kHighlights = 9;

    // The command's layout: visible buttons [first, last], the checked one, its tab and page
    // (-1 when none).
    struct Layout {
        int first = -1, last = -1, checked = -1, tab = -1, page = -1;
    };
    static Layout layoutOf(int command);
    // The command a checked banner button or a tab's page stands for; -1 for nothing.
    static int buttonCommand(int button);
    static int tabCommand(int tab, int page);
    // The highlight picture of a rested button; -1 for none.
    static int highlightOf(int button);

    ~BannerPanelWnd() override;
    bool create(plat::ui::Handle owner, const std::string& iniFile, int message);
    bool destroy();
    void select(int command);
    void hide();
    void update();
    // Asks the owner for the command (message 2025); a refusal shows the current one again.
    void navigate(int command);
    int current() const { return _current; }
    int message() const { return _message; }
    SkinButton& button(int i) { return _buttons[size_t(i)]; }
    SkinPropertyTab& tab(int i) { return _tabs[size_t(i)]; }
    bool hoverPending() const { return _hoverPending; }
    const plat::gfx2d::BitmapPtr& composed() const { return _composed; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void compose(int command, int highlight);
    void repaint();
    bool enabledForUser() const;

    plat::ui::Handle _owner = nullptr;
    int _current = kNone;
    std::array<SkinBitmap, kCommands> _banners;
    std::array<SkinButton, kButtons> _buttons;
    std::array<SkinPropertyTab, kTabs> _tabs;
    std::array<SkinBitmap, kHighlights> _highlights;
    bool _hoverPending = false;
    plat::gfx2d::BitmapPtr _composed;
    std::unique_ptr<plat::gfx2d::DC> _composeDC;
    int _message = 0;
};
