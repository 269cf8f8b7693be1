#pragma once
// The shell's modal preferences dialog: five pages behind a tab strip, a defaults button for
// the page shown, and OK/Close (apply every changed page after a confirmation) or Cancel. It
// owns the front end's three volumes in the settings file and writes them when it goes.
#include <array>
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/PrefPageWnd.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinPropertyTab.h"

class ShellWnd;

class dlgPref : public AppWindow {
public:
    static constexpr int kCancel = 1001, kOk = 1002, kTabs = 1055, kDefault = 1070, kClose = 1071;
    enum Page { Graph = 0, Sound = 1, Device = 2, Keyboard = 3, Gameplay = 4, kPages = 5 };

    explicit dlgPref(ShellWnd& owner);
    ~dlgPref() override;
    // Creates the dialog and runs it until it closes: IDOK or IDCANCEL.
    int doModal();
    // The dialog's window and its controls, without the modal run (the run calls it first).
    bool create();
    ShellWnd& owner() const { return _owner; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    void onTab(int tab, int code);
    void onButton(int id, int code);

    int result() const { return _result; }
    PrefPageWnd* page(int i) const { return _pages[size_t(i)].get(); }
    PrefPageWnd* currentPage() const { return _current; }
    SkinPropertyTab& tabs() { return _tabs; }
    SkinButton& cancelButton() { return _cancelButton; }
    SkinButton& okButton() { return _okButton; }
    const std::string& tabSection() const { return _tabSection; }
    const plat::ui::Rect& pageRect() const { return _pageRect; }

private:
    void accept();
    void cancel();
    void close(int result);
    void paint();

    ShellWnd& _owner;
    SkinBitmap _background;
    SkinButton _cancelButton, _okButton, _defaultButton, _closeButton;
    SkinPropertyTab _tabs;
    std::string _tabSection;
    plat::ui::Rect _pageRect;
    std::string _layoutFile;
    std::array<std::unique_ptr<PrefPageWnd>, kPages> _pages;
    // A page whose record could not be read is never handed back.
    std::array<bool, kPages> _loaded{};
    PrefPageWnd* _current = nullptr;
    float _savedMaster = 0, _savedMusic = 0;
    int _result = 0;
    bool _closed = false;
};
