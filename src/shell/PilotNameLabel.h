#pragma once
// The pilot's rank and name written over a small picture inside the pilot panel's opener.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "ui/SkinBitmap.h"

class PilotNameLabel : public AppWindow {
public:
    ~PilotNameLabel() override { destroy(); }
    // "PilotNameBmp" and "PilotNamePoint" of the section.
    bool create(plat::ui::Handle parent, const char* layoutFile, const char* section);
    bool destroy();
    void setText(const char* text);
    const std::string& text() const { return _text; }
    const plat::gfx2d::BitmapPtr& composed() const { return _composed; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void paint();

    SkinBitmap _picture;
    std::string _text;
    plat::gfx2d::BitmapPtr _composed;
};
