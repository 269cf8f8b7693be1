/*
 * Composes the chat window in an off-screen bitmap and copies that to the window. create loads the
 * pictures and layout rectangles and makes the window and its two buttons; repaint then builds the
 * frame, the input line and the message lines from what the shell services hold, and present only
 * copies. The caret blinks inside repaint, so it needs repeated calls. toggleMinimised swaps
 * between this view and a small picture, and onMessage brings size changes, button clicks and
 * double clicks to these methods.
 */
#include "shell/ChatWnd.h"

#include <algorithm>

#include "platform/time.h"
#include "shell/ShellFontCache.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

// Along each axis the middle gets what the two fixed margins leave. A picture 200 wide with the
// inside from 20 to 180 in a client 300 wide gives 300 - 20 - 20 = 260, so the right corners start
// at 280.
ChatWnd::NineSlice ChatWnd::nineSlice(int w, int h, const ui::Rect& in, int cw, int ch) {
    NineSlice n;
    // An inside rectangle wider than the client leaves the middle out rather than turning it.
    n.middleWidth = std::max(0, cw - in.left - (w - in.right));
    n.middleHeight = std::max(0, ch - in.top - (h - in.bottom));
    n.topLeft = {0, 0};
    n.topRight = {in.left + n.middleWidth, 0};
    n.bottomLeft = {0, in.top + n.middleHeight};
    n.bottomRight = {in.left + n.middleWidth, in.top + n.middleHeight};
    return n;
}

// The right and bottom values lie outside the rectangle, so the tests for less than 5 on the left
// and at most 5 on the right both make a border of five pixels: 0 to 4 and 95 to 99 in a width of
// 100. The top corners reach 21 pixels down the sides, the bottom ones five up. The rest answers
// as caption, which lets the body drag the window.
intptr_t ChatWnd::hitTest(const ui::Rect& r, ui::Point p) {
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return kNowhere;
    const int fromTop = p.y - r.top, fromBottom = r.bottom - p.y;
    if (p.x - r.left < 5) return fromTop < 21 ? kTopLeft : fromBottom > 5 ? kLeft : kBottomLeft;
    if (r.right - p.x <= 5) return fromTop < 21 ? kTopRight : fromBottom > 5 ? kRight : kBottomRight;
    if (fromTop < 5) return kTop;
    return fromBottom > 5 ? kCaption : kBottom;
}

bool ChatWnd::create(ShellWnd& owner) {
    if (window() || !owner.window()) return false;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    _layoutPath = root + "/DAT/menu.ini";
    auto load = [&](SkinBitmap& b, const char* key) {
        const std::string v = skin::readValue(_layoutPath, "Chat", key, 260);
        if (!v.empty()) b.load(cache, root + v);
    };
    load(_background, "BmpBack");
    load(_title, "BmpTitle");
    load(_minPicture, "BmpMin");
    readIniRect(_editRect, _layoutPath, "Chat", "RectEdit");
    readIniRect(_textRect, _layoutPath, "Chat", "RectText");
    readIniRect(_insideRect, _layoutPath, "Chat", "RectInside");
    ui::CreateParams p;
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.parent = owner.window();
    p.classStyle = ui::CS_HREDRAW | ui::CS_VREDRAW | ui::CS_DBLCLKS;
    p.rect = ui::Rect{0, 0, _background.width(), _background.height()};
    // A popup's rectangle is on the screen; the game's screen starts at the main window's
    // client area, which a desktop need not place at the screen's origin.
    ui::Handle main = s.mainWindow() ? s.mainWindow() : owner.window();
    const ui::Point origin = ui::clientToScreen(main, ui::Point{0, 0});
    p.rect = ui::Rect{origin.x, origin.y, origin.x + _background.width(), origin.y + _background.height()};
    if (!createWindow(p)) return false;
    _owner = &owner;
    remakeComposed();
    const int bw = _background.width(), mw = _minPicture.width();
    _minimiseStyle.load(cache, root, _layoutPath, "MinimizeButton");
    // The right value from the layout serves as the button's width here: 20 in a picture 300 wide
    // puts the button at 280 to 300.
    const int minW = _minimiseStyle.rect.right;
    _minimiseStyle.rect = ui::Rect{bw - minW, _minimiseStyle.rect.top, bw, _minimiseStyle.rect.bottom};
    _minimiseButton.createWithStyle(window(), kMinimiseId, &_minimiseStyle);
    _maximiseStyle.load(cache, root, _layoutPath, "MaximizeButton");
    const int maxW = _maximiseStyle.rect.right;
    _maximiseStyle.rect = ui::Rect{mw - maxW, _maximiseStyle.rect.top, mw, _maximiseStyle.rect.bottom};
    _maximiseButton.createWithStyle(window(), kMaximiseId, &_maximiseStyle);
    _minimised = false;
    if (_maximiseButton.window()) ui::show(_maximiseButton.window(), ui::SW_HIDE);
    _lastFlip = plat::time::tickMs();
    repaint();
    return true;
}

