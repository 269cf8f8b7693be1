/*
 * Supplies what the skinned controls share: window creation with a checked rectangle,
 * notifications, a drawing context, bitmap-shaped regions, tooltips and sounds. A derived control
 * creates its window through createControlWindow, handles its own messages in onMessage and hands
 * the rest to DefWindowProc. Sounds and tooltips go through one feedback service shared by all
 * controls, which may be absent. The table that turns style key names into numbers for the loaders
 * is here as well.
 */
#include "ui/SkinControl.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/dbg.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// Control handles start above the low numbers the toolkit keeps for its own items.
std::atomic<uintptr_t> nextHandle{0x1000};
// Not owned: whoever registers the service must keep it alive, or set null before it goes.
SkinFeedback* g_feedback = nullptr;

// ASCII letters only, so the order of the keys does not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

// The first object takes 0x1000, the next 0x1001; the atomic counter keeps the handles distinct
// across threads.
PrefControl::PrefControl() : _handle(nextHandle++) {}

// Lower-cases both sides while comparing, so "RECT" and "rect" count as one key in the map.
bool StyleKeyLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

// A key's id is its position in the array: "rect" is 0, "wavUp" is 5. Inserting or moving a name
// renumbers those after it, so code that relies on the ids must change with it. The map is built
// once, on first use.
const StyleKeyMap& styleKeyMap() {
    static const StyleKeyMap m = [] {
        static const char* const names[] = {
            "rect",        "animHiLiTotal", "bmpHotZone1",    "bmpHotZone2",     "bmpHotZone3",     "wavUp",
            "wavDown",     "wavHiLi",       "groupId",        "style",           "bmpUp",           "bmpDown",
            "bmpHiLiUp",   "bmpHiLiDown",   "bmpDisUp",       "bmpDisDown",      "bmpHotZone",      "bmpRegion",
            "animPushTotal", "owntype",     "bmpNormUpUp",    "bmpNormDownUp",   "bmpNormUpDown",   "bmpNormDownDown",
            "bmpHiLiUpUp", "bmpHiLiDownUp", "bmpHiLiUpDown",  "bmpHiLiDownDown", "bmpDisUpUp",      "bmpDisDownUp",
            "bmpDisUpDown", "bmpDisDownDown", "animDisTotal"};
        StyleKeyMap out;
        for (int i = 0; i < int(std::size(names)); ++i) out.emplace(names[i], i);
        return out;
    }();
    return m;
}

int styleKeyId(const std::string& key) {
    const auto& m = styleKeyMap();
    auto it = m.find(key);
    return it == m.end() ? -1 : it->second;
}

SkinControl::SkinControl() { styleKeyMap(); }

// Virtual calls no longer reach derived classes here. A control that handles WM_DESTROY itself
// must therefore call destroy in its own destructor, as the combo and the edit do.
SkinControl::~SkinControl() {
    _toolTip.hide();
    destroy();
}

void SkinControl::destroy() { destroyWindow(); }

void SkinControl::setFont(g2::FontPtr font, bool redraw) {
    _font = std::move(font);
    _redraw = redraw;
}

ui::Handle SkinControl::setNotifyWnd(ui::Handle w) {
    ui::Handle old = _notifyWnd;
    _notifyWnd = w;
    return old;
}

void SkinControl::setFeedback(SkinFeedback* feedback) { g_feedback = feedback; }
SkinFeedback* SkinControl::feedback() { return g_feedback; }

int SkinControl::play(int soundId) { return g_feedback ? g_feedback->playSound(soundId) : 0; }

void SkinControl::showToolTip(bool show) {
    if (show) {
        if (g_feedback && g_feedback->isToolTipEnabled() && window())
            _toolTip.show(window(), g_feedback->getToolTipFont());
        return;
    }
    // Leaving early spares a repaint of the whole top window when no tooltip was up.
    if (!_toolTip.shown()) return;
    _toolTip.hide();
    // What the tooltip covered paints again at once.
    ui::Handle top = window();
    while (top && ui::getParent(top)) top = ui::getParent(top);
    if (top) ui::updateNow(top, true);
}

