#pragma once
// Screen 28: a local page of the data folder shown inside the shell window, in a plain
// container that clips the view's border and scroll bars.
#include <string>

#include "shell/HtmlViewWnd.h"
#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"

class ScreenWeb : public ScreenBase {
public:
    static constexpr int kUpdateButton = 2001;
    explicit ScreenWeb(ShellWnd& shell);
    ~ScreenWeb() override;
    bool onButton(int id, int code) override;

    plat::ui::Handle container() const { return _container; }
    HtmlViewWnd& view() { return _view; }

private:
    plat::ui::Handle _container = nullptr;
    HtmlViewWnd _view;
    // Offered nowhere; its handler is the auto-update switch.
    SkinButton _updateButton;
};
