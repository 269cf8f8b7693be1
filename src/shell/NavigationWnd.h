#pragma once
// The shell's navigation bar: the drop-down menu of start buttons, the banner of the current
// command and the main button. Every choice becomes a navigation command or a shell action
// sent to the shell window (message 2025).
#include <array>
#include <string>

#include "shell/BannerPanelWnd.h"
#include "shell/PopupPanelWnd.h"

class ShellWnd;

class NavigationWnd : public PopupPanelWnd {
public:
    static constexpr int kStartButtons = 19, kMainButtonId = 4;

    // The first create reads the navigation state file; the destructor writes it back.
    NavigationWnd();
    ~NavigationWnd() override;

    // "%s/DAT/navigate.ini" of the data root; false when the popup cannot be made.
    bool create(ShellWnd& owner, int message);
    bool destroyAll();
    void select(int command) { _banner.select(command); }
    void hideBanner() { _banner.hide(); }
    int getCurrentCommand() const { return _banner.current(); }
    void update() { _banner.update(); }
    bool show() override;
    bool hide(bool focusToParent) override;
    void navigateStart(int startButton);
    void navigate(int command) { _banner.navigate(command); }
    // The main button: enabled, or disabled with its check cleared.
    void enableMainButton(bool enable);

    BannerPanelWnd& banner() { return _banner; }
    SkinButton& startButton(int i) { return _startButtons[size_t(i)]; }
    SkinButton& mainButton() { return _mainButton; }

protected:
    void onControl(int id, int code, plat::ui::Handle control) override;

private:
    void showSubEntries(int top);
    void shellAction(int action);

    ShellWnd* _shell = nullptr;
    std::array<SkinButton, kStartButtons> _startButtons;
    BannerPanelWnd _banner;
    int _message = 0;
    SkinButton _mainButton;
    bool _stateRead = false;
};
