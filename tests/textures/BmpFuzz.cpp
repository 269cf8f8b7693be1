// Fuzz target: any bytes to the bitmap reader; an accepted bitmap is copied into a 5-6-5
// surface as the texture loader does.
#include <cstdint>
#include <memory>

#include "platform/video/gfx2d.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made on the first input and kept for the later ones; the profile has to be set before the
    // DirectDraw object is created.
    static std::shared_ptr<plat::surf::DirectDraw> dd = [] {
        plat::profile::set(plat::profile::Profile::Test);
        int32_t r;
        return plat::surf::DirectDraw::create(nullptr, r);
    }();
    auto bmp = plat::gfx2d::decodeBitmap(data, size);
    // Larger bitmaps end after decoding, which bounds the surface memory and copying that one
    // input can cost.
    if (!bmp || bmp->width() > 256 || bmp->height() > 256) return 0;
    plat::surf::SurfaceDesc d;
    d.width = bmp->width(), d.height = bmp->height();
    d.caps = plat::surf::DDSCAPS_TEXTURE | plat::surf::DDSCAPS_SYSTEMMEMORY;
    d.format = plat::surf::format565();
    d.formatGiven = true;
    std::shared_ptr<plat::surf::Surface> s;
    if (dd->createSurface(d, s) != plat::surf::DD_OK) return 0;
    auto from = plat::gfx2d::DC::createMemoryDC();
    from->selectBitmap(bmp);
    auto to = plat::gfx2d::DC::forSurface(*s);
    // The surface took its size from the bitmap, so a copy from origin to origin stays inside
    // both.
    plat::gfx2d::bitBlt(*to, 0, 0, s->width(), s->height(), *from, 0, 0, plat::gfx2d::SRCCOPY);
    return 0;
}
