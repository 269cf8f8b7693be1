/*
 * Translates between a value within the style's bounds and _thumbX, the left edge of a horizontal
 * thumb. Mouse input moves the thumb and derives _pos from it, while setPos clamps a value and
 * derives the thumb; both report the position and repaint. An available bound can hold the value
 * below the high bound, with _maxThumbX as its limit in pixels. Without a window the reports go to
 * the page given at construction.
 */
#include "ui/SkinSlider.h"

#include <algorithm>
#include <cstdlib>


namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

SkinSlider::SkinSlider(SliderSink* page, int minimum, int maximum) : _page(page) {
    // This slider owns a style holding little more than its bounds, sorted so that 10 and 0 become
    // 0 to 10.
    _style = new SliderStyle;
    _ownsStyle = true;
    _style->lowBound = std::min(minimum, maximum);
    _style->highBound = _style->highAvailableBound = std::max(minimum, maximum);
}

SkinSlider::~SkinSlider() {
    destroy();
    dropStyle();
}

// Deletes the style only if this slider made it; one from createWithStyle is left to its owner.
void SkinSlider::dropStyle() {
    if (_ownsStyle) delete _style;
    _style = nullptr;
    _ownsStyle = false;
}

bool SkinSlider::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                        const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    const std::string tip = skin::readValue(iniFile, section, "tip", 260);
    if (!tip.empty()) _toolTip.loadStyle(iniFile, tip);
    auto style = std::make_unique<SliderStyle>();
    style->load(cache, prefix, iniFile, section);
    dropStyle();
    _style = style.release();
    _ownsStyle = true;
    if (!createSliderWindow(parent, id)) {
        dropStyle();
        return false;
    }
    return true;
}

bool SkinSlider::createWithStyle(ui::Handle parent, int id, SliderStyle* style) {
    if (window() || !style) return false;
    dropStyle();
    _style = style;
    return createSliderWindow(parent, id);
}

bool SkinSlider::createSliderWindow(ui::Handle parent, int id) {
    // The clamps further down need the low bound below the high one, so reversed bounds are
    // swapped before anything uses them.
    if (_style->lowBound > _style->highBound) std::swap(_style->lowBound, _style->highBound);
    if (!createControlWindow(parent, id, ui::WS_CHILD | ui::WS_VISIBLE, _style->rect)) return false;
    const int keep = _style->highAvailableBound;
    // Passing the bound its own value looks idle, but it forces it into the range and computes
    // _maxThumbX, which paint needs.
    setAvailableBound(keep);
    paint();
    return true;
}

int SkinSlider::clientWidth() const {
    if (window()) return ui::getClientRect(window()).width();
    return _style ? _style->rect.width() : 0;
}

void SkinSlider::setAvailableBound(int v) {
    if (!_style) return;
    SliderStyle& s = *_style;
    s.highAvailableBound = std::clamp(v, s.lowBound, std::max(s.lowBound, s.highBound));
    const int w = _style->rect.width();
    // Equal bounds leave no range to divide: the thumb stays at the left.
    if (s.highBound == s.lowBound) _maxThumbX = 0;
    else if (s.highAvailableBound < s.highBound)
        _maxThumbX = int(int64_t(s.highAvailableBound - s.lowBound) * w / (s.highBound - s.lowBound));
    else _maxThumbX = w - s.bmpSlider.width();
    _maxThumbX = std::max(0, _maxThumbX);
}

// Clamps _thumbX as well as reading it. The result is rounded over the full width: thumb 75 of 200
// in 0 to 100 gives 37.5, hence 38.
int SkinSlider::posFromThumb() {
    const SliderStyle& s = *_style;
    _thumbX = std::clamp(_thumbX, 0, std::max(0, _maxThumbX));
    const int w = clientWidth();
    if (w <= 0 || s.highBound == s.lowBound) return s.lowBound;
    const int v = s.lowBound + int(double(std::abs(s.highBound - s.lowBound)) * _thumbX / w + 0.5);
    return std::min(v, s.highAvailableBound);
}

void SkinSlider::send(int code) {
    // Position in the high word, code in the low one: 38 with code 4 is 0x00260004. Positions are
    // cut to 16 bits.
    const uintptr_t w = (uintptr_t(uint32_t(_pos) & 0xFFFF) << 16) + uintptr_t(code);
    if (window()) notify(kNotifyMessage, w);
    else if (_page) _page->onSliderNotify(kNotifyMessage, w, intptr_t(handle() & 0xFFFF));
}

