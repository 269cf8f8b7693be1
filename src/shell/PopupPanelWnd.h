#pragma once
// A skinned popup opened by a check button placed in its owner's window; it closes when it loses
// the activation, on Escape or Alt, or when asked, and unchecks its opener.
#include <string>

#include "app/AppWindow.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"

class PopupPanelWnd : public AppWindow {
public:
    static constexpr int kOpenerId = 10000;

    PopupPanelWnd() = default;
    ~PopupPanelWnd() override;

    // "BackBmp" (prefixed with the data root), "PopupPoint" and "Button" (the opener's section)
    // of the section; false when the panel exists already or cannot be made.
    bool create(plat::ui::Handle owner, const std::string& iniFile, const std::string& section);
    // False when it was shown already.
    virtual bool show();
    // False when it was hidden already.
    virtual bool hide(bool focusToParent);
    // Enables the opener; false disables it and closes the panel.
    void setAvailable(bool available);
    bool isShown() const;
    bool destroy();

    SkinButton& opener() { return _opener; }
    const SkinBitmap& background() const { return _background; }
    SkinBitmap& background() { return _background; }
    plat::ui::Point popupPoint() const { return _popupPoint; }
    plat::ui::Handle owner() const { return _owner; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    // The panel's own controls' notifications (the opener's check is handled before).
    virtual void onControl(int id, int code, plat::ui::Handle control) { (void)id, (void)code, (void)control; }
    virtual void paint(plat::gfx2d::DC& dc);
    void repaint();

    class Opener : public SkinButton {
    public:
        // The panel decides when the opener can be clicked; its look stays.
        intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    };

    Opener _opener;
    SkinBitmap _background;
    plat::ui::Point _popupPoint;
    plat::ui::Handle _owner = nullptr;
};
