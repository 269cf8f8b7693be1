#pragma once
// The briefing beside the map: a 450 x 350 popup at a rectangle's corner showing the mission's
// briefing text. Destroying its window closes it.
#include <string>

#include "app/AppWindow.h"
#include "shell/BriefingTextView.h"

class BriefingPopupWnd : public AppWindow {
public:
    static constexpr int kWidth = 450, kHeight = 350;
    ~BriefingPopupWnd() override;
    // False when it is open already or cannot be made; the layout file is not read yet.
    bool create(plat::ui::Handle shell, int flags, const std::string& iniFile, const std::string& briefingFile,
                const plat::ui::Rect& rect);
    void close();
    const BriefingTextView& view() const { return _view; }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    BriefingTextView _view;
};
