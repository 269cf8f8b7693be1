#pragma once
// The progress bar of the fly-now dialog: the full picture left of the value's point, the
// empty one right of it.
#include <memory>
#include <string>

#include "shell/FillBarStyle.h"
#include "ui/SkinControl.h"

class FillBar : public SkinControl {
public:
    ~FillBar() override;
    // Reads the style from the section; false when the window exists or the style does not load.
    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    // With a style set already (shared styles; not owned).
    bool createWindow(plat::ui::Handle parent, int id);
    void setStyle(FillBarStyle* style, bool owned);
    // Clamped to the bounds; the previous value.
    int setValue(int value);
    int value() const { return _value; }
    FillBarStyle* style() const { return _style; }
    // Where the full part ends, in client pixels: equal bounds fill nothing.
    int fillWidth(int clientWidth) const;
    void paint();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void dropStyle();

    FillBarStyle* _style = nullptr;
    bool _ownsStyle = false;
    int _value = 0;
    plat::gfx2d::BitmapPtr _buffer;
    std::unique_ptr<plat::gfx2d::DC> _bufferDC;
};
