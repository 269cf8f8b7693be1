// Fuzz target: bytes as an aircraft's hardpoint file (".trx"). Only the eleven stations get
// positions, each within the coordinate bound, whatever the file holds.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/ScreenLoadOut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int stations = data[0] % 16;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::array<plat::ui::Point, 11> positions{};
    std::array<bool, 11> known{};
    ScreenLoadOut::parseHardpoints(text, stations, positions, known);
    int count = 0;
    for (size_t i = 0; i < known.size(); ++i) {
        if (!known[i]) continue;
        ++count;
        if (std::abs(positions[i].x) > 16384 || std::abs(positions[i].y) > 16384) std::abort();
    }
    if (count > stations) std::abort();
    return 0;
}
