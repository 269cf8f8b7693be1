/*
 * Shows a skinned text field whose text is really held by a plain edit control placed out of view.
 * Typing, selection, line breaking and scrolling stay with that hidden control; paint asks it for
 * text, selection, first line and caret by messages, composes the picture off screen and copies it
 * to the window. Its notifications arrive as WM_COMMAND, those of the scroll bar and further edit
 * events as skin messages, and they lead to repaints, scrolling or a notification to the owner.
 * Creation registers a user of the message hook, which destruction must give back.
 */
#include "ui/SkinEdit.h"

#include <algorithm>
#include <memory>

#include "platform/video/cursor.h"
#include "ui/EditMessageHook.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
const g2::FontPtr& defaultEditFont() {
    static const g2::FontPtr f = g2::Font::create(-12, 400, false, "Arial");
    return f;
}
// x in the low and y in the high 16 bits, each cut to 16 bits: (6, 4) gives 0x40006.
intptr_t packPoint(int x, int y) { return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
}  // namespace

// Destroyed here so that WM_DESTROY still reaches this class's onMessage, which releases the hook
// and the style.
SkinEdit::~SkinEdit() { destroy(); }

bool SkinEdit::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                      const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    const std::string tip = skin::readValue(iniFile, section, "tip", 260);
    if (!tip.empty()) _toolTip.loadStyle(iniFile, tip);
    // An owned style object is loaded again in place; a borrowed one is left untouched and
    // replaced by a new one.
    if (!_style || !_ownsStyle) _style = new EditStyle;
    _style->load(cache, prefix, iniFile, section);
    _ownsStyle = true;
    return createEditWindow(parent, id);
}

// The style is borrowed: the caller keeps it and must let it outlive the window. A style owned
// from before is released first.
bool SkinEdit::createWithStyle(ui::Handle parent, int id, EditStyle* style) {
    if (window() || !style) return false;
    if (_ownsStyle) {
        _style->clear();
        delete _style;
    }
    _style = style;
    _ownsStyle = false;
    return createEditWindow(parent, id);
}

bool SkinEdit::createEditWindow(ui::Handle parent, int id) {
    if (!_notifyWnd) _notifyWnd = parent;
    _caretOn = false;
    if (!createControlWindow(parent, id, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN, _style->rect)) return false;
    // The hidden control gets exactly the size of rectEdit, so its line breaks and character
    // positions hold for paint once rectEdit's corner is added. With top 10 and bottom 30 it lies
    // from -20 to 0.
    const ui::Rect& re = _style->rectEdit;
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::ES_WANTRETURN | ui::ES_AUTOVSCROLL |
              (_style->multiline ? ui::ES_MULTILINE : 0) | (_style->readOnly ? ui::ES_READONLY : 0);
    // Its bottom edge on the control's top edge: never seen.
    p.rect = ui::Rect{re.left, re.top - re.bottom, re.left + re.width(), re.top - re.bottom + re.height()};
    p.parent = window();
    p.id = kEditId;
    _edit = ui::createEdit(p);
    if (!_font) _font = defaultEditFont();
    // The message carries the address of the FontPtr member, not a font handle.
    ui::send(_edit, ui::WM_SETFONT, uintptr_t(&_font), 0);
    // The two properties link the windows both ways: the edit names its control, and the control
    // names its edit.
    ui::setProp(_edit, EditMessageHook::kParentProperty, window());
    ui::setProp(window(), EditMessageHook::kChildProperty, _edit);
    _lineHeight = _font ? _font->height() : 16;
    EditMessageHook::addUser();
    // Remembers that a hook user was added, so onDestroy gives back exactly one.
    _hooked = true;
    if (_style->scrollBar) {
        _scrollBar.setNotifyWnd(window());
        if (_scrollBar.createWithStyle(window(), kScrollBarId, _style->scrollBar.get())) {
            const ui::Rect c = ui::getClientRect(window());
            ui::Point at = _style->scrollBar->point;
            // A point of (-1, -1) stands for the client's top right corner and a length of -1 for
            // its height: a client of 200 x 80 gives (200, 0) and 80.
            if (at.x == -1 && at.y == -1) at = ui::Point{c.right, 0};
            const int length = _style->scrollBar->length == -1 ? c.bottom : _style->scrollBar->length;
            // Hidden at first; updateScrollBar or a new text shows it once there are more lines
            // than fit.
            ui::show(_scrollBar.window(), ui::SW_HIDE);
            _scrollBar.place(at.x, at.y, length);
        }
    }
    paint();
    return window() != nullptr;
}

