// Fuzz target: bytes as a mission's intelligence overlay, played into a small memory DC once
// onto a rectangle near the bitmap and once onto one far larger. Bytes that are no metafile are
// also played as the records after a sound header, so record streams are reached directly.
// The DC's pen, brush and text settings must come back as they were.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/video/emf.h"

namespace g2 = plat::gfx2d;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    g2::EmfPlayer player;
    if (!player.load(bytes)) {
        std::string file = g2::EmfWriter({0, 0, 100, 100}).finish();
        file.resize(file.size() - 20);  // without its end record
        file[56] = 16;                  // room for objects
        file += bytes;
        file.resize(file.size() & ~size_t(3));
        if (!player.load(file)) return 0;
    }
    auto dc = g2::DC::forBitmap(std::make_shared<g2::Bitmap>(48, 32, 24));
    const g2::Pen pen{0x00FF00, 1};
    dc->selectPen(&pen);
    dc->selectBrush(nullptr);
    dc->setBkMode(g2::TRANSPARENT);
    player.play(*dc, plat::ui::Rect{-16, -8, 64, 40});
    player.play(*dc, plat::ui::Rect{-3000000, -2000000, 4000000, 3000000});
    if (!dc->pen() || dc->pen()->colour != pen.colour || dc->brush() || dc->bkMode() != g2::TRANSPARENT || dc->font())
        std::abort();
    return 0;
}
