/*
 * Runs a button whose left and right halves toggle separately or together, with pictures, masks
 * and sounds from a DualToggleStyle. A mouse move finds the zone and turns on the highlight; a
 * left press looks up zone and display state in a table and plays the matching animation. Display
 * states are 0 both up, 1 right down, 2 left down and 3 both down. create loads the style before
 * it makes the window, which takes its rectangle, and WM_DESTROY drops the style again, so
 * handlers check for it.
 */
#include "shell/DualToggleButton.h"

#include "platform/time.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

// The rows cover all four states for each of the three zones. The middle zone brings a mixed state
// to both down first: from 1 it goes to 3 by animation 4, and only from 3 back to 0.
struct Row {
    int zone, from, to, animation;
    bool forward;
};
// Forward: halves going down (sound "wavDown"); backward: going up ("wavUp").
constexpr Row kTable[] = {
    {0, 0, 2, 0, true},  {0, 1, 3, 4, true},  {0, 2, 0, 0, false}, {0, 3, 1, 4, false},
    {1, 0, 3, 2, true},  {1, 1, 3, 4, true},  {1, 2, 3, 3, true},  {1, 3, 0, 2, false},
    {2, 0, 1, 1, true},  {2, 2, 3, 3, true},  {2, 1, 0, 1, false}, {2, 3, 2, 3, false},
};

}  // namespace

bool DualToggleButton::transition(int zone, int from, Transition& out) {
    for (const Row& r : kTable)
        if (r.zone == zone && r.from == from) {
            out = Transition{r.to, r.animation, r.forward};
            return true;
        }
    return false;
}

// The window is destroyed here, while the tips and the style still exist: the WM_DESTROY case uses
// them, and the base destructor runs after they are gone.
DualToggleButton::~DualToggleButton() {
    _leftTip.hide();
    _rightTip.hide();
    destroy();
}

bool DualToggleButton::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                              const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    const auto tip = [&](ToolTipWnd& t, const char* key) {
        const std::string s = skin::readValue(iniFile, section, key, 260);
        if (!s.empty()) t.loadStyle(iniFile, s);
    };
    tip(_toolTip, "tip");
    tip(_leftTip, "leftTip");
    tip(_rightTip, "rightTip");
    if (!_style) _style = std::make_unique<DualToggleStyle>();
    _style->load(cache, prefix, iniFile, section);
    const uint32_t ws = ui::WS_CHILD | ui::WS_VISIBLE | (_enableState == 2 ? ui::WS_DISABLED : 0u);
    if (!createControlWindow(parent, id, ws, _style->rect)) {
        _style.reset();
        return false;
    }
    if (makeRegionFromBitmap(_style->region.bitmap(), _style->region.getRect())) ui::setWindowRegion(window(), _region);
    _enableState = 0;
    _displayState = 0;
    paint();
    return true;
}

void DualToggleButton::paint() {
    if (!window() || !_style) return;
    g2::DC* dc = windowDC();
    if (dc) drawSlice(*dc, _style->states[_displayState + 4 * _enableState], 0, 0, _style->rect.width(), _style->rect.height());
}

int DualToggleButton::hitTest(int x, int y) const {
    if (!_style || x < 0 || y < 0 || x >= _style->rect.width() || y >= _style->rect.height()) return kNoZone;
    for (int zone = 0; zone < 3; ++zone) {
        // A zone is where its mask is black (0). Masks are tried left, middle, right, so where
        // they overlap the lower zone number wins; a mask that was not loaded is passed over.
        const SkinBitmap& mask = _style->hotZones[zone];
        if (mask && mask.colourAt(x, y) == 0) return zone;
    }
    return kNoZone;
}