void SkinEdit::limitText(int n) {
    if (_edit) ui::send(_edit, ui::EM_LIMITTEXT, uintptr_t(std::max(0, n)), 0);
}

void SkinEdit::setSel(int start, int end) {
    if (_edit) ui::send(_edit, ui::EM_SETSEL, uintptr_t(intptr_t(start)), intptr_t(end));
}

// The base stores the font first, because the message passes the address of that stored member.
void SkinEdit::setFont(g2::FontPtr font, bool redraw) {
    SkinControl::setFont(std::move(font), redraw);
    if (_edit) ui::send(_edit, ui::WM_SETFONT, uintptr_t(&_font), 0);
}

std::string SkinEdit::text() const { return _edit ? ui::getEditText(_edit) : std::string(); }

void SkinEdit::repaintNow() {
    if (window()) paint();
}

void SkinEdit::updateScrollBar() {
    if (_scrollBar.window() && _lineHeight > 0) {
        const int lines = int(ui::send(_edit, ui::EM_GETLINECOUNT, 0, 0));
        // The division counts whole lines only: a height of 70 with lines of 16 fits 4, so the bar
        // appears from the fifth line on.
        if (_style->rectEdit.height() / _lineHeight < lines) {
            ui::show(_scrollBar.window(), ui::SW_SHOW);
            _scrollBar.setRange(0, lines);
        } else {
            ui::show(_scrollBar.window(), ui::SW_HIDE);
        }
    }
    repaintNow();
}

int SkinEdit::onScroll(int line) {
    if (!_edit) return 0;
    ui::setFocus(_edit);
    if (_lineHeight > 0) _scrollBar.setPage(_style->rectEdit.height() / _lineHeight);
    const int first = int(ui::send(_edit, ui::EM_GETFIRSTVISIBLELINE, 0, 0));
    if (line != first) ui::send(_edit, ui::EM_LINESCROLL, 0, line - first);
    return int(ui::send(_edit, ui::EM_GETFIRSTVISIBLELINE, 0, 0));
}

// Runs on WM_DESTROY. The edit is a child window and goes with its parent, so its handle is only
// forgotten. With _style null, onMessage passes later messages to the default handling.
void SkinEdit::onDestroy() {
    _toolTip.hide();
    if (window()) ui::killTimer(window(), _caretTimer);
    if (_hooked) EditMessageHook::dropUser();
    _hooked = false;
    _edit = nullptr;
    if (_ownsStyle && _style) {
        _style->clear();
        delete _style;
    }
    _style = nullptr;
    _ownsStyle = false;
}