// Only the outermost black points of a row count, so gaps between them are filled. A slice without
// black points still succeeds and leaves an empty region.
bool SkinControl::makeRegionFromBitmap(const HBITMAP& bitmap, const ui::Rect& slice) {
    if (!bitmap) return false;
    auto region = std::make_shared<ui::Region>();
    // The slice is cut to the bitmap so no point outside is read; the spans stay relative to the
    // slice's own corner.
    const int top = std::max(0, slice.top), bottom = std::min(slice.bottom, bitmap->height());
    const int left = std::max(0, slice.left), right = std::min(slice.right, bitmap->width());
    for (int y = top; y < bottom; ++y) {
        int first = -1, last = -1;
        for (int x = left; x < right; ++x)
            if (bitmap->colourAt(x, y) == 0) {
                first = x;
                break;
            }
        if (first < 0) continue;
        for (int x = right - 1; x >= first; --x)
            if (bitmap->colourAt(x, y) == 0) {
                last = x;
                break;
            }
        // The end is exclusive: with the slice's left at 10 and black points at 13 and 17, the
        // span runs from 3 to 8.
        region->addSpan(y - slice.top, first - slice.left, last - slice.left + 1);
    }
    // Replaced only when complete; anyone still holding the old region keeps it.
    _region = std::move(region);
    return true;
}

intptr_t SkinControl::notify(uint32_t message, uintptr_t wParam) {
    return _notifyWnd ? ui::send(_notifyWnd, message, wParam, intptr_t(window())) : 0;
}

bool SkinControl::createControlWindow(ui::Handle parent, int id, uint32_t style, const ui::Rect& rect,
                                      uint32_t classStyle) {
    const auto big = [](int32_t v) { return v > kMaxRectSide || v < -kMaxRectSide; };
    // The four coordinates are tested first, so the subtractions for width and height cannot
    // overflow. The sides need their own test: -16000 to 16000 passes by coordinate but is 32000
    // wide.
    if (big(rect.left) || big(rect.top) || big(rect.right) || big(rect.bottom) || big(rect.width()) ||
        big(rect.height())) {
        plat::dbg::debugOut("skin control " + std::to_string(id) + ": rectangle past " +
                            std::to_string(kMaxRectSide) + ", no window\n");
        return false;
    }
    if (!_notifyWnd) _notifyWnd = parent;
    ui::CreateParams p;
    p.style = style;
    // A reversed rectangle shrinks to nothing: left 50 and right 40 give 50 to 50.
    p.rect = ui::Rect{rect.left, rect.top, rect.left + std::max(0, rect.width()), rect.top + std::max(0, rect.height())};
    p.parent = parent;
    p.id = id;
    p.classStyle = classStyle;
    return createWindow(p);
}

ui::Point SkinControl::cursorInClient() const {
    ui::Point p;
    ui::getCursorPos(p);
    const ui::Point o = ui::clientToScreen(window(), ui::Point{0, 0});
    return ui::Point{p.x - o.x, p.y - o.y};
}

// The context belongs to the control, so callers must not delete it. The buffer is selected again
// only when the window has a different one, and clip and origin are reset because an earlier paint
// may have changed them.
g2::DC* SkinControl::windowDC() {
    if (!window()) return nullptr;
    g2::BitmapPtr b = g2::windowBuffer(window());
    if (!b) return nullptr;
    if (!_dc) _dc = g2::DC::createMemoryDC();
    if (_dc->bitmap() != b.get()) _dc->selectBitmap(std::move(b));
    _dc->selectClipRect(nullptr);
    _dc->setOrigin(0, 0);
    ui::gdiChanged();
    return _dc.get();
}

intptr_t SkinControl::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    return DefWindowProc(message, wParam, lParam);
}

// A control that answers WM_DESTROY without coming here must hide its tooltip itself. Nothing is
// erased, so painting the background is up to each control's paint.
intptr_t SkinControl::DefWindowProc(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case int(ui::WM_DESTROY): _toolTip.hide(); return 0;
        case int(ui::WM_ERASEBKGND): return 0;
        case int(skin::kShowToolTip): showToolTip(true); return 0;
        case int(skin::kHideToolTip): showToolTip(false); return 0;
        default: return defaultProc(message, wParam, lParam);
    }
}

void drawSlice(g2::DC& dc, const SkinBitmap& b, int x, int y, int w, int h, uint32_t rop) {
    if (!b) return;
    const ui::Rect r = b.getRect();
    // Cuts, does not stretch: a slice 120 wide drawn with w 200 covers 120 and leaves the rest as
    // it was.
    dc.blit(x, y, std::min(w, r.width()), std::min(h, r.height()), *b.bitmap(), r.left, r.top, rop);
}