void DualToggleButton::setState(int zone, bool on, bool doNotify) {
    int next = _displayState;
    switch (zone) {
        case kMiddleZone: _displayState = on ? 3 : 0; return;
        case kRightZone:
            // Only the right half changes: 0 becomes 1 and 2 becomes 3, while 1 and 3 already have
            // it down. An unchanged state ends below without repaint or message.
            if (on) next = _displayState == 0 ? 1 : _displayState == 2 ? 3 : _displayState;
            else next = _displayState == 3 ? 2 : _displayState == 1 ? 0 : _displayState;
            break;
        case kLeftZone:
            if (on) next = _displayState == 0 ? 2 : _displayState == 1 ? 3 : _displayState;
            else next = _displayState == 3 ? 1 : _displayState == 2 ? 0 : _displayState;
            break;
        default: return;
    }
    if (next == _displayState) return;
    _displayState = next;
    paint();
    if (doNotify) send(uintptr_t(zone) * 65536 + (on ? kDown : kUp));
}

void DualToggleButton::click(int x, int y) {
    _hotZone = hitTest(x, y);
    Transition t;
    // Also ends a click when there is no style, since hitTest then gives kNoZone, which has no
    // row; the style is used unchecked after this.
    if (!transition(_hotZone, _displayState, t)) return;
    _displayState = t.to;
    send(kBeforeAnimation);
    const int length = play(t.forward ? _style->wavDown : _style->wavUp);
    const int frames = _style->animPushTotal;
    // Spreads the sound over the frames: length 600 and 12 frames give 50 ms each. With no sound
    // length or no frames the earlier delay stays, 20 at first.
    if (length > 0 && frames > 0) _frameDelay = length / frames;
    g2::DC* dc = windowDC();
    const std::vector<SkinBitmap>& anim = _style->pushFrames[t.animation];
    for (int k = 0; dc && k < int(anim.size()); ++k) {
        const SkinBitmap& f = anim[size_t(t.forward ? k : int(anim.size()) - 1 - k)];
        if (!f) continue;
        plat::time::sleepMs(uint32_t(_frameDelay));
        drawSlice(*dc, f, 0, 0, _style->rect.width(), _style->rect.height());
        ui::presentGdi(true);
    }
    send(kAfterAnimation);
    send(uintptr_t(_hotZone) * 65536 + (t.forward ? kDown : kUp));
}

void DualToggleButton::onMouseMove(int x, int y) {
    _hotZone = hitTest(x, y);
    // The zone is refreshed on every move, but highlight, sound and message come only on the
    // change from normal, not between zones.
    if (_enableState != 0) return;
    _enableState = 1;
    play(_style ? _style->wavHiLi : -1);
    paint();
    send(kEntered);
}

void DualToggleButton::onMouseLeft() {
    _hotZone = kNoZone;
    if (_enableState != 1) return;
    _enableState = 0;
    paint();
    send(kLeft);
}

ToolTipWnd* DualToggleButton::zoneTip() {
    switch (_hotZone) {
        case kLeftZone: return &_leftTip;
        case kMiddleZone: return &_toolTip;
        case kRightZone: return &_rightTip;
        default: return nullptr;
    }
}

void DualToggleButton::showZoneTip(bool show) {
    ToolTipWnd* tip = zoneTip();
    if (show) {
        if (tip && feedback() && feedback()->isToolTipEnabled() && window()) tip->show(window(), feedback()->getToolTipFont());
        return;
    }
    const bool wasShown = tip ? tip->hide() : true;
    if (!wasShown) return;
    ui::Handle top = window();
    while (top && ui::getParent(top)) top = ui::getParent(top);
    if (top) ui::updateNow(top, true);
}

intptr_t DualToggleButton::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // The coordinates are signed 16-bit values: 0xFFFF must become -1, which hitTest rejects, and
    // not 65535.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        case int(ui::WM_DESTROY):
            _toolTip.hide();
            _leftTip.hide();
            _rightTip.hide();
            _region.reset();
            _style.reset();
            return 0;
        case int(ui::WM_ERASEBKGND): return 0;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_MOUSEMOVE): onMouseMove(x, y); return 0;
        case int(ui::WM_LBUTTONDOWN): if (_style) click(x, y); return 0;
        case int(skin::kMouseLeft): onMouseLeft(); return 0;
        case int(skin::kShowToolTip): showZoneTip(true); return 0;
        case int(skin::kHideToolTip): showZoneTip(false); return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}