int SkinSlider::setPos(int v) {
    const int old = _pos;
    if (!_style) return old;
    const SliderStyle& s = *_style;
    _pos = v > s.highAvailableBound ? s.highAvailableBound : v < s.lowBound ? s.lowBound : v;
    // Sent even when the clamped value equals the old one, so a receiver that calls setPos in
    // answer would loop.
    send(skin::kPositionChanged);
    const int range = std::abs(s.highBound - s.lowBound);
    // Position 38 of 0 to 100 on 200 pixels puts the thumb at 76. At 100 it yields 200, and paint
    // pulls the thumb back to _maxThumbX while _pos stays 100.
    _thumbX = range == 0 ? 0 : int(int64_t(_pos - s.lowBound) * clientWidth() / range);
    paint();
    return old;
}

int SkinSlider::setHighBound(int v) {
    if (!_style) return _pos;
    const int old = _style->highBound;
    _style->highBound = std::max(v, _style->lowBound);
    // An available bound that sat at the old high bound follows the new one. The setPos after it
    // then fits position and thumb to the new scale and notifies.
    if (_style->highAvailableBound == old) setAvailableBound(_style->highBound);
    return setPos(_pos);
}

void SkinSlider::paint() {
    if (!window() || !_style) return;
    g2::DC* dc = windowDC();
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(window());
    _thumbX = std::clamp(_thumbX, 0, std::max(0, _maxThumbX));
    const SliderStyle& s = *_style;
    if (s.bmpBack) {
        const ui::Rect r = s.bmpBack.getRect();
        // The background is drawn only from the thumb rightwards, with the source shifted equally
        // to keep it in register. The fill covers the left part, and the thumb goes last over the
        // seam.
        dc->blit(_thumbX, 0, std::min(c.width() - _thumbX, r.width() - _thumbX), std::min(c.height(), r.height()),
                 *s.bmpBack.bitmap(), r.left + _thumbX, r.top, g2::SRCCOPY);
    }
    drawSlice(*dc, s.bmpBackFill, 0, 0, _thumbX, c.height());
    drawSlice(*dc, _pressed && s.bmpPressedSlider ? s.bmpPressedSlider : s.bmpSlider, _thumbX, 0, s.bmpSlider.width(),
              c.height());
}

intptr_t SkinSlider::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        case int(ui::WM_DESTROY):
            _toolTip.hide();
            if (_ownsStyle) dropStyle();
            _style = nullptr;
            _notifyWnd = nullptr;
            return 0;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_LBUTTONDOWN): {
            if (!_style) return 0;
            ui::setCapture(window());
            const int old = _thumbX;
            const ui::Rect& a = _style->activeRect;
            // The active rectangle is relative to the thumb. A press inside it keeps its offset,
            // so the thumb does not jump; elsewhere the thumb centres under the pointer: active 0
            // to 12 and a click at 100 give 94.
            if (old + a.left < x && x < old + a.right) _grabOffset = x - old;
            else {
                _grabOffset = (a.left + a.right) / 2;
                _thumbX = x - _grabOffset;
            }
            _pos = posFromThumb();
            send(skin::kPositionChanged);
            const ui::Rect c = ui::getClientRect(window());
            // Judged by where the thumb was before any jump. The flag selects the pressed picture
            // and the notice sent here and on release.
            _pressed = x >= old && x < old + _style->bmpSlider.width() && y >= 0 && y < c.height();
            send(_pressed ? skin::kThumbGrabbed : skin::kTrackPressed);
            paint();
            return 0;
        }
        case int(ui::WM_MOUSEMOVE):
            if (!_style || ui::getCapture() != window()) return 0;
            _thumbX = x - _grabOffset;
            _pos = posFromThumb();
            send(skin::kPositionChanged);
            paint();
            return 0;
        case int(ui::WM_LBUTTONUP):
            if (!_style || ui::getCapture() != window()) return 0;
            _thumbX = x - _grabOffset;
            _pos = posFromThumb();
            send(skin::kPositionChanged);
            ui::releaseCapture();
            send(_pressed ? skin::kThumbReleased : skin::kTrackReleased);
            // Cleared only after the notice above, which reads it, and before painting, so the
            // normal thumb returns.
            _pressed = false;
            paint();
            return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}
