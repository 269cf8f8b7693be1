#pragma once
// A borderless popup showing one picture, dragged by any point of it; closing it closes its
// owner.
#include <string>

#include "kernel/FileHelpers.h"
#include "ui/SkinControl.h"

class StaticStyle {
public:
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);
    void clear() { bmpBack.release(); }

    plat::ui::Rect rect;  // screen coordinates
    SkinBitmap bmpBack;
};

class SkinStatic : public SkinControl {
public:
    ~SkinStatic() override;
    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    bool createWindow(plat::ui::Handle parent);
    StaticStyle* style() const { return _style; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void dropStyle();
    void paint();

    bool _ownsStyle = false;
    StaticStyle* _style = nullptr;
};

