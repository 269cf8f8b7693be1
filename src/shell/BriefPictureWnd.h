#pragma once
// A framed picture popup: opened from a briefing's picture link, and as the reference screen's
// large picture. Its client area is the picture; the menu frame skin draws its title.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "ui/CFrame.h"
#include "ui/SkinBitmap.h"

class BriefPictureWnd : public AppWindow {
public:
    ~BriefPictureWnd() override;
    // A popup of the parent with its right edge at x and its top at y; shown once the picture
    // loads, hidden otherwise. False when it exists already or cannot be made.
    bool create(plat::ui::Handle parent, int x, int y, const std::string& pictureFile);
    bool exists() const { return window() != nullptr; }
    bool pictureLoaded() const { return bool(_picture); }
    const SkinBitmap& picture() const { return _picture; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void paint();

    std::unique_ptr<CFrame> _frame;
    SkinBitmap _picture;
};
