// Fuzz target: bytes as a .cur file: read (within its size limits) or refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/video/cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auto c = plat::ui::decodeCursor(data, size, &why);
    if (!c) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (c->width <= 0 || c->height <= 0 || c->width > plat::ui::kMaxCursorSide || c->height > plat::ui::kMaxCursorSide)
        std::abort();
    if (c->argb.size() != size_t(c->width) * size_t(c->height)) std::abort();
    if (c->hotX < 0 || c->hotX >= c->width || c->hotY < 0 || c->hotY >= c->height) std::abort();
    return 0;
}