bool ChatWnd::destroy() {
    if (!window()) return false;
    _minimiseButton.destroy();
    _maximiseButton.destroy();
    _background.release();
    _title.release();
    _minPicture.release();
    _composedDC.reset();
    _composed.reset();
    destroyWindow();
    return true;
}

// Keeps the bitmap while the client size is unchanged. A new size gives a new bitmap without the
// old content, so repaint has to follow.
void ChatWnd::remakeComposed() {
    const ui::Rect c = ui::getClientRect(window());
    if (_composed && _composed->width() == c.width() && _composed->height() == c.height()) return;
    _composed = std::make_shared<g2::Bitmap>(std::max(0, c.width()), std::max(0, c.height()), 24);
    _composedDC = g2::DC::forBitmap(_composed);
}

bool ChatWnd::repaint() {
    if (!window() || _minimised) return false;
    ShellServices& s = shellServices();
    remakeComposed();
    g2::DC& dc = *_composedDC;
    const int cw = _composed->width(), ch = _composed->height();
    dc.selectClipRect(nullptr);
    dc.fillRect({0, 0, cw, ch}, g2::Brush{0});
    const ui::Rect& in = _insideRect;
    const int W = _background.width(), H = _background.height();
    const NineSlice n = nineSlice(W, H, in, cw, ch);
    if (_background) {
        const g2::Bitmap& b = *_background.bitmap();
        const ui::Rect src = _background.getRect();
        const int sx = src.left, sy = src.top;
        const int L = in.left, T = in.top, R = in.right, B = in.bottom;
        const int mw = n.middleWidth, mh = n.middleHeight;
        dc.drawBitmap(0, 0, L, T, b, sx, sy);
        dc.drawBitmap(n.topRight.x, 0, W - R, T, b, sx + R, sy);
        dc.drawBitmap(0, n.bottomLeft.y, L, H - B, b, sx, sy + B);
        dc.drawBitmap(n.bottomRight.x, n.bottomRight.y, W - R, H - B, b, sx + R, sy + B);
        dc.stretchBitmap(L, 0, mw, T, b, sx + L, sy, R - L, T);
        dc.stretchBitmap(L, n.bottomLeft.y, mw, H - B, b, sx + L, sy + B, R - L, H - B);
        dc.stretchBitmap(0, T, L, mh, b, sx, sy + T, L, B - T);
        dc.stretchBitmap(n.topRight.x, T, W - R, mh, b, sx + R, sy + T, W - R, B - T);
        dc.stretchBitmap(L, T, mw, mh, b, sx + L, sy + T, R - L, B - T);
    }
    if (_title) drawSlice(dc, _title, (cw - _title.width()) / 2, 0, _title.width(), _title.height());
    // The layout rectangles are meant for the picture's own height. With an inside 100 high and a
    // middle of 160, dy is 60: the input line moves down with the bottom edge, and the message
    // area keeps its top and grows.
    const int dy = n.middleHeight - (in.bottom - in.top);
    g2::FontPtr font = ShellFontCache::get(9);
    dc.selectFont(font);
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextColour(g2::rgb(46, 51, 45));
    // At least 1, so each message line takes up room and the loop below ends when the area is
    // full.
    const int lineHeight = std::max(1, dc.textExtent("Ag").cy);
    // The input line and its caret.
    if (s.chatInputHasFocus()) {
        const uint32_t now = plat::time::tickMs();
        // The unsigned difference stays right when the tick counter wraps. Without focus the caret
        // keeps its last state.
        if (now - _lastFlip > 500) _caretOn = !_caretOn, _lastFlip = now;
    }
    const std::string caret = "_";
    const int caretW = dc.textExtent(caret).cx;
    std::string line = "> " + s.chatInputText();
    if (_caretOn) line += caret;
    // A hidden caret still has its width reserved, so a long line does not jump sideways at each
    // blink.
    const int gap = _caretOn ? 0 : caretW;
    ui::Rect edit{_editRect.left, _editRect.top + dy, _editRect.right, _editRect.bottom + dy};
    const int width = dc.textExtent(line).cx + gap;
    const uint32_t flags = g2::DT_SINGLELINE | g2::DT_BOTTOM | g2::DT_NOPREFIX;
    // A line too long for the field keeps its prompt mark at the left and shows its end, where
    // typing goes on: 260 pixels in a field of 200 start 60 to the left, and the clip cuts those
    // off.
    if (width > edit.width()) {
        ui::Rect mark = edit;
        dc.drawText(">", mark, flags | g2::DT_LEFT);
        const int markW = dc.textExtent(">").cx;
        ui::Rect rest{edit.left + markW, edit.top, edit.right - gap, edit.bottom};
        dc.selectClipRect(nullptr);
        dc.intersectClipRect(rest);
        ui::Rect r{edit.right - gap - width, edit.top, edit.right - gap, edit.bottom};
        dc.drawText(line, r, flags | g2::DT_RIGHT | g2::DT_NOCLIP);
        dc.selectClipRect(nullptr);
    } else {
        ui::Rect r = edit;
        dc.drawText(line, r, flags | g2::DT_LEFT);
    }
    // The message lines, newest at the bottom.
    _linesDrawn = 0;
    int bottom = _textRect.bottom + dy;
    // A line is drawn only if it fits whole: 50 pixels of room at a line height of 16 take three
    // lines.
    for (int i = s.messageLineCount() - 1; i >= 0; --i) {
        if (bottom - _textRect.top < lineHeight) break;
        ui::Rect r{_textRect.left, bottom - lineHeight, std::max(_textRect.right, _textRect.left), bottom};
        dc.drawText(s.messageLine(i), r, g2::DT_SINGLELINE | g2::DT_BOTTOM | g2::DT_NOPREFIX | g2::DT_NOCLIP);
        ++_linesDrawn;
        bottom -= lineHeight;
    }
    present();
    return true;
}

