#pragma once
// A rectangle cut out of a bitmap file: the unit every skinned look is drawn from.
#include <string>

#include "platform/video/ui.h"
#include "ui/BitmapCache.h"

class SkinBitmap {
public:
    SkinBitmap() = default;
    SkinBitmap(const SkinBitmap& other) { assign(other); }
    SkinBitmap& operator=(const SkinBitmap& other) {
        if (this != &other) assign(other);
        return *this;
    }
    ~SkinBitmap() { release(); }

    // "file[,left,top,right,bottom]" with the prefix already in front of the file name; the
    // slice is kept inside the bitmap. False, and an empty slice, when the file gives none.
    bool load(BitmapCache* cache, const std::string& spec);
    void assign(const SkinBitmap& other);
    void release();

    int width() const { return _source.right - _source.left; }
    int height() const { return _source.bottom - _source.top; }
    plat::ui::Rect getRect() const { return _source; }
    bool setRect(const plat::ui::Rect& r);
    const HBITMAP& bitmap() const { return _bitmap; }
    explicit operator bool() const { return _bitmap != nullptr; }
    BitmapCache* cache() const { return _cache; }
    // The colour of the slice's point (x, y counted from the slice's corner); ~0 outside the
    // bitmap.
    uint32_t colourAt(int x, int y) const;

private:
    HBITMAP _bitmap;
    plat::ui::Rect _source;
    BitmapCache* _cache = nullptr;
};
