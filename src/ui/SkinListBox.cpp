/*
 * Runs a list of borrowed items, either as a child window or as a drop-down that closes on a pick.
 * Row positions are not stored: painting, hit testing and scrolling each walk the items and add up
 * their heights, so they must keep to the same measure. Messages enter through onMessage and end
 * in setCurSel, updateHot or onScroll; changes of selection and hot row go out through notify.
 */
#include "ui/SkinListBox.h"

#include <algorithm>

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// Index 3 with code 2 gives 0x30002; an index of -1 becomes 0xFFFF in the upper half.
uintptr_t packed(int index, int code) { return (uintptr_t(uint32_t(index) & 0xFFFF) << 16) | uintptr_t(code); }
const g2::FontPtr& defaultItemFont() {
    static const g2::FontPtr f = g2::Font::create(-11, 400, false, "Arial");
    return f;
}
}  // namespace

SkinListBox::~SkinListBox() {
    // The window goes first, since its messages still read the style.
    destroy();
    dropStyle();
}

void SkinListBox::dropStyle() {
    if (_ownsStyle) delete _style;
    _style = nullptr;
    _ownsStyle = false;
}

bool SkinListBox::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                         const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    auto style = std::make_unique<ListBoxStyle>();
    style->load(cache, prefix, iniFile, section);
    dropStyle();
    _style = style.release();
    _ownsStyle = true;
    if (!createListWindow(parent, id)) {
        dropStyle();
        return false;
    }
    return true;
}

// The style is borrowed and has to outlive the window.
bool SkinListBox::createWithStyle(ui::Handle parent, int id, ListBoxStyle* style) {
    if (window() || !style) return false;
    dropStyle();
    _style = style;
    return createListWindow(parent, id);
}

bool SkinListBox::createListWindow(ui::Handle parent, int id) {
    const uint32_t ws = _style->dropDown ? (ui::WS_POPUP | ui::WS_CHILD | ui::WS_CLIPCHILDREN)
                                         : (ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN);
    if (!createControlWindow(parent, id, ws, _style->rect, ui::CS_DBLCLKS)) return false;
    if (!_style->tipSection.empty()) _toolTip.loadStyle(_style->iniFile, _style->tipSection);
    if (ScrollBarStyle* bar = _style->scrollBar.get()) {
        if (_scrollBar.createWithStyle(window(), 1, bar)) {
            _scrollBar.setNotifyWnd(window());
            const ui::Rect c = ui::getClientRect(window());
            const ui::Point at = bar->point.x == -1 && bar->point.y == -1 ? ui::Point{c.width(), 0} : bar->point;
            const int len = bar->length == -1 ? c.height() : bar->length;
            ui::show(_scrollBar.window(), ui::SW_HIDE);
            _scrollBar.place(at.x, at.y, len);
        }
    }
    // Items may have been added before the window existed; this decides whether the bar shows and
    // paints them.
    setRedraw(_redrawOn);
    return true;
}

bool SkinListBox::enabled() const { return window() && ui::isEnabled(window()); }

// The normal picture sets the size, while drawItem advances by the picture of the state drawn, so
// an item's state pictures need equal heights for painting and hit testing to agree.
SkinListBox::Size SkinListBox::measureItem(int index) const {
    const SkinItem* it = getItem(index);
    return it ? Size{it->bmpNormal.width(), it->bmpNormal.height()} : Size{};
}