void SkinEdit::paint() {
    if (!window() || !_style) return;
    g2::DC* out = windowDC();
    if (!out) return;
    const ui::Rect c = ui::getClientRect(window());
    // At least 1 x 1, so an empty client area still gets a valid bitmap.
    const int W = std::max(1, c.width()), H = std::max(1, c.height());
    // Drawn off screen and copied once: typing and blinking never flicker.
    if (!_mem || _mem->bitmap()->width() != W || _mem->bitmap()->height() != H) _mem = g2::createMemoryDC(W, H);
    g2::DC& dc = *_mem;
    drawSlice(dc, _style->bmpBack, 0, 0, _style->bmpBack.width(), _style->bmpBack.height());
    dc.selectFont(_font);
    dc.setBkMode(g2::TRANSPARENT);
    const ui::Rect& re = _style->rectEdit;
    // The text into buffers kept from paint to paint.
    const intptr_t length = _edit ? ui::send(_edit, ui::WM_GETTEXTLENGTH, 0, 0) : 0;
    // One byte more for the closing zero, which WM_GETTEXT writes but does not count: "abc" needs
    // 4 bytes and returns 3. The second resize cuts it off again.
    _text.resize(size_t(std::max<intptr_t>(length, 0)) + 1);
    const intptr_t got = length > 0 ? ui::send(_edit, ui::WM_GETTEXT, _text.size(), intptr_t(_text.data())) : 0;
    _text.resize(size_t(std::clamp<intptr_t>(got, 0, length)));
    const std::string& text = _text;
    if (!text.empty()) {
        const int first = int(ui::send(_edit, ui::EM_GETFIRSTVISIBLELINE, 0, 0));
        uint32_t a = 0, b = 0;
        // The edit writes the selection's start and its exclusive end through the two pointers;
        // when they are equal the loop below does not run.
        ui::send(_edit, ui::EM_GETSEL, uintptr_t(&a), intptr_t(&b));
        const SkinBitmap& hi = _style->bmpEditHighlightBack;
        // The highlight is laid down one character at a time before the text, so the text is drawn
        // over it.
        for (uint32_t i = a; i < b && i < text.size(); ++i) {
            const intptr_t pos = ui::send(_edit, ui::EM_POSFROMCHAR, i, 0);
            if (pos < 0) continue;
            const int x = int16_t(pos & 0xFFFF), y = int16_t((pos >> 16) & 0xFFFF);
            // Stops at the first row that does not fit whole; later characters lie no higher. With
            // a height of 40 and lines of 16, rows at 0 and 16 pass and the one at 32 ends the
            // loop.
            if (re.height() < _lineHeight + y) break;
            const int w = dc.getCharWidth(text[i]);
            if (hi) {
                const ui::Rect s = hi.getRect();
                // The source is offset by the character's own position, so the highlight picture
                // runs on unbroken across the selection instead of starting again at each
                // character.
                dc.blit(re.left + x, re.top + y, w + 1, _lineHeight + 1, *hi.bitmap(), s.left + x, s.top + y, g2::SRCCOPY);
            }
        }
        const intptr_t start = ui::send(_edit, ui::EM_LINEINDEX, uintptr_t(first), 0);
        if (start >= 0 && size_t(start) <= text.size()) {
            _shown.assign(text, size_t(start), std::string::npos);
            const std::string& shown = _shown;
            // The edit control's own breaking, its text as it holds it.
            const uint32_t flags = g2::DT_EDITCONTROL | (_style->multiline ? g2::DT_WORDBREAK : g2::DT_SINGLELINE);
            // Shadow and cut-off lines stay inside rectEdit. The clip must be restored because
            // this context is kept for the next paint.
            dc.saveClip();
            dc.selectClipRect(&re);
            if (_style->shadowText) {
                dc.setTextColour(g2::rgb(20, 20, 20));
                ui::Rect s{re.left + 1, re.top + 1, re.right + 1, re.bottom + 1};
                dc.drawText(shown, s, flags);
            }
            dc.setTextColour(_style->colorText);
            ui::Rect r = re;
            dc.drawText(shown, r, flags);
            dc.restoreClip();
        }
    }
    // The caret is painted as a bar two pixels wide at the hidden control's caret position. The
    // focus test matters because _caretOn can stay true after the focus has left.
    if (_caretOn && _edit && ui::getFocus() == _edit) {
        const ui::Point at = ui::getCaretPos();
        dc.fillRect(ui::Rect{re.left + at.x, re.top + at.y, re.left + at.x + 2, re.top + at.y + _lineHeight},
                    g2::Brush{0});
    }
    out->blit(0, 0, W, H, *dc.bitmap(), 0, 0, g2::SRCCOPY);
}

intptr_t SkinEdit::editMessage(uintptr_t code) {
    switch (code) {
        case ui::EN_CHANGE: updateScrollBar(); break;
        case ui::EN_SETFOCUS:
            if (!_style->readOnly) {
                // Shown at once, without waiting for the first timer tick; a read-only field
                // starts no blinking.
                _caretOn = true;
                ui::setTimer(window(), _caretTimer, ui::getCaretBlinkTime());
            }
            break;
        case ui::EN_KILLFOCUS:
            ui::killTimer(window(), _caretTimer);
            repaintNow();
            // Code 2 tells the owner that the text was committed by leaving the field; the combo
            // box uses it to rename its selected item.
            notify(skin::kEditNotify, 2);
            break;
        case ui::EN_VSCROLL:
            // Keeps the bar in step when the edit scrolls by itself, for example while the caret
            // moves.
            _scrollBar.setPos(int(ui::send(_edit, ui::EM_GETFIRSTVISIBLELINE, 0, 0)));
            repaintNow();
            break;
        default: break;
    }
    return 0;
}

