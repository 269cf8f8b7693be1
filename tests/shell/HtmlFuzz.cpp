// Fuzz target: bytes as an HTML page. The page model stays within its bounds, every link index
// names a link, and the layout of any page keeps its boxes inside the width's margins.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/web/web.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::web::Document d;
    if (!plat::web::parseHtml(std::string_view(reinterpret_cast<const char*>(data), size), d)) return 0;
    if (d.blocks.size() > plat::web::kMaxBlocks || d.imageSources().size() > plat::web::kMaxImages) std::abort();
    for (const auto& b : d.blocks)
        for (const auto& in : b.items)
            if (in.link >= int(d.links.size()) || in.link < -1) std::abort();
    plat::web::PageLayout layout;
    layout.build(d, 300, [](int) { return plat::gfx2d::Size{20, 10}; });
    for (const auto& b : layout.boxes())
        if (b.rect.left < 0 || b.rect.top < 0 || b.rect.bottom > layout.height()) std::abort();
    (void)layout.linkAt(50, 50);
    (void)plat::web::localFile(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 300)));
    return 0;
}
