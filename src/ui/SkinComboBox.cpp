/*
 * Joins a list, a button and an optional edit part into one drop-down selector and relays what
 * they report. The items live in the list part even while it has no window, so the closed combo
 * paints the selected one straight from there. A push on the button or a click on the item area
 * opens the list, and its notifications come back to onMessage, which refreshes the shown text and
 * passes them on to the notify window. The parts borrow their sub-styles from the combo's style,
 * so it must be set before they are created and outlive them.
 */
#include "ui/SkinComboBox.h"

#include <memory>

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// Index in the high 16 bits, code in the low ones: index 3 with code 1 gives 0x30001. The mask
// keeps an index of -1 to 0xFFFF in the high half.
uintptr_t packed(int index, int code) { return (uintptr_t(uint32_t(index) & 0xFFFF) << 16) | uintptr_t(code); }
const g2::FontPtr& defaultItemFont() {
    static const g2::FontPtr f = g2::Font::create(-11, 400, false, "Arial");
    return f;
}
}  // namespace

// The window goes here, while onMessage and the parts still exist; the base destructor runs only
// after they are gone. WM_DESTROY may have dropped the style already, in which case the second
// dropStyle finds a null pointer and does nothing.
SkinComboBox::~SkinComboBox() {
    destroy();
    dropStyle();
}

// A borrowed style is only forgotten, an owned one is deleted. Clearing both fields makes repeated
// calls harmless.
void SkinComboBox::dropStyle() {
    if (_ownsStyle) delete _style;
    _style = nullptr;
    _ownsStyle = false;
}

bool SkinComboBox::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                          const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    const std::string tip = skin::readValue(iniFile, section, "tip", 260);
    if (!tip.empty()) _toolTip.loadStyle(iniFile, tip);
    auto style = std::make_unique<ComboBoxStyle>();
    style->load(cache, prefix, iniFile, section);
    dropStyle();
    _style = style.release();
    _ownsStyle = true;
    if (!createComboWindow(parent, id)) {
        dropStyle();
        return false;
    }
    return true;
}

// The style stays the caller's and must outlive the window, because the list, button and edit
// parts point into it too.
bool SkinComboBox::createWithStyle(ui::Handle parent, int id, ComboBoxStyle* style) {
    if (window() || !style) return false;
    dropStyle();
    _style = style;
    return createComboWindow(parent, id);
}

bool SkinComboBox::createComboWindow(ui::Handle parent, int id) {
    if (!createControlWindow(parent, id, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN, _style->rect))
        return false;
    // Only the target is set now; the list's own window is made in dropDown. Each part gets its
    // target anew because createControlWindow fills in only an empty one and would keep a handle
    // from an earlier combo window.
    _list.setNotifyWnd(window());
    if (_style->editStyle) {
        _edit.setNotifyWnd(window());
        _edit.createWithStyle(window(), kEditId, _style->editStyle.get());
    }
    if (_style->buttonStyle) {
        _button.setNotifyWnd(window());
        _button.createWithStyle(window(), kButtonId, _style->buttonStyle.get());
    }
    paint();
    return true;
}

void SkinComboBox::dropDown() {
    if (!window() || _list.window() || !_style || !_style->listStyle) return;
    if (!_list.createWithStyle(window(), kListId, _style->listStyle.get())) return;
    _list.setRedraw(true);
    _list.setTopIndex(_list.getCurSel());
    const ui::Rect combo = ui::getWindowRect(window());
    const int height = ui::getClientRect(_list.window()).height();
    int y = combo.bottom;
    // With a screen 768 high, a combo from 700 to 720 and a list 100 high, 820 passes the bottom,
    // so the list opens at 600.
    if (y + height > ui::screenSize().y) y = combo.top - height;
    ui::setPos(_list.window(), nullptr, combo.left + _style->listStyle->rect.left, y, 0, 0,
               ui::SWP_SHOWWINDOW | ui::SWP_NOSIZE);
    // Shown without SWP_NOACTIVATE, so the list is the active window and closes when another
    // one is activated.
    ui::setActiveWindow(_list.window());
    _list.paint();
}

