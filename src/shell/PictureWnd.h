#pragma once
// A child window that shows one bitmap, unscaled, from its top-left corner: mission, campaign
// and menu pictures. It owns its bitmap; replacing or destroying deletes the previous one.
#include <string>

#include "app/AppWindow.h"
#include "platform/video/gfx2d.h"

class PictureWnd : public AppWindow {
public:
    PictureWnd() = default;
    ~PictureWnd() override;

    // False when the window exists already or cannot be made; the rectangle is in the
    // parent's client coordinates.
    bool create(plat::ui::Handle parent, int left, int top, int right, int bottom, int id);
    virtual bool destroy();
    // Loads the file (the previous picture goes first); false when there is no window or the
    // file did not load. Loaded before the window exists, it shows once the window paints.
    bool setPicture(const std::string& fileName);
    // Keeps a copy of the caller's bitmap; false without a window or bitmap.
    bool setBitmap(const plat::gfx2d::Bitmap* bitmap);
    const plat::gfx2d::BitmapPtr& picture() const { return _picture; }
    void repaint();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    virtual void paint();
    plat::gfx2d::BitmapPtr _picture;
};
