/*
 * Holds a share of a bitmap together with the rectangle of it to draw. The bitmap comes from a
 * cache or, without one, from a load of its own, and release() gives it back the same way. So
 * _cache must stay the one the bitmap came from, and it is null whenever there is no bitmap.
 */
#include "ui/SkinBitmap.h"

#include <algorithm>

#include "ui/SkinValues.h"

namespace ui = plat::ui;

bool SkinBitmap::load(BitmapCache* cache, const std::string& spec) {
    release();
    _cache = cache;
    const auto t = skin::splitTokens(spec, skin::kNarrowSeparators);
    if (t.empty()) {
        _cache = nullptr;
        return false;
    }
    _bitmap = cache ? cache->acquire(t[0]) : plat::gfx2d::loadBitmapFile(t[0]);
    if (!_bitmap) {
        _cache = nullptr;
        return false;
    }
    const int w = _bitmap->width(), h = _bitmap->height();
    if (t.size() < 2) {
        _source = ui::Rect{0, 0, w, h};
    } else {
        int32_t* f[4] = {&_source.left, &_source.top, &_source.right, &_source.bottom};
        for (size_t i = 1; i < t.size() && i <= 4; ++i) *f[i - 1] = skin::parseInt(t[i].c_str());
        // A slice never reaches outside its bitmap, so no draw or colour read can.
        _source.left = std::clamp(_source.left, 0, w);
        _source.top = std::clamp(_source.top, 0, h);
        // left is already within 0 to w and can be the lower bound: left 60 and right 40 give
        // right 60, an empty slice instead of a negative width.
        _source.right = std::clamp(_source.right, _source.left, w);
        _source.bottom = std::clamp(_source.bottom, _source.top, h);
    }
    return true;
}

// Passing the object itself would lose the bitmap, since release() runs first; operator= tests for
// that. Without a cache the pixels are copied.
void SkinBitmap::assign(const SkinBitmap& other) {
    release();
    _cache = other._cache;
    if (_cache) _bitmap = _cache->addRef(other._bitmap);
    else if (other._bitmap) _bitmap = std::make_shared<plat::gfx2d::Bitmap>(*other._bitmap);
    if (!_bitmap) _cache = nullptr;
    _source = _bitmap ? other._source : ui::Rect{};
}

void SkinBitmap::release() {
    if (_bitmap) {
        if (_cache) _cache->release(_bitmap);
        _bitmap.reset();
    }
    _cache = nullptr;
    _source = ui::Rect{};
}

bool SkinBitmap::setRect(const ui::Rect& r) {
    _source = r;
    return true;
}

uint32_t SkinBitmap::colourAt(int x, int y) const {
    if (!_bitmap) return ~0u;
    const int bx = _source.left + x, by = _source.top + y;
    // The test is against the bitmap, not the slice: with left 10, x -3 reads column 7.
    if (bx < 0 || by < 0 || bx >= _bitmap->width() || by >= _bitmap->height()) return ~0u;
    return _bitmap->colourAt(bx, by);
}
