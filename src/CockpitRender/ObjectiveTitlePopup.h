#pragma once
// The objectives popup: the mission's objectives text in a small framed window at the top
// right of the in-flight window, shown over the frozen picture. Its close button tells the
// in-flight window (message 2026), which takes it away as its key command does.
#include <string>

#include "platform/video/ui.h"
#include "shell/BriefingTextView.h"
#include "ui/SkinExports.h"
#include "ui/SkinFrameUser.h"

class ObjectiveTitlePopup {
public:
    static constexpr int kTextViewId = 655;
    ~ObjectiveTitlePopup();
    // A child window of the parent at the rectangle with the file in its text view; false
    // (nothing left open) when the window or the view cannot be made or the file not read.
    bool create(plat::ui::Handle parent, const std::string& file, const plat::ui::Rect& rect);
    void destroy();
    bool exists() const { return _window != nullptr; }
    plat::ui::Handle hwnd() const { return _window; }
    const SkinFrameUser& painter() const { return _painter; }
    const BriefingTextView& textView() const { return _view; }
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    CFrame _frame;
    SkinFrameUser _painter;
    BriefingTextView _view;
    plat::ui::Handle _window = nullptr;
    plat::ui::Handle _parent = nullptr;
};
