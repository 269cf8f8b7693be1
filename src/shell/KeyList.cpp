/*
 * Draws the rows of the key list and routes its input: keys and joystick buttons go to the page,
 * which binds them to the selected row, while four navigation keys and other messages go to the
 * base list box. Each box of a row is placed relative to the row's top left corner, and the height
 * of the row comes from its bitmap.
 */
#include "shell/KeyList.h"

#include "shell/KeyboardWnd.h"
#include "shell/ShellWnd.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
// Word-wrapped and centred, moved down to the middle when the box is taller than the text.
void drawWrapped(g2::DC& dc, const std::string& text, const ui::Rect& box) {
    // DT_CALCRECT changes the rectangle it is given, so a copy is measured and box stays whole. A
    // text 24 high in a box 40 high is moved down by 8.
    ui::Rect measure = box;
    const int h = dc.drawText(text, measure, g2::DT_WORDBREAK | g2::DT_CENTER | g2::DT_CALCRECT | g2::DT_NOPREFIX);
    ui::Rect r = box;
    if (box.height() > h) r.top += (box.height() - h) / 2;
    dc.drawText(text, r, g2::DT_WORDBREAK | g2::DT_CENTER | g2::DT_NOPREFIX);
}

void drawLine(g2::DC& dc, const std::string& text, const ui::Rect& box, int x, int y) {
    ui::Rect r{box.left + x, box.top + y, box.right + x, box.bottom + y};
    dc.drawText(text, r, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER | g2::DT_NOPREFIX);
}
}  // namespace

SkinListBox::Size KeyList::measureItem(int index) const {
    const SkinItem* it = getItem(index);
    return it ? Size{it->bmpNormal.width(), it->bmpNormal.height()} : Size{};
}

int KeyList::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& base, bool isSelected, bool isHot) {
    // The cast relies on the page adding nothing but KeyItems to this list.
    const KeyItem& item = static_cast<const KeyItem&>(base);
    const SkinBitmap& look = isSelected ? item.bmpSelected : isHot ? item.bmpHighlighted : item.bmpNormal;
    const int h = look.height();
    drawSlice(dc, look, x, y, look.width(), h);
    dc.setBkMode(g2::TRANSPARENT);
    dc.selectFont(ShellWnd::getFont(8));
    dc.setTextColour(isSelected ? item.colorHighlightedText : item.colorText);
    // The name ends before the key box, so a long one wraps instead of running into the key's
    // text.
    if (!item.text.empty())
        drawWrapped(dc, item.text,
                    ui::Rect{x + item.marginL, y + item.marginT, x + item.rectKeyText.left - item.marginR,
                             y + h - item.marginT});
    if (!item.keyText.empty())
        drawLine(dc, item.action == kTripleAction ? item.keyText + "(x3)" : item.keyText, item.rectKeyText, x, y);
    if (!item.joystickText.empty()) drawLine(dc, item.joystickText, item.rectJoystickText, x, y);
    if (!item.voiceText.empty())
        drawWrapped(dc, item.voiceText,
                    ui::Rect{x + item.rectVoiceText.left, y + item.rectVoiceText.top + item.marginT,
                             x + item.rectVoiceText.right, y + item.rectVoiceText.bottom - item.marginT});
    return y + h;
}

intptr_t KeyList::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // Combinations with Alt arrive as WM_SYSKEYDOWN, so both messages are taken. The key code only
    // picks out the navigation keys; the page reads the whole keyboard state to learn the
    // modifiers as well.
    if (message == int(ui::WM_KEYDOWN) || message == int(ui::WM_SYSKEYDOWN)) {
        const int vk = int(wParam);
        if (vk == kVkEnd || vk == kVkHome || vk == kVkUp || vk == kVkDown) return SkinListBox::onMessage(message, wParam, lParam);
        _page.bindPressedKey();
        return 0;
    }
    if (message == int(kJoystickButton)) {
        if (wParam != 0) _page.bindJoystickButton(int(lParam));
        return 0;
    }
    return SkinListBox::onMessage(message, wParam, lParam);
}
