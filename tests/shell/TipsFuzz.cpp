// Fuzz target: bytes as the tips file, with the first four bytes as the tip index. A tip found
// lies inside the count and is never longer than a tip line may be.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/FlyNowDialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t index = 0;
    if (size >= 4) {
        std::memcpy(&index, data, 4);
        data += 4;
        size -= 4;
    }
    const TipPick pick = pickTip(reinterpret_cast<const char*>(data), size, index);
    if (pick.found && (pick.count <= 0 || pick.index < 0 || pick.index >= pick.count || pick.text.size() > 3998))
        std::abort();
    if (!pick.found && !pick.text.empty()) std::abort();
    return 0;
}
