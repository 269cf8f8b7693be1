// A credits slide over arbitrary bytes: loading, a whole fade in and out, and drawing it never
// crash, and a slide never has more palette entries than the file holds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/CreditsSlideShow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CreditsSlide slide;
    slide.loadImage(std::vector<uint8_t>(data, data + size));
    if (slide.paletteEntries() > 256 || (size < 54 && !slide.empty())) std::abort();
    if (slide.paletteEntries() > 0 && size_t(54 + 4 * slide.paletteEntries()) > size) std::abort();
    auto target = std::make_shared<plat::gfx2d::Bitmap>(64, 48, 24);
    auto dc = plat::gfx2d::DC::forBitmap(target);
    for (bool fromColour : {true, false}) {
        slide.setFade(plat::gfx2d::rgb(0, 90, 144), fromColour);
        for (int step = 0; step <= 3; ++step) slide.fadeStep(3, step);
        slide.endFade();
        slide.draw(*dc, plat::ui::Rect{5, 5, 60, 40});
    }
    return 0;
}