// Copies what the last repaint composed and leaves the caret alone, so paint messages can come at
// any rate. The small picture needs no composing and is drawn directly.
void ChatWnd::present() {
    if (!window()) return;
    if (auto dc = g2::getWindowDC(window())) {
        if (_minimised) {
            if (_minPicture) drawSlice(*dc, _minPicture, 0, 0, _minPicture.width(), _minPicture.height());
        } else if (_composed) {
            dc->drawBitmap(0, 0, _composed->width(), _composed->height(), *_composed, 0, 0);
        }
    }
    ui::gdiChanged();
}

int ChatWnd::toggleMinimised() {
    if (!window()) return 0;
    // The state changes first, so that a size message caused by setPos below already meets the new
    // one; onSize ignores sizes while minimised.
    _minimised = !_minimised;
    if (!_minimised) {
        if (_maximiseButton.window()) ui::show(_maximiseButton.window(), ui::SW_HIDE);
        if (_minimiseButton.window()) ui::show(_minimiseButton.window(), ui::SW_SHOW);
        // The place comes back from _savedRect, the size from the picture, so a height dragged
        // before minimising is not kept.
        ui::setPos(window(), nullptr, _savedRect.left, _savedRect.top, _background.width(), _background.height(),
                   ui::SWP_NOZORDER);
        remakeComposed();
        repaint();
    } else {
        ShellServices& s = shellServices();
        if (s.chatInputActive()) s.endChatInput();
        if (_maximiseButton.window()) ui::show(_maximiseButton.window(), ui::SW_SHOW);
        if (_minimiseButton.window()) ui::show(_minimiseButton.window(), ui::SW_HIDE);
        _savedRect = ui::getWindowRect(window());
        ui::Rect main{0, 0, 800, 600};
        if (ui::Handle m = s.mainWindow()) main = ui::getWindowRect(m);
        // The small picture goes to the lower left corner of the main window, or of an 800 by 600
        // area if there is none: a picture 30 high then starts at 570.
        ui::setPos(window(), nullptr, main.left, main.bottom - _minPicture.height(), _minPicture.width(),
                   _minPicture.height(), ui::SWP_NOZORDER);
        present();
    }
    return 1;
}

