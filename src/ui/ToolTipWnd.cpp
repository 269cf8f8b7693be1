/*
 * Shows a control's tip text in a popup near the cursor. loadStyle or setText supplies the text,
 * show creates the window, and layout measures the text, places the window and calls paint. A
 * window is opened only when there is text, and setText hides it when the text is taken away, so
 * layout can rely on having some.
 */
#include "ui/ToolTipWnd.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// The text's font when the service gives none.
const g2::FontPtr& fallbackFont() {
    static const g2::FontPtr f = g2::Font::create(-11, 400, false, "MS Sans Serif");
    return f;
}
}  // namespace

ToolTipWnd::~ToolTipWnd() { hide(); }

void ToolTipWnd::loadStyle(const std::string& iniFile, const std::string& section) {
    for (const std::string& key : skin::readKeyList(iniFile, section)) {
        const std::string v = skin::readValue(iniFile, section, key);
        if (skin::keyIs(key, "text")) {
            if (v.empty()) _text.reset();
            else _text = v;
        } else if (skin::keyIs(key, "textColor")) {
            // An empty colour value keeps the current colour; parsing it would give black.
            if (!v.empty()) parseColor(_textColor, v);
        } else if (skin::keyIs(key, "color")) {
            if (!v.empty()) parseColor(_color, v);
        }
    }
}

bool ToolTipWnd::show(ui::Handle control, g2::FontPtr font) {
    if (window() || !_text) return false;
    _font = std::move(font);
    ui::Handle owner = control;
    // Climbs by parent first and by owner where there is no parent, until a window has neither.
    // The tip is then owned by that outermost window.
    while (owner && (ui::getParent(owner) || ui::getOwner(owner)))
        owner = ui::getParent(owner) ? ui::getParent(owner) : ui::getOwner(owner);
    ui::CreateParams p;
    p.style = ui::WS_POPUP;
    p.parent = owner;
    p.topmost = true;
    if (!createWindow(p)) return false;
    layout();
    return true;
}

bool ToolTipWnd::hide() { return destroyWindow(); }

void ToolTipWnd::setText(const char* text) {
    if (text) _text = std::string(text);
    else _text.reset();
    if (!window()) return;
    if (!_text) {
        hide();
        return;
    }
    layout();
}

void ToolTipWnd::layout() {
    if (!window()) return;
    // The one-pixel context serves only to measure the text; nothing is drawn into it.
    auto dc = g2::createMemoryDC(1, 1);
    dc->selectFont(_font ? _font : fallbackFont());
    ui::Rect r{0, 0, kWrapWidth, 0};
    const int textHeight = dc->drawText(*_text, r, g2::DT_CALCRECT | g2::DT_WORDBREAK);
    // Ten pixels of width and four of height are the margins that paint leaves: 5 on the left and
    // right, 2 at the top and bottom. Change both places together.
    const int width = r.width() + 10, height = textHeight + 4;
    ui::Point cursor;
    ui::getCursorPos(cursor);
    const ui::Point screen = ui::screenSize();
    int x = cursor.x;
    if (x + width > screen.x) x = screen.x - width;
    const int c = ui::cursorHeight();
    // The tip sits half a cursor height below the cursor, or wholly above it when it would run off
    // the bottom. With a screen height of 1080, cursor at 1060, cursor height 32 and tip height
    // 20, 1060 + 16 + 20 is 1096, so y becomes 1040.
    const int y = cursor.y + c / 2 + height > screen.y ? cursor.y - height : cursor.y + c / 2;
    ui::setPos(window(), nullptr, x, y, width, height, ui::SWP_SHOWWINDOW | ui::SWP_NOACTIVATE);
    paint();
}

void ToolTipWnd::paint() {
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(window());
    const g2::Brush brush{_color};
    const g2::Pen pen{0, 1, false};
    dc->selectBrush(&brush);
    dc->selectPen(&pen);
    dc->rectangle(c);
    dc->selectFont(_font ? _font : fallbackFont());
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(_textColor);
    ui::Rect t{c.left + 5, c.top + 2, c.right - 5, c.bottom - 2};
    if (_text) dc->drawText(*_text, t, g2::DT_WORDBREAK);
}

intptr_t ToolTipWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case int(ui::WM_PAINT): paint(); return 0;
        // paint fills the whole client area itself, so nothing is erased beforehand.
        case int(ui::WM_ERASEBKGND): return 0;
        case int(ui::WM_NCHITTEST): return -1;  // the mouse passes through to what lies below
        default: return defaultProc(message, wParam, lParam);
    }
}
