#pragma once
// The fly-now dialog shown while a mission loads for flight: a borderless picture with the next
// tip of the day drawn into it, a progress bar and, outside a session, a cancel button.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/FillBar.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"

class ShellWnd;

// Picks tip number index (taken modulo the count; a negative index counts as 0) from the bytes
// of a tips file: the first line's first 9 characters give the count, then one tip per line,
// each cut at 3998 characters. False when the count is not positive or the file ends first.
struct TipPick {
    bool found = false;
    int index = 0, count = 0;
    std::string text;
};
TipPick pickTip(const char* data, size_t size, int index);

class FlyNowDialog : public AppWindow {
public:
    static constexpr int kCancelId = 100, kProgressId = 101;
    static constexpr size_t kMaxTipsFile = 1 << 20;

    ~FlyNowDialog() override { close(); }
    bool create(ShellWnd& owner, bool restart);
    // Re-enables the shell window and the resources dialog and destroys the dialog; false when
    // it does not exist.
    bool close();
    bool exists() const { return window() != nullptr; }
    int setProgress(int percent) { return _progress.setValue(percent); }
    // The next tip of "%s\Txt\tips.trx"; [MENU] "TipN" moves on to the one after.
    bool readNextTip(std::string& out);

    FillBar& progress() { return _progress; }
    SkinButton& cancelButton() { return _cancel; }
    bool hasCancelButton() const { return _cancel.window() != nullptr; }
    const plat::gfx2d::BitmapPtr& picture() const { return _picture; }
    const std::string& tip() const { return _tip; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void initialise();
    void paint();

    ShellWnd* _owner = nullptr;
    bool _restart = false;
    SkinBitmap _background;
    // The dialog's own copy of the picture, with the tip drawn in.
    plat::gfx2d::BitmapPtr _picture;
    std::string _tip;
    FillBar _progress;
    SkinButton _cancel;
};