intptr_t SkinEdit::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // There is no style before creation and after onDestroy, and the branches below read it
    // unchecked.
    if (!_style) return DefWindowProc(message, wParam, lParam);
    switch (message) {
        case int(ui::WM_DESTROY): onDestroy(); return 0;
        case int(ui::WM_SETFOCUS):
            if (_edit) ui::setFocus(_edit);
            return 0;
        case int(ui::WM_SETTEXT): {
            if (!_edit) return 0;
            // The hidden control holds the text, so setting it on this window goes straight there;
            // WM_GETTEXT and WM_GETTEXTLENGTH are forwarded the same way.
            const intptr_t r = ui::send(_edit, ui::WM_SETTEXT, uintptr_t(wParam), lParam);
            ui::invalidate(window());
            if (ui::getFocus() == _edit) {
                // The caret starts again.
                ui::setFocus(window());
                // Tested again because losing the focus runs EN_KILLFOCUS, and with it the owner's
                // handler, which may have destroyed the edit.
                if (_edit) ui::setFocus(_edit);
            }
            if (_scrollBar.window() && _lineHeight > 0) {
                const int lines = int(ui::send(_edit, ui::EM_GETLINECOUNT, 0, 0));
                if (_style->rectEdit.height() / _lineHeight < lines) {
                    ui::show(_scrollBar.window(), ui::SW_SHOW);
                    _scrollBar.setRange(0, lines);
                } else {
                    ui::show(_scrollBar.window(), ui::SW_HIDE);
                }
            }
            return r;
        }
        case int(ui::WM_GETTEXT):
        case int(ui::WM_GETTEXTLENGTH):
            return _edit ? ui::send(_edit, uint32_t(message), uintptr_t(wParam), lParam) : 0;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_COMMAND):
            // The notification code is in the high half of wParam; commands from other windows are
            // ignored.
            if (_edit && reinterpret_cast<ui::Handle>(lParam) == _edit) return editMessage(uintptr_t(wParam) >> 16);
            return 0;
        case int(ui::WM_KILLFOCUS): return 0;
        case int(ui::WM_TIMER):
            if (uintptr_t(wParam) != _caretTimer) return 0;
            _caretOn = !_caretOn;
            repaintNow();
            // Drops ticks that queued up during the repaint, so a slow paint is not followed by a
            // burst of blinks.
            ui::removeMessages(window(), ui::WM_TIMER);
            return 0;
        case int(ui::WM_MOUSEMOVE): {
            const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
            const ui::Rect& re = _style->rectEdit;
            const bool over = x >= re.left && x < re.right && y >= re.top && y < re.bottom;
            ui::setCursor(_style->readOnly || !over ? nullptr : ui::systemCursor(ui::IDC_IBEAM));
            return 0;
        }
        case int(ui::WM_LBUTTONDOWN):
            if (_edit && ui::getFocus() != _edit) ui::setFocus(_edit);
            return 0;
        // The wanted line is in the high half of wParam, and the sender gets back the line really
        // reached.
        case int(skin::kScrollNotify): return onScroll(int((uintptr_t(wParam) >> 16) & 0xFFFF));
        case int(skin::kEditChanged):
            if (!_style->readOnly) {
                // While the text changes the caret stays visible: waiting ticks are discarded, or
                // one of them would switch it off right away.
                ui::removeMessages(window(), ui::WM_TIMER);
                _caretOn = true;
            }
            ui::invalidate(window());
            return 0;
        case int(skin::kEditOrigin): return packPoint(_style->rectEdit.left, _style->rectEdit.top);
        // Return and escape are only reported, as 0 and 1; the text and the focus are left as they
        // are.
        case int(skin::kEditReturn): notify(skin::kEditNotify, 0); return 0;
        case int(skin::kEditEscape): notify(skin::kEditNotify, 1); return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}
