#pragma once
// The small text window a control shows when the mouse has rested on it: a topmost popup over
// the control's top-level window, laid out near the cursor and kept on the screen.
#include <optional>
#include <string>

#include "app/AppWindow.h"
#include "platform/video/gfx2d.h"
#include "ui/SkinValues.h"

class ToolTipWnd : public AppWindow {
public:
    static constexpr int kWrapWidth = 200;
    static constexpr skin::Colour kDefaultColor = plat::gfx2d::rgb(255, 255, 192);

    ~ToolTipWnd() override;
    // "text", "textColor", "color" of the section ("font" is recognised and has no effect).
    void loadStyle(const std::string& iniFile, const std::string& section);
    // False when shown already or without text. The window is owned by the control's
    // top-level window, so it shows in that picture.
    bool show(plat::ui::Handle control, plat::gfx2d::FontPtr font);
    bool hide();
    // A copy of the text; laid out again and repainted when shown, hidden when none.
    void setText(const char* text);
    const std::optional<std::string>& text() const { return _text; }
    skin::Colour color() const { return _color; }
    skin::Colour textColor() const { return _textColor; }
    bool shown() const { return window() != nullptr; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void layout();
    void paint();

    std::optional<std::string> _text;
    plat::gfx2d::FontPtr _font;
    skin::Colour _color = kDefaultColor;
    skin::Colour _textColor = 0;
};