void SkinComboBox::paint() {
    if (!window() || !_style) return;
    g2::DC* dc = windowDC();
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(window());
    const bool on = ui::isEnabled(window());
    drawSlice(*dc, !on && _style->bmpBackDis ? _style->bmpBackDis : _style->bmpBack, 0, 0, c.width(), c.height());
    if (_edit.window()) return;  // the edit part shows the text
    const SkinItem* item = _list.getItem(_list.getCurSel());
    if (!item || item->text.empty()) return;
    const ui::Rect& at = _style->rectItem;
    // The text area comes from the item's normal bitmap less its margins: left 10, margins 4 and 6
    // and a bitmap 100 wide give 14 to 104.
    ui::Rect r{at.left + item->marginL, at.top, at.left + item->bmpNormal.width() - item->marginR,
                     at.top + item->bmpNormal.height()};
    dc->setBkMode(g2::TRANSPARENT);
    dc->selectFont(item->font ? item->font : defaultItemFont());
    // The shadow lies one pixel right and down and is drawn first, so the text covers it.
    if (_style->shadowText) {
        dc->setTextColour(g2::rgb(20, 20, 20));
        ui::Rect s{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        dc->drawText(item->text, s, g2::DT_SINGLELINE | g2::DT_VCENTER);
    }
    dc->setTextColour(on ? item->colorText : item->colorDisabledText);
    dc->drawText(item->text, r, g2::DT_SINGLELINE | g2::DT_VCENTER);
}

// The button's enable takes a "disable" flag, hence true when the combo goes off. An open list is
// closed too, so nothing can be picked from a disabled combo.
void SkinComboBox::onEnable(bool on) {
    if (!on) {
        _list.destroy();
        _button.enable(true);
    } else {
        _button.enable(false);
    }
    // Changing the window's state can bring WM_ENABLE back here; comparing first stops the
    // repetition.
    if (window() && ui::isEnabled(window()) != on) ui::enable(window(), on);
    paint();
}

intptr_t SkinComboBox::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case int(skin::kListNotify):
            switch (int(wParam & 0xFFFF)) {
                case skin::kSelectionChanged:
                    if (_edit.window()) {
                        const SkinItem* item = _list.getItem(_list.getCurSel());
                        ui::setWindowText(_edit.window(), item ? item->text : std::string());
                    } else {
                        paint();
                    }
                    notify(skin::kListNotify, packed(_list.getCurSel(), skin::kSelectionChanged));
                    return 0;
                case skin::kDropClosed:
                    notify(skin::kComboCommitNotify, packed(_list.getCurSel(), 1));
                    return 0;
                default: return 0;
            }
        // The edit part sends 0 for return, 1 for escape and 2 for lost focus, with its own window
        // as lParam; only the last one is acted on.
        case int(skin::kEditNotify):
            // A text committed by leaving the edit part renames the selected item.
            if (int(wParam) == 2 && _edit.window() && reinterpret_cast<ui::Handle>(lParam) == _edit.window()) {
                if (SkinItem* item = _list.getItem(_list.getCurSel())) item->text = _edit.text();
            }
            return 0;
        case int(skin::kButtonNotify):
            if (int(wParam) == skin::kPushed) dropDown();
            return 0;
        case int(ui::WM_LBUTTONDOWN): {
            // The signed 16-bit casts keep points left of or above the window negative: 0xFFFF
            // becomes -1.
            const ui::Point at{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
            const ui::Rect& r = _style ? _style->rectItem : ui::Rect{};
            if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) dropDown();
            return 0;
        }
        case int(ui::WM_ENABLE): onEnable(wParam != 0); return 0;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_DESTROY):
            _toolTip.hide();
            // The parts go before dropStyle because their styles belong to the combo's style.
            _list.destroy();
            _button.destroy();
            _edit.destroy();
            dropStyle();
            // Cleared so that a window created later takes its parent as the target again.
            _notifyWnd = nullptr;
            return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}