int SkinListBox::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool isSelected, bool isHot) {
    const bool on = enabled();
    const SkinBitmap& look = on ? (isSelected ? item.bmpSelected : isHot ? item.bmpHighlighted : item.bmpNormal)
                                : (isSelected ? item.bmpSelected : item.bmpDisabled);
    const int h = std::min(look.height(), _style->rectItems.bottom - y);
    if (item.bmpMask) {
        drawSlice(dc, item.bmpMask, x, y, look.width(), h, g2::SRCAND);
        drawSlice(dc, look, x, y, look.width(), h, g2::SRCPAINT);
    } else {
        drawSlice(dc, look, x, y, look.width(), h);
    }
    if (!item.text.empty()) {
        dc.setBkMode(g2::TRANSPARENT);
        dc.selectFont(item.font ? item.font : defaultItemFont());
        ui::Rect r{x + item.marginL, y + item.marginT, x + look.width() - item.marginR, y + look.height()};
        if (_style->shadowText) {
            ui::Rect s{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
            dc.setTextColour(g2::rgb(20, 20, 20));
            dc.drawText(item.text, s, g2::DT_SINGLELINE | g2::DT_VCENTER);
        }
        dc.setTextColour(isSelected ? item.colorHighlightedText : on ? item.colorText : item.colorDisabledText);
        dc.drawText(item.text, r, g2::DT_SINGLELINE | g2::DT_VCENTER);
    }
    return y + look.height();
}

void SkinListBox::paint() {
    if (!window() || !_style) return;
    g2::DC* dc = windowDC();
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(window());
    drawSlice(*dc, !enabled() && _style->bmpBackDis ? _style->bmpBackDis : _style->bmpBack, 0, 0, c.width(), c.height());
    const ui::Rect& area = _style->rectItems;
    // Set after the background, which is drawn for the whole client; text and the last partial row
    // must stay inside rectItems.
    dc->intersectClipRect(area);
    int y = area.top;
    for (int i = _top; i < getCount() && y < area.bottom; ++i) {
        Size s = measureItem(i);
        s.height = std::min(s.height, area.bottom - y);
        bool sel = i == _selection, hot = i == _hot;
        if (_style->dropDown) {
            // While a drop-down has a hot row the selected one loses its look, so only one row is
            // marked.
            if (_hot >= 0) sel = false;
            else hot = false;
        }
        const int next = drawItem(*dc, area.left, y, s.width, s.height, *_items[size_t(i)], sel, hot);
        if (next <= y) continue;  // an item without a picture takes no row
        y = next;
    }
    dc->selectClipRect(nullptr);
}

// Walks the rows as paint does. With area top 10, rows 20 high and _top 2, a y of 35 lies in 30 to
// 49 and gives row 3. Right of an item's picture there is no hit.
int SkinListBox::rowAt(ui::Point p) const {
    if (!_style) return -1;
    const ui::Rect& area = _style->rectItems;
    int y = area.top;
    for (int i = _top; i < getCount() && y <= area.bottom; ++i) {
        const Size s = measureItem(i);
        if (s.height <= 0) continue;
        if (p.y >= y && p.y < y + s.height && p.y < area.bottom && p.x >= area.left && p.x < area.left + s.width)
            return i;
        y += s.height;
    }
    return -1;
}

// Asks for the cursor's present position instead of taking a message's, so it also serves after a
// scroll, when rows move under a resting mouse.
bool SkinListBox::updateHot() {
    if (!enabled() || !_style) return _hot >= 0;
    const int old = _hot;
    const int row = rowAt(cursorInClient());
    // A drop-down keeps its last hot row when the cursor leaves the rows.
    if (!_style->dropDown) _hot = -1;
    if (row >= 0) _hot = row;
    if (_hot != old) {
        play(_style->wavHili);
        paint();
        notify(skin::kListNotify, packed(_hot, skin::kHotChanged));
        if (_hot < 0) setToolTipText(nullptr);
        else if (const char* tip = _items[size_t(_hot)]->tip) setToolTipText(tip);
        else if (!_style->tipSection.empty()) _toolTip.loadStyle(_style->iniFile, _style->tipSection);
    }
    return _hot >= 0;
}

// Finds the smallest first row from which all the rest fit. Ten rows of 20 in an area of 90:
// counting from the end, row 5 brings the sum to 100, so the answer is 6. When everything fits it
// is 0.
int SkinListBox::maxTop() const {
    const int H = areaHeight();
    int sum = 0, n = -1;
    for (int i = getCount() - 1; i >= 0; --i) {
        sum += measureItem(i).height;
        if (sum > H) {
            n = i + 1;
            break;
        }
    }
    return std::max(0, n);
}

int SkinListBox::onScroll(int code, int position) {
    const int H = areaHeight();
    const int mt = maxTop();
    int top;
    if (code == skin::kPageBack) {
        // The present top row becomes the last whole one: from _top 6, with rows of 20 in 90, row
        // 2 overflows and the new top is 3.
        int sum = 0, n = -1;
        for (int i = _top; i >= 0 && i < getCount(); --i) {
            sum += measureItem(i).height;
            if (sum > H) {
                n = i + 1;
                break;
            }
        }
        top = std::max(0, n);
    } else if (code == skin::kPageForward) {
        // The last whole row becomes the top: from 0, row 4 overflows and the new top is 3.
        // Running out of items gives the count, which maxTop cuts back below.
        int sum = 0, n = getCount();
        for (int i = _top; i < getCount(); ++i) {
            sum += measureItem(i).height;
            if (sum > H) {
                n = i - 1;
                break;
            }
        }
        top = std::max(0, n);
    } else {
        top = std::max(0, position);
    }
    if (window()) ui::invalidate(window());
    _top = std::min(top, mt);
    int page = 0, y = 0;
    for (int i = _top; i < getCount(); ++i) {
        y += measureItem(i).height;
        if (y > H) break;
        ++page;
    }
    _scrollBar.setPage(page);
    return _top;
}

// An index out of range clears the selection. The notification goes out even when nothing changed
// or there is no window.
int SkinListBox::setCurSel(int index) {
    const int old = _selection;
    _selection = index >= 0 && index < getCount() ? index : -1;
    if (window() && _selection >= 0) {
        if (_top < _selection) {
            // Scrolls down no further than needed: selecting row 7 from _top 0, rows of 20 in 90,
            // overflows at row 3 and sets _top to 4. A row already in full view leaves _top alone.
            const int H = areaHeight();
            int sum = 0, n = -1;
            for (int i = _selection; i >= 0; --i) {
                sum += measureItem(i).height;
                if (sum > H) {
                    n = i + 1;
                    break;
                }
            }
            if (_top < n) _top = n;
        } else {
            _top = _selection;
        }
        if (_scrollBar.window()) _scrollBar.setPos(_top);
        updateHot();
        paint();
    }
    notify(skin::kListNotify, packed(_selection, skin::kSelectionChanged));
    return old;
}

// Out-of-range indexes are ignored, others held to maxTop so the list does not scroll past its
// end.
int SkinListBox::setTopIndex(int index) {
    const int old = _top;
    if (index == _top) return old;
    if (index >= 0 && index < getCount()) {
        const int n = maxTop();
        _top = index <= n ? index : std::max(0, n);
        if (window()) {
            if (_scrollBar.window()) _scrollBar.setPos(_top);
            updateHot();
            paint();
        }
    }
    return old;
}

int SkinListBox::reserve(int n) {
    const int old = _capacity;
    if (getCount() >= n) return old;
    _items.reserve(size_t(n));
    _capacity = n;
    return old;
}

// paint dereferences the pointer, so the item must not be null and must outlive its stay. Before
// adding many, setRedraw(false) saves measuring and painting the list each time.
int SkinListBox::addItem(SkinItem* item) {
    if (getCount() == _capacity && reserve(_capacity + 1) < 0) return -1;
    _items.push_back(item);
    if (_redrawOn) setRedraw(true);
    return getCount() - 1;
}

// Only the pointer goes. The selection keeps its index, not its item: deleting row 2 of five while
// it is selected selects the former row 3, and deleting the selected last row clears the
// selection.
bool SkinListBox::deleteItem(int index) {
    if (index < 0 || index >= getCount()) return false;
    _items.erase(_items.begin() + index);
    if (_hot >= getCount()) _hot = -1;
    setCurSel(_selection);
    if (_redrawOn) setRedraw(true);
    return true;
}

void SkinListBox::removeAll() {
    _items.clear();
    _items.shrink_to_fit();
    _selection = _hot = -1;
    _capacity = 0;
    _top = 0;
    if (_redrawOn) setRedraw(true);
}

SkinItem* SkinListBox::getItem(int index) const {
    return index >= 0 && index < getCount() ? _items[size_t(index)] : nullptr;
}

// Off only sets the flag; on catches up, showing the bar when the items' total height exceeds the
// area. The range is in items, as _top is.
void SkinListBox::setRedraw(bool on) {
    _redrawOn = on;
    if (on && _scrollBar.window()) {
        int sum = 0;
        for (int i = 0; i < getCount(); ++i) sum += measureItem(i).height;
        if (sum > areaHeight()) {
            ui::show(_scrollBar.window(), ui::SW_SHOW);
            _scrollBar.setRange(0, getCount());
        } else {
            ui::show(_scrollBar.window(), ui::SW_HIDE);
        }
    }
    if (on && window()) paint();
}

intptr_t SkinListBox::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // Signed, because a position left of or above the window is negative: 0xFFFF is -1.
    const ui::Point at{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
    // The cases below read _style, so without one only WM_DESTROY is let through.
    if (!_style && message != int(ui::WM_DESTROY)) return DefWindowProc(message, wParam, lParam);
    switch (message) {
        case int(ui::WM_DESTROY):
            _toolTip.hide();
            if (_ownsStyle) dropStyle();
            _style = nullptr;
            return 0;
        case int(ui::WM_ERASEBKGND): return 0;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_ENABLE): ui::invalidate(window()); return 0;
        case int(ui::WM_MOUSEMOVE):
        case int(skin::kMouseLeft): updateHot(); return 0;
        case int(skin::kScrollNotify): {
            const int r = onScroll(int(wParam & 0xFFFF), int16_t((uintptr_t(wParam) >> 16) & 0xFFFF));
            updateHot();
            return r;
        }
        case int(ui::WM_LBUTTONDOWN): {
            if (!_style->dropDown) ui::setFocus(window());
            const int row = rowAt(at);
            if (row < 0) return 0;
            if (row != _selection) play(_style->wavDown);
            setCurSel(row);
            if (_style->dropDown) {
                // The notification precedes destroyWindow, whose WM_DESTROY takes the style away;
                // nothing after it may read _style.
                notify(skin::kListNotify, skin::kDropClosed);
                destroyWindow();
            }
            return 0;
        }
        case int(ui::WM_LBUTTONDBLCLK): {
            const int row = rowAt(at);
            if (row >= 0) notify(skin::kListNotify, packed(row, skin::kDoubleClicked));
            return 0;
        }
        case int(ui::WM_KEYDOWN):
            switch (int(wParam)) {
                case kVkEnd: setCurSel(getCount() - 1); break;
                case kVkHome: setCurSel(0); break;
                case kVkUp:
                    if (_selection > 0) setCurSel(_selection - 1);
                    break;
                case kVkDown:
                    if (_selection < getCount() - 1) setCurSel(_selection + 1);
                    break;
                default: break;
            }
            return 0;
        case int(ui::WM_ACTIVATE):
            // Posted, so the window is not destroyed in the middle of its own activation message.
            if (_style->dropDown && (wParam & 0xFFFF) == ui::WA_INACTIVE) ui::post(window(), ui::WM_CLOSE, 0, 0);
            return DefWindowProc(message, wParam, lParam);
        case int(ui::WM_CLOSE): destroyWindow(); return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}