bool ChatWnd::restore() {
    if (!_minimised) return false;
    toggleMinimised();
    return true;
}

void ChatWnd::resizeTo(int height) {
    if (!window() || _minimised) return;
    // A picture 300 high allows 240 to 600. std::clamp needs its lower bound not above the upper
    // one, which holds for pictures up to 750 high.
    const int h = std::clamp(height, int(_background.height() * 0.8), 600);
    const ui::Rect r = ui::getWindowRect(window());
    ui::setPos(window(), nullptr, r.left, r.top, _background.width(), h, ui::SWP_NOZORDER);
}

void ChatWnd::onSize(int width) {
    if (_minimised) return;
    for (SkinButton* b : {&_minimiseButton, &_maximiseButton})
        if (b->window()) {
            const ui::Rect r = ui::getWindowRect(b->window());
            ui::setPos(b->window(), nullptr, width - r.width(), 0, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        }
    remakeComposed();
    repaint();
}

intptr_t ChatWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): present(); return 0;
    case int(ui::WM_ERASEBKGND): return 0;
    case int(ui::WM_NCHITTEST): {
        // The casts keep the sign, since screen coordinates are negative left of or above the
        // primary screen: 0xFFF6 is -10.
        const ui::Point p{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
        if (_minimised) return kCaption;
        return hitTest(ui::getWindowRect(window()), p);
    }
    case int(ui::WM_LBUTTONDBLCLK):
    // The body answers as caption in the hit test, so its double clicks arrive as the non-client
    // message.
    case int(ui::WM_NCLBUTTONDBLCLK): toggleMinimised(); return 0;
    case int(ui::WM_GETMINMAXINFO): {
        // Only the height changes.
        auto* mm = reinterpret_cast<ui::MinMaxInfo*>(lParam);
        if (mm) {
            mm->minTrackSize = ui::Point{_background.width(), int(_background.height() * 0.8)};
            mm->maxTrackSize = ui::Point{_background.width(), 600};
        }
        return 0;
    }
    case int(ui::WM_SIZE): onSize(int(lParam & 0xFFFF)); return 0;
    case int(ui::WM_EXITSIZEMOVE): {
        ShellServices& s = shellServices();
        if (s.chatInputActive() && !s.chatInputHasFocus()) s.focusChatInput();
        return 0;
    }
    case int(ui::WM_CLOSE):
        // A close request goes to the main window; the chat window itself is not destroyed here.
        shellServices().closeMainWindow();
        return 0;
    case int(ui::WM_SETFOCUS): return 0;
    case int(skin::kButtonNotify): {
        const int id = ui::getId(ui::Handle(lParam));
        if ((id == kMinimiseId || id == kMaximiseId) && (uintptr_t(wParam) & 0xFFFF) == skin::kClicked) toggleMinimised();
        return 0;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
