#pragma once
// The base of every page of the preferences dialog and of every tab page inside one: a child
// window with a background slice that owns a working copy of one preferences record. The
// dialog loads every page once, creates and destroys the shown one as tabs change, and asks the
// pages it showed for their records when it is confirmed.
#include <cstdint>
#include <map>
#include <string>

#include "app/AppWindow.h"
#include "platform/video/ui.h"
#include "ui/PrefControl.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinSlider.h"

class PrefPageWnd : public AppWindow, public SliderSink {
public:
    PrefPageWnd(std::string section, int windowId) : _section(std::move(section)), _windowId(windowId) {}
    ~PrefPageWnd() override;

    // Once, before the page is ever created: the owner and the dialog's layout file. Pages read
    // their styles and records here; false when the record cannot be had.
    virtual bool load(AppWindow* owner, const std::string& iniFile);
    // The page's window inside the owner's; false when it exists already.
    virtual bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile);
    // The controls into the working record (nothing while pristine).
    virtual void commit() = 0;
    // The defaults into the working record and the controls.
    virtual void restoreDefaults() = 0;
    // A tab page's change by hand switches the owner's level to custom.
    virtual void markCustom() {}
    // False when there is no window.
    virtual bool destroy();
    virtual void setPristine(bool pristine) { _pristine = pristine; }
    virtual bool isPristine() const { return _pristine; }
    // The controls from the working record.
    virtual void refresh() = 0;
    // Top-level pages: whether the record differs from the one loaded (never while pristine),
    // the snapshot it is compared with, and handing the record to its store once confirmed.
    virtual bool isChanged() const { return false; }
    virtual void takeSnapshot() {}
    virtual void handBack() {}

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    intptr_t onSliderNotify(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        return onMessage(int(message), intptr_t(wParam), lParam);
    }

    const std::string& section() const { return _section; }
    int windowId() const { return _windowId; }
    AppWindow* owner() const { return _owner; }
    const SkinBitmap& background() const { return _background; }
    plat::ui::Handle pageWindow() const { return window(); }
    // The control bound to an item id of a page whose controls have no windows; null when none.
    PrefControl* item(int id) const;

protected:
    void bind(int id, PrefControl* control) { _items[id] = control; }
    // The background slice at the page's corner.
    virtual void paint();

    std::string _section;
    SkinBitmap _background;
    int _windowId;
    AppWindow* _owner = nullptr;
    bool _pristine = true;

private:
    std::map<int, PrefControl*> _items;
};

// Pages' shared helpers: the page's style loaders read bitmaps below the data folder.
namespace prefpage {
// The owner's window, null without an owner.
plat::ui::Handle windowOf(const AppWindow* w);
// Redraw on again, the page and its children repainted, the keyboard focus to the window.
void repaintAndFocus(plat::ui::Handle page, plat::ui::Handle focus);
}  // namespace prefpage
